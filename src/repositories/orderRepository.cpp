/*
 * Hands the caller sole ownership of a repository that keeps only a reference to the database,
 * which must outlive it.
 */
#include "repositories/orderRepository.hpp"

namespace app {
namespace {

class orderRepository final : public OrderRepository {
 public:
  explicit orderRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<OrderRepository> NewOrderRepository(platform::db::Db& db) {
  return std::make_unique<orderRepository>(db);
}

}  // namespace app
