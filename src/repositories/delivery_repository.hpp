#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/analytics.hpp"
#include "models/delivery.hpp"
#include "models/shared.hpp"
#include "platform/db/db.hpp"

namespace app {

// A listing's rows; absent when the statement returned no row or failed.
using DeliveryList = platform::db::Listing<Deliveryinfo>;  // read while it is answered

class DeliveryRepository {
 public:
  explicit DeliveryRepository(platform::db::Db& db);

  // Inserts the deliveries, one queue row each, and moves each delivery's order to its status
  // and date, all in one transaction. The deliveries receive their assigned ids.
  platform::Status CreateDeliveries(std::vector<Deliveries>& deliveries);
  // Writes the non-zero fields of the update and its effects on the order and on the pickup or
  // drop customer location, in one transaction.
  platform::Status UpdateDelivery(UpdateDeliveryStatus update);

  DeliveryList GetTenantLocationDeliveries(const DeliveryQuery& q);
  DeliveryList GetTenantDeliveries(const DeliveryQuery& q);
  DeliveryList GetPartnerDeliveries(const DeliveryQuery& q);
  DeliveryList GetCustomerDeliveries(const DeliveryQuery& q);
  DeliveryList GetAdminDeliveries(const DeliveryQuery& q);
  // A rider's deliveries: by status, or the active work (accepted, arrived, picked) when no
  // status is given; always within the date range.
  DeliveryList GetUserDeliveries(const DeliveryQuery& q);
  DeliveryList GetAppUserDeliveries(const DeliveryQuery& q);
  DeliveryList GetDeliveries(const DeliveryQuery& q);

  // A rider's deliveries waiting in status "pending", oldest first.
  platform::Result<DeliveryList> GetDeliveryQueues(int64_t userid, const std::string& fromdate,
                                                   const std::string& todate);

  // Analytics
  // Configuration-1 deliveries by status, each non-zero id and the date range narrowing them.
  platform::Result<DeliverySummary> GetDeliverySummary(int64_t tenantid, int64_t partnerid, int64_t userid,
                                                       int64_t applocationid, int64_t locationid,
                                                       const std::string& fromdate,
                                                       const std::string& todate);
  // Each active store location with its deliveries per month of the current year.
  platform::Result<OrderInsights> GetDeliveryInsight(int64_t tenantid);
  // Every store location (of the tenant unless 0) with its configuration-1 deliveries by status.
  platform::Result<LocationSummaries> GetLocationDeliverySummary(int64_t tenantid);
  // Orders and deliveries per tenant with money and distance totals; the first id given (tenant,
  // partner, rider, service area) is the only subject filter.
  platform::Result<std::optional<std::vector<ReportSummary>>> GetReportSummary(
      int64_t tenantid, int64_t partnerid, int64_t userid, int64_t applocationid, const std::string& fromdate,
      const std::string& todate);
  // Deliveries per rider by status with distances and amounts; the first id given (service
  // area, partner, tenant) is the only subject filter.
  platform::Result<std::optional<std::vector<Ridersummary>>> GetRiderSummary(int64_t applocationid,
                                                                             int64_t partnerid,
                                                                             int64_t tenantid,
                                                                             const std::string& fromdate,
                                                                             const std::string& todate);

 private:
  platform::db::Db& db;
};

}  // namespace app
