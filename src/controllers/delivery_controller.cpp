#include "controllers/delivery_controller.hpp"

#include "controllers/listing.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

namespace {

// Whoever the filters name chooses the listing: a tenant's store location, a tenant, a
// partner, a customer, a service-area administrator, a rider, an area-administering app
// user, or else the whole platform.
DeliveryList run_listing(DeliveryRepository& deliveries, const DeliveryQuery& q) {
  if (q.Tenantid != 0 && q.Locationid != 0) {
    return deliveries.GetTenantLocationDeliveries(q);
  }
  if (q.Tenantid != 0) {
    return deliveries.GetTenantDeliveries(q);
  }
  if (q.Partnerid != 0) {
    return deliveries.GetPartnerDeliveries(q);
  }
  if (q.Customerid != 0) {
    return deliveries.GetCustomerDeliveries(q);
  }
  if (q.Applocationid != 0) {
    return deliveries.GetAdminDeliveries(q);
  }
  if (q.UserID != 0) {
    return deliveries.GetUserDeliveries(q);
  }
  if (q.Appuserid != 0) {
    return deliveries.GetAppUserDeliveries(q);
  }
  return deliveries.GetDeliveries(q);
}

}  // namespace

Response DeliveryController::CreateDeliveries(const Request& req) {
  std::vector<Deliveries> batch;
  if (!req.parse_body(batch)) {
    return platform::http::invalid_body();
  }
  if (auto created = deliveries.CreateDeliveries(batch); !created) {
    return platform::http::failure(500, created.error().text());
  }
  return platform::http::envelope({.message = "Deliveries created successfully"});
}

Response DeliveryController::UpdateDelivery(const Request& req) {
  UpdateDeliveryStatus update;
  if (!req.parse_body(update)) {
    return platform::http::invalid_body();
  }
  if (auto updated = deliveries.UpdateDelivery(std::move(update)); !updated) {
    return platform::http::failure(409, updated.error().text());
  }
  return platform::http::envelope({.status = 201, .code = 201, .message = "Success"});
}

Response DeliveryController::GetDeliveries(const Request& req) {
  // A listing never fails: an empty list stands for no rows and for a failure.
  DeliveryList list = run_listing(deliveries, listing_query(req, {.pageno = 1, .size = 0, .as_sent = true}));
  return platform::http::envelope({.message = "Success"}, list);
}

Response DeliveryController::GetDeliveryQueues(const Request& req) {
  return platform::http::answer(
      deliveries.GetDeliveryQueues(req.query_int("userid"), req.query("fromdate"), req.query("todate")));
}

}  // namespace app
