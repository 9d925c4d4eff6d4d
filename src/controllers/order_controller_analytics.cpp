// Order analytics: summaries, insights, revenue, time series and the sales summary.
#include "controllers/order_controller.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;
namespace http = platform::http;
namespace json = platform::json;

// The four ids and the date range go to the repository unchecked, so a request without any of them
// still reaches it.
Response OrderController::GetOrderSummary(const Request& req) {
  auto summary = orders.GetOrderSummary(req.query_int("tenantid"), req.query_int("partnerid"),
                                        req.query_int("customerid"), req.query_int("locationid"),
                                        req.query("fromdate"), req.query("todate"));
  // A failed read leaves here as 409 with the error's own text, so the answer call below only ever
  // sees a result.
  if (!summary) {
    return http::failure(409, summary.error().text());
  }
  return http::answer(summary);
}

Response OrderController::GetlocationOrderSummary(const Request& req) {
  return http::answer(orders.GetLocationOrderSummary(req.query_int("tenantid")));
}

Response OrderController::GetOrderInsights(const Request& req) {
  auto insights = orders.GetOrderInsights(req.query_int("tenantid"));
  // Both outcomes switch with_code off, so the success and failure envelopes keep the same shape.
  if (!insights) {
    return http::envelope({.status = 500,
                           .message = "Failed to fetch order insights",
                           .ok = false,
                           .error = insights.error().text(),
                           .with_code = false});
  }
  return http::envelope({.message = "Success", .with_code = false}, *insights);
}

Response OrderController::GetRevenueSummary(const Request& req) {
  int64_t tenantid = req.query_int("tenantid");
  int64_t locationid = req.query_int("locationid");
  // One id is enough: tenantid 0 with locationid 7 goes through, and only a request with both at
  // zero gets the 400, before any read.
  if (tenantid == 0 && locationid == 0) {
    return http::failure(400, "Either tenantid or locationid query parameter is required");
  }
  return http::answer(
      orders.GetRevenueSummary(tenantid, locationid, req.query("fromdate"), req.query("todate")));
}

Response OrderController::GetTimeSeries(const Request& req) {
  int64_t tenantid = req.query_int("tenantid");
  if (tenantid == 0) {
    return http::failure(400, "tenantid query parameter is required");
  }
  std::string granularity = req.query("granularity");
  // Only an empty granularity is refused here; other text is handed to the repository as sent. The
  // tenant is tested first, so a request lacking both hears about tenantid.
  if (granularity.empty()) {
    return http::failure(400, "granularity query parameter is required (day, month, year)");
  }
  return http::answer(orders.GetTimeSeries(tenantid, req.query_int("locationid"), granularity,
                                           req.query("fromdate"), req.query("todate")));
}

Response OrderController::GetSalesSummary(const Request& req) {
  int64_t tenantid = req.query_int("tenantid");
  if (tenantid == 0) {
    return http::failure(400, "tenantid query parameter is required");
  }
  // The tenant is mandatory but the location is not: a locationid of zero is passed on for the
  // repository to interpret.
  return http::answer(orders.GetSalesSummary(tenantid, req.query_int("locationid"), req.query("fromdate"),
                                             req.query("todate")));
}

}  // namespace app
