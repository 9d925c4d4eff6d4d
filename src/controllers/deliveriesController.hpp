/*
 * Declares the handlers that create, update, list and summarise deliveries over one shared
 * repository. A handler gets all its input from the request, so no call depends on an earlier one.
 */
#pragma once
#include "platform/http.hpp"
#include "repositories/deliveriesRepository.hpp"

namespace app {

class DeliveriesController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit DeliveriesController(DeliveriesRepository& deliveries) : deliveries(deliveries) {}

  Response CreateDeliveries(const Request& req);
  Response UpdateDelivery(const Request& req);
  Response GetDeliverySummary(const Request& req);
  Response GetDeliveryInsight(const Request& req);
  Response GetLocationDeliverySummary(const Request& req);
  Response GetReportSummary(const Request& req);
  Response GetRiderSummary(const Request& req);
  Response GetDeliveries(const Request& req);
  Response GetDeliveryQueues(const Request& req);

 private:
  // Not owned; it must stay alive as long as this controller does.
  DeliveriesRepository& deliveries;
};

}  // namespace app
