/*
 * Serves order listings, order details, updates, creation and a customer's order history. Handlers
 * parse the request, call the order repository and wrap its result; listings first pass through
 * run_listing, which picks the query from the filters. Creation is the longest path: it accepts
 * two body shapes, fills in missing times, stores the order and writes the stored copy straight
 * into the answer.
 */
#include "controllers/orderController.hpp"

#include <chrono>
#include <utility>

#include "controllers/listing.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/timefmt.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;
namespace http = platform::http;
namespace json = platform::json;

namespace {

// Which listing runs depends on the query alone, not on the path: the first rule that matches.
platform::Result<OrderInfoList> run_listing(OrderRepository& orders, const DeliveryQuery& q) {
  // The narrowest filter must come first, or the plain tenant rule would catch it. With
  // tenantid=5, locationid=9 and customerid=3 this rule wins and the later ones are not tried;
  // locationid=9 alone matches no rule and ends at GetAllOrders.
  if (q.Tenantid != 0 && q.Locationid != 0) {
    return orders.GetTenantLocationOrders(q);
  }
  if (q.Tenantid != 0) {
    return orders.GetTenantOrders(q);
  }
  if (q.Partnerid != 0) {
    return orders.GetPartnerOrders(q);
  }
  if (q.Customerid != 0) {
    return orders.GetCustomerOrders(q);
  }
  if (q.Applocationid != 0) {
    return orders.GetAdminOrders(q);
  }
  if (q.Appuserid != 0) {
    return orders.GetUserOrders(q);
  }
  return orders.GetAllOrders(q);
}

// A created order as the answer's details. A long order's text runs to tens of megabytes: room
// for it is taken at once, more than its items can need, instead of growing the answer by copies
// (the pages it leaves unwritten are never touched).
const std::vector<OrderDetail> kNoItems;

// The Ref holds only the order's address, so the order must stay alive until the answer has been
// written.
json::Ref answer_items(const Orders& order) {
  return json::Ref{&order, [](std::string& out, const void* p) {
                     const Orders& o = *static_cast<const Orders*>(p);
                     size_t room = 16384;
                     for (const OrderDetail& item : o.Items ? *o.Items : kNoItems) {
                       room += 1280 + 6 * (item.Productname.size() + item.Productdescription.size() +
                                           item.Unitname.size() + item.Productaddondescription.size() +
                                           item.Discountname.size() + item.Discountcode.size() +
                                           item.Discountterms.size() + item.Itemstatus.size() +
                                           item.Delivered.size() + item.Productimage.size());
                     }
                     // Counted from the current size, because the text may already hold the start
                     // of the envelope.
                     out.reserve(out.size() + room);
                     platform::Traits<Orders>::write(out, o);
                   }};
}

}  // namespace

Response OrderController::GetOrders(const Request& req) {
  return http::answer(run_listing(orders, listing_query(req, Paging::defaults)));
}

Response OrderController::GetOrderDetails(const Request& req) {
  std::string raw = req.query("orderheaderid");
  if (raw.empty()) {
    return http::envelope(400, 400, "orderheaderid is required", false, json::empty_list());
  }
  // Missing and unreadable ids get separate messages, both with an empty list as details.
  platform::ParsedInt id = platform::parse_int64(raw);
  if (!id.ok) {
    return http::envelope(400, 400, "invalid orderheaderid", false, json::empty_list());
  }
  auto items = orders.GetOrderDetails(id.value);
  if (!items) {
    return http::envelope(500, 500, "Failed to fetch order details", false, json::empty_list());
  }
  // Every row repeats the order's own amount and tax.
  double amount = 0, tax = 0;
  // The list may be absent as well as empty; in both cases amount and tax stay 0 and the answer is
  // still a success.
  if (*items && !(*items)->empty()) {
    amount = (*items)->front().Orderamount;
    tax = (*items)->front().Totaltaxamount;
  }
  return http::json(
      200, json::Object{{"code", 200},
                        {"details", *items},
                        {"message", "Success"},
                        {"pricedetails", json::Object{{"orderamount", amount}, {"totaltaxamount", tax}}},
                        {"status", true}});
}

Response OrderController::UpdateOrder(const Request& req) {
  Orders order;
  if (!req.parse_body(order)) {
    return http::invalid_body();
  }
  // The client gets a fixed message; the repository's own error is not passed on.
  if (!orders.UpdateOrder(order)) {
    return http::failure(500, "Error updating order");
  }
  return http::envelope(202, 202, "Success", true);
}

// The app sends the order either whole or nested under "orders". A value of the wrong type
// does not stop the order: its field stays zero.
Response OrderController::CreateOrderv3(const Request& req) {
  Orders order;
  // A failed read is only logged, since the nested form may still succeed; a body that fails both
  // ways ends at the tenant check.
  if (auto decoded = req.parse_body_lenient(order); decoded != platform::Decoded::ok) {
    platform::log::line(
        std::string("BodyParser strategy 1 error: ") +
        (decoded == platform::Decoded::malformed ? "malformed JSON body" : "value of the wrong type"));
  }
  // Tenantid 0 is the sign that the order was not at the top level. A body like {"orders":
  // {"tenantid": 7}} leaves it 0 on the first read, and the second takes the inner order. This
  // second read is strict, unlike the first.
  if (order.Tenantid == 0) {
    OrderWrapper wrapper;
    if (req.parse_body(wrapper) && wrapper.Orders.Tenantid != 0) {
      order = std::move(wrapper.Orders);
    }
  }
  if (order.Tenantid == 0) {
    return http::failure(409, "Tenant ID is required");
  }
  // Read once, so an order lacking both times gets the same value for each.
  std::string now = platform::local_datetime(std::chrono::system_clock::now());
  if (platform::is_blank(order.Orderdate)) {
    order.Orderdate = now;
  }
  if (platform::is_blank(order.Deliverytime)) {
    order.Deliverytime = now;
  }
  // The order is moved away here; from this point only stored may be used.
  auto stored = orders.CreateOrder(std::move(order));
  if (!stored) {
    platform::log::line("CreateOrder service error: " + stored.error().text());
    return http::failure(500, stored.error().text());
  }
  return http::envelope(200, 200, "Order created successfully", true, answer_items(*stored));
}

Response OrderController::GetCustomerOrders(const Request& req) {
  http::Page page = http::page_or_default(req);
  // The ids go on as the text that was sent, without being parsed here, and the page is passed as
  // a size and an offset.
  auto history = orders.GetCustomerOrdersv3(
      req.query("customerid"), req.query("tenantid"), req.query("moduleid"), req.query("fromdate"),
      req.query("todate"), req.query("orderstatus"), req.query("keyword"), page.pagesize, page.offset());
  if (!history) {
    platform::log::line("GetCustomerOrders error: " + history.error().text());
    return http::json(500, json::Object{{"code", 500},
                                        {"error", history.error().text()},
                                        {"message", "Failed to fetch customer orders"},
                                        {"status", false}});
  }
  return http::json(200, json::Object{{"code", 200},
                                      {"data", *history},
                                      {"message", "Customer orders fetched successfully"},
                                      {"status", true}});
}

}  // namespace app
