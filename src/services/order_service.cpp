#include "services/order_service.hpp"

#include <string>
#include <utility>

#include "platform/ops/log.hpp"
#include "platform/ops/memory.hpp"

namespace app {
namespace {

using platform::Status;

// An order longer than this gives back the memory its failed writing took.
constexpr size_t kLongOrder = 1000;

}  // namespace

platform::Result<WrittenOrder> OrderService::CreateOrder(Orders order) {
  std::vector<OrderDetail> items = std::move(order.Items).value_or(std::vector<OrderDetail>{});
  Status stored = db.transaction([&](platform::db::Tx& tx) -> Status {
    // From here to the commit the tenant's numbering is locked: concurrent creations of the
    // tenant wait, and each finds the number the one before it used.
    auto next = orders.NextOrderNumber(tx, order);
    if (!next) {
      return next.error();
    }
    order.Orderid = next->orderid.empty() ? std::to_string(order.Tenantid) + "-1" : next->orderid;
    // The number is only used once the counter has moved past it: a failed advance fails the
    // order instead of handing the same number to the next one. A tenant without a numbering
    // row gets one, at the number just used.
    auto advanced = orders.WriteOrder(tx, order, items, *next);
    if (!advanced || *advanced < 1) {
      auto err = advanced ? platform::make_error("order number counter of tenant " +
                                                 std::to_string(order.Tenantid) + " was not advanced")
                          : advanced.error();
      platform::log::line("updateSeqno error: " + err.text());
      return err;
    }
    return {};
  });
  if (!stored) {
    if (items.size() > kLongOrder) {
      // A long order's statements and results grew this thread's heap; give it back instead of
      // keeping it with the thread for good. (A stored order's answer does that once written.)
      std::vector<OrderDetail>().swap(items);
      platform::release_free_memory();
    }
    return stored.error();
  }
  WrittenOrder written;
  written.item_ids.reserve(items.size());
  for (const OrderDetail& item : items) {
    written.item_ids.push_back(item.Orderdetailid);
  }
  std::vector<OrderDetail>().swap(items);
  order.Items.reset();
  written.header = std::move(order);
  return written;
}

}  // namespace app
