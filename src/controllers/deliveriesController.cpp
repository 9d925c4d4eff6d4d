/*
 * Passes delivery requests to the delivery service and wraps its outcomes in the common envelope.
 * The two writing handlers parse the body first and stop at invalid_body, so the service sees only
 * bodies that parsed. Listings and queues build their filters from the query string, while the
 * five summary and report handlers answer not_implemented without reading the request.
 */
#include "controllers/deliveriesController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

// The caller becomes the sole owner of the new controller.
std::unique_ptr<DeliveriesController> NewDeliveriesController(DeliveriesService& service) {
  return std::make_unique<DeliveriesController>(service);
}

Response DeliveriesController::CreateDeliveries(const Request& req) {
  std::vector<Deliveries> deliveries;
  if (!req.parse_body(deliveries)) {
    return platform::http::invalid_body();
  }
  // The whole batch goes to the service in one call, so a failure is reported once for the batch,
  // not per delivery.
  if (auto created = deliveriesService.CreateDeliveriesService(deliveries); !created) {
    return platform::http::failure(500, created.error().text());
  }
  return platform::http::envelope(200, 200, "Deliveries created successfully", true);
}

Response DeliveriesController::UpdateDelivery(const Request& req) {
  UpdateDeliveryStatus update;
  if (!req.parse_body(update)) {
    return platform::http::invalid_body();
  }
  if (auto updated = deliveriesService.UpdateDeliveryService(std::move(update)); !updated) {
    // A refused update answers 409, unlike a failed create, which answers 500.
    return platform::http::failure(409, updated.error().text());
  }
  return platform::http::envelope(201, 201, "Success", true);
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

Response DeliveriesController::GetDeliveries(const Request& req) {
  DeliveryQuery q;
  q.Partnerid = req.query_int("partnerid");
  q.Tenantid = req.query_int("tenantid");
  q.UserID = req.query_int("userid");
  q.Customerid = req.query_int("customerid");
  q.Applocationid = req.query_int("applocationid");
  q.Appuserid = req.query_int("appuserid");
  q.Locationid = req.query_int("locationid");
  // A missing pageno is read as "1", so the first page is the default; pagesize has no such
  // default here.
  q.Pageno = platform::parse_int64(req.query_or("pageno", "1")).value;
  q.Pagesize = req.query_int("pagesize");
  q.Fromdate = req.query("fromdate");
  q.ToDate = req.query("todate");
  q.Status = req.query("status");
  q.Keyword = req.query("keyword");
  // The listing goes into the envelope without a failure check, unlike the queue below, which can
  // answer 500.
  return platform::http::envelope(200, 200, "Success", true, deliveriesService.GetDeliveries(q));
}

Response DeliveriesController::GetDeliveryQueues(const Request& req) {
  auto queue = deliveriesService.GetDeliveryQueues(req.query_int("userid"), req.query("fromdate"),
                                                   req.query("todate"));
  if (!queue) {
    return platform::http::failure(500, queue.error().text());
  }
  return platform::http::envelope(200, 200, "Success", true, *queue);
}

}  // namespace app
