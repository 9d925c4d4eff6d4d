/*
 * Declares the partner and rider read endpoints over a borrowed repository, which is the only
 * state the handlers share.
 */
#pragma once
#include "platform/http/http.hpp"
#include "repositories/partner_repository.hpp"

namespace app {

class PartnerController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit PartnerController(PartnerRepository& partners) : partners(partners) {}

  Response GetActiveRiders(const Request& req);
  Response GetPartners(const Request& req);
  Response GetRiderShifts(const Request& req);
  Response GetLocationConfig(const Request& req);
  Response GetRiderLogs(const Request& req);
  Response GetFleetSummary(const Request& req);
  Response GetRiderInfo(const Request& req);

 private:
  // A reference, not a copy: the repository has to stay alive as long as the controller.
  PartnerRepository& partners;
};

}  // namespace app
