#include "services/orderService.hpp"

namespace app {
namespace {

class orderService final : public OrderService {
 public:
  explicit orderService(OrderRepository& repo) : repo(repo) {}

 private:
  [[maybe_unused]] OrderRepository& repo;
};

}  // namespace

std::unique_ptr<OrderService> NewOrderService(OrderRepository& repo) {
  return std::make_unique<orderService>(repo);
}

}  // namespace app
