/*
 * Declares the delivery handlers, with writes, listings and analytics in one class over a single
 * repository. Nothing is kept between requests, so the handlers can be called in any order.
 */
#pragma once
#include "platform/http/http.hpp"
#include "repositories/delivery_repository.hpp"

namespace app {

class DeliveryController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit DeliveryController(DeliveryRepository& deliveries) : deliveries(deliveries) {}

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
  // A borrowed reference: whoever creates the controller keeps the repository alive.
  DeliveryRepository& deliveries;
};

}  // namespace app
