#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class OrderRepository {
 public:
  virtual ~OrderRepository() = default;
};

std::unique_ptr<OrderRepository> NewOrderRepository(platform::db::Db& db);

}  // namespace app
