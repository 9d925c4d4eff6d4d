#pragma once
#include <cstdint>
#include <vector>

#include "models/order.hpp"
#include "platform/db/db.hpp"
#include "repositories/order_repository.hpp"

namespace app {

// A created order as written: the header (without items) and its items' keys in item order.
struct WrittenOrder {
  Orders header;
  std::vector<int64_t> item_ids;
};

// Order creation and its numbering: each tenant's orders are numbered "<tenant>-<subprefix><n>"
// without gaps or repeats, however many are created at once.
class OrderService {
 public:
  OrderService(platform::db::Db& db, OrderRepository& orders) : db(db), orders(orders) {}

  // Numbers the order and stores header, items and stock-out movements in one transaction.
  // Returns the header as written (its items left out) and the keys its items received, in the
  // items' order; the items themselves are released once written.
  platform::Result<WrittenOrder> CreateOrder(Orders order);

 private:
  platform::db::Db& db;
  OrderRepository& orders;
};

}  // namespace app
