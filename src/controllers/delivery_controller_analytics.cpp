// Delivery analytics: summaries, monthly insight and the tenant and rider reports.
#include "controllers/delivery_controller.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;
namespace http = platform::http;

namespace {

// The two reports answer a failure with HTTP 200 carrying code 500.
template <class T>
Response report(const platform::Result<T>& result) {
  // The second argument shapes the success envelope and the third the failure one, which sets a
  // code but no HTTP status.
  return http::answer(result, {.message = "Success"}, {.code = 500, .ok = false});
}

}  // namespace

Response DeliveryController::GetDeliverySummary(const Request& req) {
  // The filters are passed by position and all the ids come from query_int, so a swapped pair
  // would be easy to miss; keep them in the repository's order.
  return http::answer(deliveries.GetDeliverySummary(req.query_int("tenantid"), req.query_int("partnerid"),
                                                    req.query_int("userid"), req.query_int("applocationid"),
                                                    req.query_int("locationid"), req.query("fromdate"),
                                                    req.query("todate")));
}

Response DeliveryController::GetDeliveryInsight(const Request& req) {
  auto insight = deliveries.GetDeliveryInsight(req.query_int("tenantid"));
  // Failure is answered here to give it 409; the answer call below therefore only sees a success.
  if (!insight) {
    return http::failure(409, insight.error().text());
  }
  return http::answer(insight);
}

Response DeliveryController::GetLocationDeliverySummary(const Request& req) {
  // Failures take the default form of http::answer, unlike the insight above.
  return http::answer(deliveries.GetLocationDeliverySummary(req.query_int("tenantid")));
}

Response DeliveryController::GetReportSummary(const Request& req) {
  // The order is tenant, partner, user, service area.
  return report(deliveries.GetReportSummary(req.query_int("tenantid"), req.query_int("partnerid"),
                                            req.query_int("userid"), req.query_int("applocationid"),
                                            req.query("fromdate"), req.query("todate")));
}

Response DeliveryController::GetRiderSummary(const Request& req) {
  // Here the service area comes first and the tenant third, unlike the report above.
  return report(deliveries.GetRiderSummary(req.query_int("applocationid"), req.query_int("partnerid"),
                                           req.query_int("tenantid"), req.query("fromdate"),
                                           req.query("todate")));
}

}  // namespace app
