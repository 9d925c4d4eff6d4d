/*
 * Keeps the concrete repository in an unnamed namespace, so other code reaches it only through the
 * factory and the base type.
 */
#include "repositories/customerRepository.hpp"

namespace app {
namespace {

class customerRepository final : public CustomerRepository {
 public:
  explicit customerRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<CustomerRepository> NewCustomerRepository(platform::db::Db& db) {
  return std::make_unique<customerRepository>(db);
}

}  // namespace app
