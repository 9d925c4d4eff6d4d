#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class CustomerRepository {
 public:
  virtual ~CustomerRepository() = default;
};

std::unique_ptr<CustomerRepository> NewCustomerRepository(platform::db::Db& db);

}  // namespace app
