/*
 * Declares the order endpoints, each turning one request into one finished response. Reads and
 * updates go to the repository, while storing a new order goes through the service. The controller
 * owns neither and keeps nothing else between calls.
 */
#pragma once
#include "platform/http/http.hpp"
#include "repositories/order_repository.hpp"
#include "services/order_service.hpp"

namespace app {

class OrderController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  OrderController(OrderRepository& orders, OrderService& creation) : orders(orders), creation(creation) {}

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
  // Both are references, so the two objects must outlive the controller.
  OrderRepository& orders;
  OrderService& creation;
};

}  // namespace app
