/*
 * Builds the customer service, which has no operations and only keeps a reference to its
 * repository.
 */
#include "services/customerService.hpp"

namespace app {
namespace {

class customerService final : public CustomerService {
 public:
  explicit customerService(CustomerRepository& repo) : repo(repo) {}

 private:
  // Held by reference, so the repository must outlive the service.
  [[maybe_unused]] CustomerRepository& repo;
};

}  // namespace

std::unique_ptr<CustomerService> NewCustomerService(CustomerRepository& repo) {
  return std::make_unique<customerService>(repo);
}

}  // namespace app
