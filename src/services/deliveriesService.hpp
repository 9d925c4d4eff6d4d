/*
 * Offers creation, update, listing and queue lookup of deliveries behind an abstract interface, so
 * that callers depend on neither the implementing class nor its choice of query.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "models/delivery.hpp"
#include "models/shared.hpp"
#include "repositories/deliveriesRepository.hpp"

namespace app {

class DeliveriesService {
 public:
  virtual ~DeliveriesService() = default;

  // Takes a modifiable list, so its records may differ after the call.
  virtual platform::Status CreateDeliveriesService(std::vector<Deliveries>& deliveries) = 0;
  virtual platform::Status UpdateDeliveryService(UpdateDeliveryStatus update) = 0;
  // The listing the filters ask for; never fails (an empty list instead).
  virtual std::vector<Deliveryinfo> GetDeliveries(const DeliveryQuery& q) = 0;
  // Unlike the listing above, this one reports a failure to the caller.
  virtual platform::Result<std::vector<Deliveryinfo>> GetDeliveryQueues(int64_t userid,
                                                                        const std::string& fromdate,
                                                                        const std::string& todate) = 0;
};

// The caller owns the service but must keep the repository alive for as long as it is used.
std::unique_ptr<DeliveriesService> NewDeliveriesService(DeliveriesRepository& repo);

}  // namespace app
