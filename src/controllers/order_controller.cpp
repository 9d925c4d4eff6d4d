#include "controllers/order_controller.hpp"

#include <malloc.h>

#include <chrono>
#include <utility>

#include "controllers/listing.hpp"
#include "platform/json/text.hpp"
#include "platform/json/timefmt.hpp"
#include "platform/ops/log.hpp"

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
// An order longer than this gives the memory of its answer's reading back to the system.
constexpr size_t kLongOrder = 1000;

// Room for a long answer, taken at once instead of growing the answer by copies: more than the
// items can need (the pages it leaves unwritten are never touched).
size_t answer_room(const std::vector<OrderDetail>& items) {
  size_t room = 16384;
  for (const OrderDetail& item : items) {
    room += 1280 + 6 * (item.Productname.size() + item.Productdescription.size() + item.Unitname.size() +
                        item.Productaddondescription.size() + item.Discountname.size() +
                        item.Discountcode.size() + item.Discountterms.size() + item.Itemstatus.size() +
                        item.Delivered.size() + item.Productimage.size());
  }
  return room;
}

// A created order, answered as the database holds it. It is read back while the answer is
// written, a chunk of items at a time, each chunk encoded straight into the envelope; the
// request's own items are gone by then.
struct CreatedAnswer {
  OrderRepository& orders;
  const Request& req;
  const WrittenOrder& written;
  size_t room;

  // The header with "items":[ open; where the items' value starts is kept in `items_at`.
  static void open_items(std::string& out, const Orders& header, size_t& items_at) {
    Orders h = header;
    h.Items.emplace();
    platform::Traits<Orders>::write(out, h);
    // items is the record's last field: the text ends with [] and the record's closing brace.
    out.resize(out.size() - 2);
    items_at = out.size() - 1;
  }

  void write(std::string& out) const {
    out.reserve(out.size() + room);
    size_t start = out.size();
    size_t items_at = 0;
    bool first = true;
    auto header = [&](const Orders& h) { open_items(out, h, items_at); };
    auto items = [&](const std::vector<OrderDetail>& chunk) {
      for (const OrderDetail& item : chunk) {
        if (!first) {
          out += ',';
        }
        first = false;
        platform::Traits<OrderDetail>::write(out, item);
      }
    };
    // The order is stored: from here on nothing may report it as failed, or the app would place
    // it again.
    auto read = orders.ReadCreatedOrder(written.header.Orderheaderid, header, items);
    if (!read) {
      out.resize(start);
      first = true;
      read = orders.ReadCreatedOrder(written.header.Orderheaderid, header, items);
    }
    if (!read) {
      platform::log::line("CreateOrder read-back error: " + read.error().text());
      out.resize(start);
      write_as_sent(out);
    } else if (*read == ItemsRead::failed) {
      out.resize(items_at);
      out += "null}";
    } else {
      out += "]}";
    }
    if (written.item_ids.size() > kLongOrder) {
      // A long read-back's results grew this thread's heap; give it back.
      ::malloc_trim(0);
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
  size_t room = answer_room(order.Items ? *order.Items : kNoItems);
  auto written = orders.CreateOrder(std::move(order));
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
