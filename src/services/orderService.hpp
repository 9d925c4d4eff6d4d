#pragma once
#include <memory>

#include "repositories/orderRepository.hpp"

namespace app {

class OrderService {
 public:
  virtual ~OrderService() = default;
};

std::unique_ptr<OrderService> NewOrderService(OrderRepository& repo);

}  // namespace app
