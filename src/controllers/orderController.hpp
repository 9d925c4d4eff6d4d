/*
 * Declares the order endpoints as a class: each handler takes one HTTP request and returns a
 * complete response. The controller works through a service it is given and does not own, and a
 * factory hands it out on the heap.
 */
#pragma once
#include <memory>

#include "platform/http.hpp"
#include "services/orderService.hpp"

namespace app {

class OrderController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit OrderController(OrderService& service) : orderService(service) {}

  Response GetOrders(const Request& req);
  Response GetOrderSummary(const Request& req);
  Response GetlocationOrderSummary(const Request& req);
  Response GetOrderInsights(const Request& req);
  Response GetRevenueSummary(const Request& req);
  Response GetTimeSeries(const Request& req);
  Response GetOrderDetails(const Request& req);
  Response UpdateOrder(const Request& req);
  Response CreateOrderv3(const Request& req);
  Response GetSalesSummary(const Request& req);
  Response GetCustomerOrders(const Request& req);

 private:
  // Held by reference, so the service must outlive the controller.
  OrderService& orderService;
};

std::unique_ptr<OrderController> NewOrderController(OrderService& service);

}  // namespace app
