#include "controllers/deliveriesController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

std::unique_ptr<DeliveriesController> NewDeliveriesController(DeliveriesService& service) {
  return std::make_unique<DeliveriesController>(service);
}

Response DeliveriesController::CreateDeliveries(const Request&) {
  return platform::http::not_implemented();
}

Response DeliveriesController::UpdateDelivery(const Request&) {
  return platform::http::not_implemented();
}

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

Response DeliveriesController::GetRiderSummary(const Request&) {
  return platform::http::not_implemented();
}

Response DeliveriesController::GetDeliveries(const Request&) {
  return platform::http::not_implemented();
}

Response DeliveriesController::GetDeliveryQueues(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
