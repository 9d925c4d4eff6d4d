#include "controllers/orderController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

std::unique_ptr<OrderController> NewOrderController(OrderService& service) {
  return std::make_unique<OrderController>(service);
}

Response OrderController::GetOrders(const Request&) {
  return platform::http::not_implemented();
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

Response OrderController::GetOrderDetails(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::UpdateOrder(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::CreateOrderv3(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::GetSalesSummary(const Request&) {
  return platform::http::not_implemented();
}

Response OrderController::GetCustomerOrders(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
