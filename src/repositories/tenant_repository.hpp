#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/tenant.hpp"
#include "models/tenant_location.hpp"
#include "models/user.hpp"
#include "platform/db/db.hpp"
#include "repositories/customer_repository.hpp"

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

  // The error a registration with a contact number that a tenant already has fails with.
  static constexpr const char* kTenantExists = "Tenant Already Exists";
  // The tenant id for a contact number, 0 when there is none. An empty number finds nobody.
  platform::Result<int64_t> CheckTenantByNo(platform::db::Executor& tx, const std::string& contactno);
  // Registers the tenant in one transaction: tenant, first store, numbering row, owner account
  // (with `owner_password` as stored), the owner's customer record and its link to the store.
  // The owner's userid; "Tenant Already Exists" or the failed step's text otherwise.
  platform::Result<int64_t> CreateTenantUser(Tenants& tenant, const std::string& owner_password,
                                             CustomerRepository& customers);
  // The owner account as the registration answers it; a zero record when it cannot be read.
  UserInfo GetOwner(int64_t userid);
  platform::Result<Tenantinfo> GetTenantByID(int64_t tenantid, int64_t locationid, int64_t userid);
  platform::Result<std::optional<std::vector<Tenantinfo>>> GetAllTenants(int64_t pageno, int64_t pagesize,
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
