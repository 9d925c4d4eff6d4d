#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/tenant.hpp"
#include "models/tenant_location.hpp"
#include "models/user.hpp"
#include "platform/db/db.hpp"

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

  // Registration and look-up

  // The tenant id for a contact number, 0 when there is none. An empty number finds nobody.
  platform::Result<int64_t> CheckTenantByNo(platform::db::Executor& tx, const std::string& contactno);
  // Inserts the tenant row (its nested store is not part of it); the new id is stored in the record.
  platform::Status InsertTenant(platform::db::Executor& tx, Tenants& tenant);
  // Inserts a store; one without a status opens "Active". The new id is stored in the record.
  platform::Status InsertLocation(platform::db::Executor& tx, Tenantlocations& location);
  // The owner account as the registration answers it, with the tenant's partner and service area;
  // a zero record when it cannot be read.
  UserInfo GetOwner(int64_t userid);
  platform::Result<Tenantinfo> GetTenantByID(int64_t tenantid, int64_t locationid, int64_t userid);
  platform::Result<platform::db::Listing<Tenantinfo>> GetAllTenants(int64_t pageno, int64_t pagesize,
                                                                    int64_t applocationid,
                                                                    const std::string& status,
                                                                    const std::string& tenanttype,
                                                                    const std::string& keyword);
  platform::Result<std::optional<std::vector<Tenantinfo>>> SearchTenant(const std::string& status,
                                                                        const std::string& keyword);
  platform::Result<std::optional<std::vector<TenantSearch>>> GetTenantByKeyword(const std::string& keyword);

 private:
  platform::db::Db& db;
};

}  // namespace app
