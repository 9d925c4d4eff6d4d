/*
 * Answers each partner and rider endpoint with the platform's not-implemented response. The
 * request parameters are unnamed because nothing is read from them, and the service is not called,
 * so the answer is the same whatever the query holds.
 */
#include "controllers/partnerController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

Response PartnerController::GetActiveRiders(const Request&) {
  return platform::http::not_implemented();
}

Response PartnerController::GetPartners(const Request&) {
  return platform::http::not_implemented();
}

Response PartnerController::GetRiderShifts(const Request&) {
  return platform::http::not_implemented();
}

Response PartnerController::GetLocationConfig(const Request&) {
  return platform::http::not_implemented();
}

Response PartnerController::GetRiderLogs(const Request&) {
  return platform::http::not_implemented();
}

Response PartnerController::GetFleetSummary(const Request&) {
  return platform::http::not_implemented();
}

Response PartnerController::GetRiderInfo(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
