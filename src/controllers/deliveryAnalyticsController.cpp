// Delivery analytics: summaries, monthly insight and the tenant and rider reports.
#include "controllers/deliveriesController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

// No filter is read here: the answer is the same for any tenant, rider or date range in the query.
Response DeliveriesController::GetDeliverySummary(const Request&) {
  return platform::http::not_implemented();
}

Response DeliveriesController::GetDeliveryInsight(const Request&) {
  return platform::http::not_implemented();
}

Response DeliveriesController::GetLocationDeliverySummary(const Request&) {
  return platform::http::not_implemented();
}

Response DeliveriesController::GetReportSummary(const Request&) {
  return platform::http::not_implemented();
}

// Like the other four handlers here, it returns before any repository call, so it can neither fail
// on bad input nor change data.
Response DeliveriesController::GetRiderSummary(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
