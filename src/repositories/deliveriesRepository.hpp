#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/delivery.hpp"
#include "models/shared.hpp"
#include "platform/db.hpp"

namespace app {

// A listing's rows; absent when the statement returned no row or failed.
using DeliveryList = std::optional<std::vector<Deliveryinfo>>;

class DeliveriesRepository {
 public:
  virtual ~DeliveriesRepository() = default;

  // Inserts the deliveries, one queue row each, and moves each delivery's order to its status
  // and date, all in one transaction. The deliveries receive their assigned ids.
  virtual platform::Status CreateDeliveries(std::vector<Deliveries>& deliveries) = 0;
  // Writes the non-zero fields of the update and its effects on the order and on the pickup or
  // drop customer location, in one transaction.
  virtual platform::Status UpdateDelivery(UpdateDeliveryStatus update) = 0;

  virtual DeliveryList GetTenantLocationDeliveries(const DeliveryQuery& q) = 0;
  virtual DeliveryList GetTenantDeliveries(const DeliveryQuery& q) = 0;
  virtual DeliveryList GetPartnerDeliveries(const DeliveryQuery& q) = 0;
  virtual DeliveryList GetCustomerDeliveries(const DeliveryQuery& q) = 0;
  virtual DeliveryList GetAdminDeliveries(const DeliveryQuery& q) = 0;
  virtual DeliveryList GetUserDeliveries(const DeliveryQuery& q) = 0;
  virtual DeliveryList GetAppUserDeliveries(const DeliveryQuery& q) = 0;
  virtual DeliveryList GetDeliveries(const DeliveryQuery& q) = 0;

  // A rider's deliveries waiting in status "pending", oldest first.
  virtual platform::Result<std::vector<Deliveryinfo>> GetDeliveryQueues(int64_t userid,
                                                                        const std::string& fromdate,
                                                                        const std::string& todate) = 0;
};

std::unique_ptr<DeliveriesRepository> NewDeliveriesRepository(platform::db::Db& db);

}  // namespace app
