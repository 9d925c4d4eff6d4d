#pragma once
#include <memory>

#include "platform/http.hpp"
#include "services/deliveriesService.hpp"

namespace app {

class DeliveriesController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit DeliveriesController(DeliveriesService& service) : deliveriesService(service) {}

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
  DeliveriesService& deliveriesService;
};

std::unique_ptr<DeliveriesController> NewDeliveriesController(DeliveriesService& service);

}  // namespace app
