#include "controllers/order_controller.hpp"

#include <chrono>
#include <utility>

#include "controllers/listing.hpp"
#include "platform/json/streamed.hpp"
#include "platform/json/text.hpp"
#include "platform/json/timefmt.hpp"
#include "platform/ops/log.hpp"
#include "platform/suspend.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;
namespace http = platform::http;
namespace json = platform::json;

namespace {

// Which listing runs depends on the query alone, not on the path: the first rule that matches.
platform::Result<OrderInfoList> run_listing(OrderRepository& orders, const DeliveryQuery& q) {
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

// The order in a creation's body: whole, or nested under "orders". A value of the wrong type
// does not stop the order: its field stays zero.
void read_order(const Request& req, Orders& order, bool log_errors) {
  if (auto decoded = req.parse_body_lenient(order); decoded != platform::Decoded::ok && log_errors) {
    platform::log::line(
        std::string("BodyParser strategy 1 error: ") +
        (decoded == platform::Decoded::malformed ? "malformed JSON body" : "value of the wrong type"));
  }
  if (order.Tenantid == 0) {
    OrderWrapper wrapper;
    if (req.parse_body(wrapper) && wrapper.Orders.Tenantid != 0) {
      order = std::move(wrapper.Orders);
    }
  }
}

const std::vector<OrderDetail> kNoItems;
// A chunk of the read-back with at least this many items is encoded on the pool for long work.
constexpr size_t kItemsEncodedApart = 500;

// A created order, answered as the database holds it. It is read back while the answer is
// written, a chunk of items at a time, each chunk encoded straight into the envelope; the
// request's own items are gone by then.
struct CreatedAnswer {
  OrderRepository& orders;
  const Request& req;
  const WrittenOrder& written;
  size_t room;

  void write(std::string& out) const {
    json::StreamedRecord<Orders, OrderDetail> answer(out, room);
    auto header = [&](const Orders& h) { answer.open(h); };
    // A long order's chunks are encoded apart from the I/O threads, which serve others meanwhile.
    auto items = [&](const std::vector<OrderDetail>& chunk) {
      if (chunk.size() >= kItemsEncodedApart) {
        platform::run_apart([&] { answer.add(chunk); });
      } else {
        answer.add(chunk);
      }
    };
    // The order is stored: from here on nothing may report it as failed, or the app would place
    // it again.
    auto read = orders.ReadCreatedOrder(written.header.Orderheaderid, header, items);
    if (!read) {
      answer.discard();
      read = orders.ReadCreatedOrder(written.header.Orderheaderid, header, items);
    }
    if (!read) {
      platform::log::line("CreateOrder read-back error: " + read.error().text());
      answer.discard();
      write_as_sent(out);
    } else if (*read == ItemsRead::failed) {
      answer.close_as_null();
    } else {
      answer.close();
    }
  }

  // The order as it was written, its items read again from the request's body.
  void write_as_sent(std::string& out) const {
    Orders sent;
    read_order(req, sent, false);
    std::vector<OrderDetail> items = std::move(sent.Items).value_or(std::vector<OrderDetail>{});
    for (size_t i = 0; i < items.size() && i < written.item_ids.size(); ++i) {
      OrderDetail& item = items[i];
      item.Orderdetailid = written.item_ids[i];
      item.Orderheaderid = written.header.Orderheaderid;
      item.Tenantid = written.header.Tenantid;
      item.Locationid = written.header.Locationid;
      item.Productimage.clear();
    }
    Orders answer = written.header;
    answer.Items = std::move(items);
    platform::Traits<Orders>::write(out, answer);
  }
};

json::Ref created_answer(const CreatedAnswer& a) {
  return json::Ref{&a,
                   [](std::string& out, const void* p) { static_cast<const CreatedAnswer*>(p)->write(out); }};
}

}  // namespace

Response OrderController::GetOrders(const Request& req) {
  return http::answer(run_listing(orders, listing_query(req, {.size = 10})));
}

Response OrderController::GetOrderDetails(const Request& req) {
  auto id = req.query_int("orderheaderid");
  if (!id.sent) {
    return http::envelope({.status = 400, .code = 400, .message = "orderheaderid is required", .ok = false},
                          json::empty_list());
  }
  if (!id.ok) {
    return http::envelope({.status = 400, .code = 400, .message = "invalid orderheaderid", .ok = false},
                          json::empty_list());
  }
  auto items = orders.GetOrderDetails(id.value);
  if (!items) {
    return http::envelope(
        {.status = 500, .code = 500, .message = "Failed to fetch order details", .ok = false},
        json::empty_list());
  }
  // Every row repeats the order's own amount and tax.
  double amount = 0, tax = 0;
  if (*items && !(*items)->empty()) {
    amount = (*items)->front().Orderamount;
    tax = (*items)->front().Totaltaxamount;
  }
  return http::envelope(
      {.message = "Success",
       .extra =
           json::Object{{"pricedetails", json::Object{{"orderamount", amount}, {"totaltaxamount", tax}}}}},
      *items);
}

Response OrderController::UpdateOrder(const Request& req) {
  Orders order;
  if (!req.parse_body(order)) {
    return http::invalid_body();
  }
  if (!orders.UpdateOrder(order)) {
    return http::failure(500, "Error updating order");
  }
  return http::envelope({.status = 202, .code = 202, .message = "Success"});
}

// The app sends the order either whole or nested under "orders".
Response OrderController::CreateOrderv3(const Request& req) {
  Orders order;
  read_order(req, order, true);
  if (order.Tenantid == 0) {
    return http::failure(409, "Tenant ID is required");
  }
  std::string now = platform::local_datetime(std::chrono::system_clock::now());
  if (platform::is_blank(order.Orderdate)) {
    order.Orderdate = now;
  }
  if (platform::is_blank(order.Deliverytime)) {
    order.Deliverytime = now;
  }
  size_t room = json::encoded_size_bound(order.Items ? *order.Items : kNoItems);
  auto written = creation.CreateOrder(std::move(order));
  if (!written) {
    platform::log::line("CreateOrder service error: " + written.error().text());
    return http::failure(500, written.error().text());
  }
  CreatedAnswer answer{orders, req, *written, room};
  return http::envelope({.message = "Order created successfully"}, created_answer(answer));
}

Response OrderController::GetCustomerOrders(const Request& req) {
  platform::Page page = http::page(req, {.size = 10});
  auto history = orders.GetCustomerOrdersv3(
      req.query("customerid"), req.query("tenantid"), req.query("moduleid"), req.query("fromdate"),
      req.query("todate"), req.query("orderstatus"), req.query("keyword"), page.pagesize, page.offset());
  if (!history) {
    platform::log::line("GetCustomerOrders error: " + history.error().text());
    return http::envelope({.status = 500,
                           .code = 500,
                           .message = "Failed to fetch customer orders",
                           .ok = false,
                           .error = history.error().text()});
  }
  return http::envelope({.message = "Customer orders fetched successfully", .key = "data"}, *history);
}

}  // namespace app
