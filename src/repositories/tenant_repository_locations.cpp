// Tenant stores, staff, delivery pricing and slots, and customer-to-store links.
#include <chrono>
#include <cstdio>

#include "lib/password.hpp"
#include "platform/json/text.hpp"
#include "platform/json/timefmt.hpp"
#include "platform/ops/log.hpp"
#include "repositories/tenant_repository.hpp"

namespace app {
namespace {

using platform::Status;
using platform::db::Columns;
using platform::db::Query;
using platform::db::Tx;

constexpr const char* kStaffSql =
    "SELECT a.userid, a.firstname, a.lastname, CONCAT(a.firstname,' ',a.lastname) AS fullname, a.email, "
    "a.contactno, a.address, a.suburb, a.city, a.state, a.postcode, a.userfcmtoken, a.applocationid, "
    "a.roleid, a.partnerid, a.tenantid, a.locationid, b.locationname "
    "FROM app_users a INNER JOIN tenantlocations b ON a.locationid = b.locationid WHERE a.tenantid = ?";

// The newest row of the tenant's latest pricing date.
constexpr const char* kPricingSql =
    "SELECT * FROM tenantpricing WHERE tenantid = ? AND pricingdate = "
    "(SELECT MAX(pricingdate) FROM tenantpricing WHERE tenantid = ?) ORDER BY tenantpricingid DESC LIMIT 1";

// Links of one customer and one store queue behind this lock until their transaction ends, so
// the look-up below still holds when the link is inserted.
constexpr const char* kLinkLock =
    "SELECT pg_advisory_xact_lock(hashtextextended('link:' || ?::text || ':' || ?::text, 0))";
constexpr const char* kLinkOfStore =
    "SELECT * FROM tenantcustomers WHERE customerid = ? AND locationid = ? ORDER BY tenantcustomerid LIMIT 1";

// The customer's stores with their tenant, the store's push token (the greatest among its users)
// and the number of orders the customer placed with the tenant. Both aggregates are limited to
// what this customer can reach.
constexpr const char* kCustomerTenantsSql =
    "SELECT a.customerid, a.locationid, b.tenantid, b.tenantname, b.address, b.licenseno, b.primaryemail, "
    "b.primarycontact, b.applocationid, b.suburb, b.city, b.latitude, b.longitude, b.postcode, "
    "b.tenantimage, b.subcategoryid, b.categoryid, b.registrationno, d.userfcmtoken, c.locationname, "
    "COALESCE(o.orderscount, 0) AS orderscount "
    "FROM tenantcustomers a "
    "LEFT JOIN tenants b ON a.tenantid = b.tenantid "
    "INNER JOIN tenantlocations c ON a.locationid = c.locationid "
    "LEFT JOIN (SELECT tenantid, customerid, COUNT(*) AS orderscount FROM orders WHERE customerid = ? "
    "GROUP BY tenantid, customerid) o ON b.tenantid = o.tenantid AND o.customerid = a.customerid "
    "LEFT JOIN (SELECT locationid, MAX(userfcmtoken) AS userfcmtoken FROM app_users WHERE locationid IN "
    "(SELECT locationid FROM tenantcustomers WHERE customerid = ?) GROUP BY locationid) d "
    "ON d.locationid = a.locationid "
    "WHERE a.customerid = ? AND b.tenantid IS NOT NULL";

constexpr const char* kFirstSubcategories =
    "SELECT * FROM productsubcategories ORDER BY subcatid ASC LIMIT 5";

// Inserts a store; a store without a status opens "Active".
platform::Result<int64_t> insert_store(platform::db::Executor& db, Tenantlocations& location) {
  if (location.Status.empty()) {
    location.Status = "Active";
  }
  return db.insert(location);
}

// A detail of a console store update, when the update carries it: written to the store's column
// and to the same detail of the users assigned to the store.
template <class V>
void carry(Columns& store, Columns& users, const char* column, const V& value,
           const char* user_column = nullptr) {
  if (value != V{}) {
    store.emplace_back(column, value);
    users.emplace_back(user_column != nullptr ? user_column : column, value);
  }
}

}  // namespace

platform::Result<std::vector<Tenantlocations>> TenantRepository::GetTenantLocations(int64_t tenantid) {
  auto stores = db.list<Tenantlocations>("SELECT * FROM tenantlocations WHERE tenantid = ?", tenantid);
  if (stores) {
    for (Tenantlocations& s : *stores) {
      s.Status = platform::lower_text(s.Status);
    }
  }
  return stores;
}

Status TenantRepository::CreateLocation(Tenantlocations& location) {
  return InsertLocation(db, location);
}

Status TenantRepository::InsertLocation(platform::db::Executor& tx, Tenantlocations& location) {
  return Status::of(insert_store(tx, location));
}

Status TenantRepository::UpdateLocation(const Tenantlocations& location) {
  return db.transaction([&](Tx& tx) -> Status {
    return Status::of(tx.update_nonzero(location, "locationid=?", location.Locationid));
  });
}

Status TenantRepository::DeleteLocation(int64_t locationid, int64_t tenantid) {
  return db.transaction([&](Tx& tx) -> Status {
    return Status::of(tx.remove("tenantlocations", "locationid=? AND tenantid=?", locationid, tenantid));
  });
}

Status TenantRepository::CreateTenantLocation(Tenantlocations location) {
  location.Status = "InActive";
  return db.transaction([&](Tx& tx) -> Status {
    if (auto stored = insert_store(tx, location); !stored) {
      return stored.error();
    }
    // The store's own account, inactive like the store, with the store's contact, address,
    // partner, tenant, service area and id; without a password it asks for one to be set up at
    // the first web sign-in.
    Tenantuser account;
    platform::copy_fields(location, account);
    account.Authname = location.Email;
    account.Firstname = location.Locationname;
    account.Roleid = 0;
    account.Configid = 1;
    account.Dialcode = "+91";
    return Status::of(tx.insert(account));
  });
}

// The caller refuses a store id of 0 or below: the users' update is addressed by store id and
// would otherwise reach every user without a store.
Status TenantRepository::UpdateTenantLocation(const Tenantlocations& location) {
  const Tenantlocations& l = location;
  Columns store, users;
  carry(store, users, "locationname", l.Locationname, "firstname");
  carry(store, users, "email", l.Email);
  carry(store, users, "contactno", l.Contactno);
  carry(store, users, "address", l.Address);
  carry(store, users, "suburb", l.Suburb);
  carry(store, users, "city", l.City);
  carry(store, users, "state", l.State);
  carry(store, users, "postcode", l.Postcode);
  carry(store, users, "partnerid", l.Partnerid);
  carry(store, users, "tenantid", l.Tenantid);
  carry(store, users, "applocationid", l.Applocationid);
  carry(store, users, "status", l.Status);
  if (store.empty()) {
    return {};
  }
  return db.transaction([&](Tx& tx) -> Status {
    if (auto updated = tx.update("tenantlocations", store, "locationid = ?", l.Locationid); !updated) {
      return updated.error();
    }
    return Status::of(tx.update("app_users", users, "locationid = ?", l.Locationid));
  });
}

platform::Result<std::optional<std::vector<StaffInfo>>> TenantRepository::GetStaffs(int64_t tenantid) {
  return db.raw<StaffInfo>(kStaffSql, tenantid);
}

Status TenantRepository::CreateStaff(User user) {
  auto stored = password::for_storage(user.Password);
  if (!stored) {
    return stored.error();
  }
  user.Password = std::move(*stored);
  return Status::of(db.insert(user));
}

platform::Result<Tenantpricing> TenantRepository::GetTenantPricing(int64_t tenantid,
                                                                   int64_t /*applocationid*/) {
  if (tenantid == 0) {
    return platform::make_error("tenantid is required");
  }
  return db.one<Tenantpricing>(kPricingSql, tenantid, tenantid);
}

platform::Result<Tenantslot> TenantRepository::GetTenantSlot() {
  // The table has only the slot texts, no key to order by: the first row as stored.
  return db.one<Tenantslot>("SELECT * FROM tenantslot LIMIT 1");
}

platform::Result<Tenantcustomer> TenantRepository::CreateTenantCustomer(Tenantcustomer link) {
  Status created = db.transaction([&](Tx& tx) -> Status {
    if (auto locked = tx.exec(kLinkLock, link.CustomerID, link.LocationID); !locked) {
      return locked.error();
    }
    auto existing = tx.first<Tenantcustomer>(kLinkOfStore, link.CustomerID, link.LocationID);
    if (existing) {
      return platform::make_error("customer already exists for this location");
    }
    if (!existing.error().not_found()) {
      return existing.error();
    }
    link.Created = link.Updated = platform::rfc3339_local(std::chrono::system_clock::now());
    return Status::of(tx.insert(link));
  });
  if (!created) {
    return created.error();
  }
  return link;
}

platform::Result<std::vector<TenantInfo>> TenantRepository::GetCustomerTenants(int64_t customerid,
                                                                               int64_t categoryid,
                                                                               int64_t tenant) {
  Query q;
  q.add(kCustomerTenantsSql, customerid, customerid, customerid);
  q.add_if(" AND b.categoryid = ?", categoryid);
  if (tenant == 1) {
    q.add(" AND COALESCE(o.orderscount,0) > 0");
  }
  auto shops = db.list<TenantInfo>(q);
  if (!shops) {
    return shops;
  }
  if (!shops->empty()) {
    auto subcategories = db.list<ProductSubcategory>(kFirstSubcategories);
    if (!subcategories) {
      return subcategories.error();
    }
    for (TenantInfo& shop : *shops) {
      shop.ProductSubcategory = *subcategories;
    }
  }
  char diagnostic[96];
  std::snprintf(diagnostic, sizeof diagnostic, "len=%zu cap=%zu %p", shops->size(), shops->capacity(),
                static_cast<const void*>(shops->data()));
  platform::log::trace(diagnostic);
  return shops;
}

}  // namespace app
