#include "controllers/orderController.hpp"

#include <chrono>
#include <utility>

#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/timefmt.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;
namespace http = platform::http;
namespace json = platform::json;

namespace {

// The listing filters as the query names them; paging defaults to page 1 of 10 rows.
DeliveryQuery listing_query(const Request& req) {
  DeliveryQuery q;
  q.Tenantid = req.query_int("tenantid");
  q.Partnerid = req.query_int("partnerid");
  q.Customerid = req.query_int("customerid");
  q.Moduleid = req.query_int("moduleid");
  q.Applocationid = req.query_int("applocationid");
  q.Locationid = req.query_int("locationid");
  q.UserID = q.Appuserid = req.query_int("appuserid");
  q.Configid = req.query_int("configid");
  q.Fromdate = req.query("fromdate");
  q.ToDate = req.query("todate");
  q.Status = req.query("status");
  q.Keyword = req.query("keyword");
  http::Page page = http::page_or_default(req);
  q.Pageno = page.pageno;
  q.Pagesize = page.pagesize;
  return q;
}

// Which listing runs depends on the query alone, not on the path: the first rule that matches.
platform::Result<OrderInfoList> run_listing(OrderService& service, const DeliveryQuery& q) {
  if (q.Tenantid != 0 && q.Locationid != 0) {
    return service.GetTenantLocationOrders(q);
  }
  if (q.Tenantid != 0) {
    return service.GetTenantOrders(q);
  }
  if (q.Partnerid != 0) {
    return service.GetPartnerOrders(q.Status, q.Fromdate, q.ToDate, q.Partnerid, q.Pageno, q.Pagesize,
                                    q.Keyword);
  }
  if (q.Customerid != 0) {
    return service.GetCustomerOrders(q.Status, q.Fromdate, q.ToDate, q.Customerid, q.Moduleid, q.Pageno,
                                     q.Pagesize, q.Keyword);
  }
  if (q.Applocationid != 0) {
    return service.GetAdminOrders(q.Status, q.Fromdate, q.ToDate, q.Applocationid, q.Pageno, q.Pagesize,
                                  q.Keyword);
  }
  if (q.Appuserid != 0) {
    return service.GetUserOrders(q.Status, q.Fromdate, q.ToDate, q.Appuserid, q.Pageno, q.Pagesize,
                                 q.Keyword);
  }
  return service.GetAllOrders(q.Status, q.Fromdate, q.ToDate, q.Pageno, q.Pagesize, q.Keyword);
}

}  // namespace

std::unique_ptr<OrderController> NewOrderController(OrderService& service) {
  return std::make_unique<OrderController>(service);
}

Response OrderController::GetOrders(const Request& req) {
  auto orders = run_listing(orderService, listing_query(req));
  if (!orders) {
    return http::failure(500, orders.error().text());
  }
  return http::envelope(200, 200, "Success", true, *orders);
}

Response OrderController::GetOrderSummary(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::GetlocationOrderSummary(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::GetOrderInsights(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::GetRevenueSummary(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::GetTimeSeries(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::GetOrderDetails(const Request& req) {
  std::string raw = req.query("orderheaderid");
  if (raw.empty()) {
    return http::envelope(400, 400, "orderheaderid is required", false, json::empty_list());
  }
  platform::ParsedInt id = platform::parse_int64(raw);
  if (!id.ok) {
    return http::envelope(400, 400, "invalid orderheaderid", false, json::empty_list());
  }
  auto items = orderService.GetOrderDetails(id.value);
  if (!items) {
    return http::envelope(500, 500, "Failed to fetch order details", false, json::empty_list());
  }
  // Every row repeats the order's own amount and tax.
  double amount = 0, tax = 0;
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
  if (!orderService.UpdateOrder(order)) {
    return http::failure(500, "Error updating order");
  }
  return http::envelope(202, 202, "Success", true);
}

// The app sends the order either whole or nested under "orders". A value of the wrong type
// does not stop the order: its field stays zero.
Response OrderController::CreateOrderv3(const Request& req) {
  Orders order;
  if (auto decoded = req.parse_body_lenient(order); decoded != platform::Decoded::ok) {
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
  auto stored = orderService.CreateOrder(std::move(order));
  if (!stored) {
    platform::log::line("CreateOrder service error: " + stored.error().text());
    return http::failure(500, stored.error().text());
  }
  return http::envelope(200, 200, "Order created successfully", true, *stored);
}

Response OrderController::GetSalesSummary(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::GetCustomerOrders(const Request& req) {
  http::Page page = http::page_or_default(req);
  auto orders = orderService.GetCustomerOrdersv3(
      req.query("customerid"), req.query("tenantid"), req.query("moduleid"), req.query("fromdate"),
      req.query("todate"), req.query("orderstatus"), req.query("keyword"), page.pagesize, page.offset());
  if (!orders) {
    platform::log::line("GetCustomerOrders error: " + orders.error().text());
    return http::json(500, json::Object{{"code", 500},
                                        {"error", orders.error().text()},
                                        {"message", "Failed to fetch customer orders"},
                                        {"status", false}});
  }
  return http::json(200, json::Object{{"code", 200},
                                      {"data", *orders},
                                      {"message", "Customer orders fetched successfully"},
                                      {"status", true}});
}

}  // namespace app
