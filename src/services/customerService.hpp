/*
 * Lets callers obtain and destroy a customer service through an interface that has no other
 * operations.
 */
#pragma once
#include <memory>

#include "repositories/customerRepository.hpp"

namespace app {

class CustomerService {
 public:
  virtual ~CustomerService() = default;
};

std::unique_ptr<CustomerService> NewCustomerService(CustomerRepository& repo);

}  // namespace app
