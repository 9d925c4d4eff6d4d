#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "models/tenantlocation.hpp"
#include "models/user.hpp"
#include "platform/db.hpp"

namespace app {

class TenantRepository {
 public:
  explicit TenantRepository(platform::db::Db& db) : db(db) {}

  // Stores, staff, pricing, slots and customer links
  platform::Result<std::vector<Tenantlocations>> GetTenantLocations(int64_t tenantid);
  platform::Status CreateLocation(Tenantlocations& location);
  // Writes the non-zero fields of the store named by `Locationid`, in one transaction.
  platform::Status UpdateLocation(const Tenantlocations& location);
  platform::Status DeleteLocation(int64_t locationid, int64_t tenantid);
  // Inserts the store "InActive" together with an inactive account of its own.
  platform::Status CreateTenantLocation(Tenantlocations location);
  // Writes the given details to the store and to every user assigned to it.
  platform::Status UpdateTenantLocation(const Tenantlocations& location);
  platform::Result<std::optional<std::vector<StaffInfo>>> GetStaffs(int64_t tenantid);
  // Inserts the account with its password hashed.
  platform::Status CreateStaff(User user);
  platform::Result<Tenantpricing> GetTenantPricing(int64_t tenantid, int64_t applocationid);
  platform::Result<Tenantslot> GetTenantSlot();
  // Links the customer to the store once; the stored link.
  platform::Result<Tenantcustomer> CreateTenantCustomer(Tenantcustomer link);
  platform::Result<std::vector<TenantInfo>> GetCustomerTenants(int64_t customerid, int64_t categoryid,
                                                               int64_t tenant);

 private:
  platform::db::Db& db;
};

}  // namespace app
