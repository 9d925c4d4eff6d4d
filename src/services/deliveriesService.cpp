/*
 * Answers delivery requests by handing them to the repository. Creation, update and queue lookups
 * pass straight through with the repository's result. The listing alone makes a decision here: it
 * picks one repository query from the filters that are set. The service keeps no state besides the
 * repository reference.
 */
#include "services/deliveriesService.hpp"

namespace app {
namespace {

class deliveriesService final : public DeliveriesService {
 public:
  explicit deliveriesService(DeliveriesRepository& repo) : repo(repo) {}

  // The list goes on by non-const reference, so the repository works on the caller's own records,
  // not on a copy.
  platform::Status CreateDeliveriesService(std::vector<Deliveries>& deliveries) override {
    return repo.CreateDeliveries(deliveries);
  }

  platform::Status UpdateDeliveryService(UpdateDeliveryStatus update) override {
    return repo.UpdateDelivery(std::move(update));
  }

  // Whoever the filters name chooses the listing: a tenant's store location, a tenant, a
  // partner, a customer, a service-area administrator, a rider, an area-administering app
  // user, or else the whole platform.
  std::vector<Deliveryinfo> GetDeliveries(const DeliveryQuery& q) override {
    DeliveryList list;
    // The first match wins and zero means not set: Tenantid 5 with Customerid 9 and no Locationid
    // lists tenant 5. A Locationid without a Tenantid selects nothing by itself.
    if (q.Tenantid != 0 && q.Locationid != 0) {
      list = repo.GetTenantLocationDeliveries(q);
    } else if (q.Tenantid != 0) {
      list = repo.GetTenantDeliveries(q);
    } else if (q.Partnerid != 0) {
      list = repo.GetPartnerDeliveries(q);
    } else if (q.Customerid != 0) {
      list = repo.GetCustomerDeliveries(q);
    } else if (q.Applocationid != 0) {
      list = repo.GetAdminDeliveries(q);
    } else if (q.UserID != 0) {
      list = repo.GetUserDeliveries(q);
    } else if (q.Appuserid != 0) {
      list = repo.GetAppUserDeliveries(q);
    } else {
      list = repo.GetDeliveries(q);
    }
    // A list without a value becomes an empty vector, so callers cannot tell it from a listing
    // with no rows.
    return list ? std::move(*list) : std::vector<Deliveryinfo>{};
  }

  platform::Result<std::vector<Deliveryinfo>> GetDeliveryQueues(int64_t userid, const std::string& fromdate,
                                                                const std::string& todate) override {
    return repo.GetDeliveryQueues(userid, fromdate, todate);
  }

 private:
  // Not owned: the repository has to live longer than the service.
  DeliveriesRepository& repo;
};

}  // namespace

std::unique_ptr<DeliveriesService> NewDeliveriesService(DeliveriesRepository& repo) {
  return std::make_unique<deliveriesService>(repo);
}

}  // namespace app
