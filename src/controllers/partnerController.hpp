/*
 * Declares the partner and rider endpoints, one request in and one response out, around a service
 * the controller borrows.
 */
#pragma once
#include <memory>

#include "platform/http.hpp"
#include "services/partnerService.hpp"

namespace app {

class PartnerController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit PartnerController(PartnerService& service) : partnerService(service) {}

  Response GetActiveRiders(const Request& req);
  Response GetPartners(const Request& req);
  Response GetRiderShifts(const Request& req);
  Response GetLocationConfig(const Request& req);
  Response GetRiderLogs(const Request& req);
  Response GetFleetSummary(const Request& req);
  Response GetRiderInfo(const Request& req);

 private:
  // The attribute keeps compilers quiet about a private member that no handler reads. As a
  // reference, it needs a service that outlives the controller.
  [[maybe_unused]] PartnerService& partnerService;
};

std::unique_ptr<PartnerController> NewPartnerController(PartnerService& service);

}  // namespace app
