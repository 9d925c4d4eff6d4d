// Order analytics: summaries, insights, revenue, time series and the sales summary.
#include "controllers/orderController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

// The request goes unread, so date and tenant filters have no effect on the answer.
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

// Shares its fixed answer with the other five handlers here; none of them reaches the order
// repository, so they hold no state and need no order of calls.
Response OrderController::GetSalesSummary(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
