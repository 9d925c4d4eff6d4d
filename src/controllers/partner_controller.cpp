/*
 * Serves the partner and rider reads. Each handler takes its ids and dates from the query string,
 * makes one repository call and wraps the result in an envelope. All but the rider lookup share
 * one helper for that last step, so changing the helper changes the answers of six endpoints at
 * once. No parameter is checked here: zero and empty values reach the repository.
 */
#include "controllers/partner_controller.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

namespace {

// The fleet's answers: 200 "Successful" with the result, or HTTP 200 carrying code 500 and the
// error's text.
template <class T>
Response fleet_answer(const platform::Result<T>& result) {
  // The second argument shapes a success and the third a failure. The failure leaves the HTTP
  // status alone, so a client must look at the code in the body to notice a failed read.
  return platform::http::answer(result, {.message = "Successful"}, {.code = 500, .ok = false});
}

}  // namespace

Response PartnerController::GetActiveRiders(const Request& req) {
  return fleet_answer(partners.GetActiveRiders(req.query_int("partnerid"), req.query_int("applocationid"),
                                               req.query_int("userid"), req.query_int("tenantid")));
}

Response PartnerController::GetPartners(const Request& req) {
  return fleet_answer(partners.GetPartners(req.query_int("applocationid"), req.query_int("partnerid"),
                                           req.query_int("userid")));
}

Response PartnerController::GetRiderShifts(const Request& req) {
  return fleet_answer(partners.GetRiderShifts(req.query_int("applocationid")));
}

Response PartnerController::GetLocationConfig(const Request& req) {
  return fleet_answer(partners.GetLocationConfig(req.query_int("userid"), req.query_int("configid")));
}

Response PartnerController::GetRiderLogs(const Request& req) {
  return fleet_answer(partners.GetRiderLogs(req.query_int("partnerid"), req.query_int("applocationid"),
                                            req.query("fromdate"), req.query("todate")));
}

Response PartnerController::GetFleetSummary(const Request& req) {
  return fleet_answer(partners.GetFleetSummary(req.query_int("applocationid"), req.query_int("tenantid"),
                                               req.query("fromdate"), req.query("todate")));
}

// The one fleet read whose failure is also an HTTP 500.
Response PartnerController::GetRiderInfo(const Request& req) {
  auto rider = partners.GetRiderInfo(req.query_int("userid"));
  // Handled by hand because the shared helper would keep HTTP 200 on an error. Past this test the
  // result holds a rider and may be dereferenced.
  if (!rider) {
    return platform::http::failure(500, rider.error().text());
  }
  return platform::http::envelope({.message = "Successful"}, *rider);
}

}  // namespace app
