#include "repositories/tenant_repository.hpp"

#include "platform/json/text.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Result;
using platform::Status;
using platform::db::Executor;
using platform::db::Query;
using platform::db::Tx;

constexpr const char* kOwnerSql =
    "SELECT a.userid, a.authname, a.email, a.configid, a.roleid, a.authmode, a.contactno, a.firstname, "
    "a.lastname, CONCAT(a.firstname,' ',a.lastname) AS fullname, a.userfcmtoken, a.pin, a.deviceid, "
    "a.devicetype, a.tenantid, a.locationid, b.partnerid, b.moduleid, b.categoryid, b.subcategoryid, "
    "b.applocationid, b.tenantname, b.address AS tenantaddress, b.state AS tenantstate, b.city AS "
    "tenantcity, "
    "b.postcode AS tenantpostcode, b.latitude AS tenantlat, b.longitude AS tenantlong "
    "FROM app_users a LEFT JOIN tenants b ON a.tenantid = b.tenantid WHERE a.userid = ?";

constexpr const char* kTenantInfoSql =
    "SELECT a.*, b.categoryname, c.locationname AS applocation, d.allocationid AS allocationmode, "
    "e.typename AS allocationtype, e.mapid AS allocationid, f.locationid, f.locationname, "
    "f.contactno as locationcontact "
    "FROM tenants a INNER JOIN app_category b ON a.categoryid = b.categoryid "
    "INNER JOIN app_location c ON a.applocationid = c.applocationid "
    "LEFT JOIN partnerinfo d ON a.partnerid = d.partnerid "
    "LEFT JOIN app_types e ON d.allocationid = e.apptypeid "
    "LEFT JOIN tenantlocations f ON a.tenantid = f.tenantid WHERE a.tenantid = ?";

constexpr const char* kSearchSql =
    "SELECT a.*, b.subcategoryname, c.firstname, c.lastname, "
    "CONCAT(c.firstname, ' ', c.lastname) AS accountname "
    "FROM tenants a INNER JOIN app_subcategory b ON a.subcategoryid = b.subcategoryid "
    "LEFT JOIN app_users c ON c.userid = a.partneruserid ";

constexpr const char* kKeywordSql =
    "SELECT a.tenantname, b.productname, c.subcatname FROM tenants a "
    "LEFT JOIN products b ON a.tenantid = b.tenantid "
    "LEFT JOIN productsubcategories c ON b.subcategoryid = c.subcatid WHERE c.categoryid = 2 "
    "AND (LOWER(a.tenantname) LIKE ? OR LOWER(b.productname) LIKE ? OR LOWER(c.subcatname) LIKE ?)";

// True when every field of the record is zero (nothing was sent).
template <platform::Described T>
bool is_empty(const T& rec) {
  for (const platform::Field& f : T::record_info().fields) {
    if (!f.ops->is_zero(f.in(static_cast<const void*>(&rec)))) {
      return false;
    }
  }
  return true;
}

// The owner's account: the tenant's fields that accounts share, then the contact details.
User owner_of(const Tenants& tenant, const std::string& password) {
  User owner;
  platform::copy_fields(tenant, owner);
  owner.Userfcmtoken = tenant.Tenanttoken;
  owner.Contactno = tenant.Primarycontact;
  owner.Email = tenant.Primaryemail;
  owner.Authname = tenant.Primaryemail;
  owner.Tenantid = tenant.Tenantid;
  owner.Locationid = tenant.Tenantlocations.Locationid;
  owner.Roleid = 1;
  owner.Password = password;
  return owner;
}

// The owner as a customer, with the tenant's address as the primary one.
Customers customer_of(const Tenants& tenant) {
  Customers c;
  c.Configid = tenant.Configid;
  c.Firstname = tenant.Tenantname;
  c.Email = tenant.Primaryemail;
  c.Contactno = tenant.Primarycontact;
  c.Deviceid = tenant.Deviceid;
  c.Devicetype = tenant.Devicetype;
  c.Customertoken = tenant.Tenanttoken;
  c.Profileimage = tenant.Tenantimage;
  c.Address = tenant.Address;
  c.Suburb = tenant.Suburb;
  c.City = tenant.City;
  c.State = tenant.State;
  c.Postcode = tenant.Postcode;
  c.Applocationid = tenant.Applocationid;
  c.Latitude = tenant.Latitude;
  c.Longitude = tenant.Longitude;
  c.Primaryaddress = 1;
  return c;
}

}  // namespace

// Registration and look-up

Result<int64_t> TenantRepository::CheckTenantByNo(Executor& tx, const std::string& contactno) {
  if (contactno.empty()) {
    return int64_t{0};
  }
  return tx.value<int64_t>("SELECT tenantid FROM tenants WHERE primarycontact = ? LIMIT 1", contactno);
}

Result<int64_t> TenantRepository::CreateTenantUser(Tenants& tenant, const std::string& owner_password,
                                                   CustomerRepository& customers) {
  int64_t userid = 0;
  // The client learns only which step failed; the database's text goes to the log.
  const char* failed = nullptr;
  auto fail = [&](const char* step, const platform::Error& e) -> Status {
    failed = step;
    platform::log::line(std::string("CreateTenantUser ") + step + ": " + e.text());
    return platform::make_error(step);
  };

  Status stored = db.transaction([&](Tx& tx) -> Status {
    // The duplicate test and the inserts it guards run under the contact number's lock: a second
    // registration with the number waits here and then finds the first one's tenant.
    if (Status locked = hold_lock(tx, "tenant:" + tenant.Primarycontact); !locked) {
      return fail("error in tenant creation", locked.error());
    }
    auto existing = CheckTenantByNo(tx, tenant.Primarycontact);
    if (!existing) {
      return fail("error in tenant creation", existing.error());
    }
    if (*existing != 0) {
      failed = kTenantExists;
      return platform::make_error(kTenantExists);
    }

    tenant.Tenantid = 0;
    if (tenant.Status.empty()) {
      tenant.Status = "Active";
    }
    tenant.Approved = tenant.Approved.value_or(0);
    if (auto id = tx.insert(tenant); !id) {
      return fail("error in tenant creation", id.error());
    }
    Tenantlocations& store = tenant.Tenantlocations;
    if (!is_empty(store)) {
      // A registration always opens a store of its own; it never takes over an existing one.
      store.Locationid = 0;
      store.Tenantid = tenant.Tenantid;
      if (store.Status.empty()) {
        store.Status = "Active";
      }
      if (auto id = tx.insert(store); !id) {
        return fail("error in tenant creation", id.error());
      }
    }

    // The counter starts at 0, so the tenant's first order is number 1.
    if (auto seq =
            tx.exec("INSERT INTO ordersequences (tenantid, orderseqno) VALUES (?, 0)", tenant.Tenantid);
        !seq) {
      return fail("error in sequence", seq.error());
    }

    User owner = owner_of(tenant, owner_password);
    if (auto id = tx.insert(owner); !id) {
      return fail("error in user creation", id.error());
    }
    userid = owner.Userid;

    // The owner is also a customer: a new one, or the one that already has the number.
    Customers customer = customer_of(tenant);
    if (Status locked = hold_lock(tx, "customer:" + customer.Contactno); !locked) {
      return fail("error in customer creation", locked.error());
    }
    auto found = customers.CheckCustomer(tx, customer.Contactno);
    if (!found) {
      return fail("error in customer creation", found.error());
    }
    if (*found == 0) {
      if (auto id = customers.InsertCustomer(tx, customer); !id) {
        return fail("error in customer creation", id.error());
      }
      if (Status s = customers.InsertPrimaryAddress(tx, customer); !s) {
        return fail("error in customer location", s.error());
      }
    } else {
      customer.Customerid = *found;
      if (Status s = customers.UpdateCustomerRow(tx, customer); !s) {
        return fail("error updating customer", s.error());
      }
      Customerlocations address = CustomerRepository::AddressOf(customer);
      address.Primaryaddress = 1;
      if (auto s = tx.update_nonzero(address, "customerid=?", customer.Customerid); !s) {
        return fail("error updating customer location", s.error());
      }
    }

    if (Status s = customers.InsertTenantCustomer(tx, customer.Customerid, tenant.Tenantid, store.Locationid);
        !s) {
      return fail("error in tenant customer", s.error());
    }
    return {};
  });
  if (!stored) {
    if (failed == nullptr) {
      // The commit (or the transaction's start) failed.
      platform::log::line("CreateTenantUser commit: " + stored.error().text());
      failed = "error in tenant creation";
    }
    return platform::make_error(failed);
  }
  return userid;
}

UserInfo TenantRepository::GetOwner(int64_t userid) {
  auto owner = db.one<UserInfo>(kOwnerSql, userid);
  return owner ? *owner : UserInfo{};
}

Result<Tenantinfo> TenantRepository::GetTenantByID(int64_t tenantid, int64_t locationid, int64_t userid) {
  if (locationid == 0 && userid > 0) {
    auto assigned = db.value<int64_t>("SELECT locationid FROM app_users WHERE userid = ?", userid);
    if (!assigned) {
      return assigned.error();
    }
    if (*assigned > 0) {
      locationid = *assigned;
    }
  }
  Query q;
  q.add(kTenantInfoSql, tenantid);
  q.add_if(" AND f.locationid = ?", locationid);
  // Without a store filter the tenant's first store is reported.
  q.add(" ORDER BY f.locationid LIMIT 1");
  auto info = db.one<Tenantinfo>(q);
  if (info) {
    info->Status = platform::lower_text(info->Status);
  }
  return info;
}

Result<std::optional<std::vector<Tenantinfo>>> TenantRepository::GetAllTenants(
    int64_t pageno, int64_t pagesize, int64_t applocationid, const std::string& status,
    const std::string& tenanttype, const std::string& keyword) {
  Query q("SELECT * FROM tenants a WHERE 1 = 1");
  std::string wanted = platform::lower_text(status);
  if (wanted == "active") {
    q.add(" AND a.approved = 1 AND a.status = 'Active'");
  } else if (wanted == "pending") {
    q.add(" AND a.approved = 0");
  } else if (wanted == "inactive") {
    q.add(" AND a.approved = 1 AND a.status = 'InActive'");
  }
  q.add_if(" AND a.applocationid = ?", applocationid);
  q.add_if(" AND a.tenanttype = ?", tenanttype);
  q.add_keyword(" AND (LOWER(a.tenantname) LIKE ? OR LOWER(a.primarycontact) LIKE ?)",
                platform::lower_text(keyword));
  q.add(" ORDER BY a.tenantid DESC");
  q.add_page(pagesize, platform::page_offset(pageno, pagesize));
  return db.raw<Tenantinfo>(q);
}

Result<std::optional<std::vector<Tenantinfo>>> TenantRepository::SearchTenant(const std::string& status,
                                                                              const std::string& keyword) {
  std::string wanted = platform::lower_text(status);
  std::string pattern = platform::lower_text(keyword) + "%";
  Query q(kSearchSql);
  if (wanted == "pending") {
    q.add("WHERE a.approved = 0 ");
  } else {
    q.add("WHERE a.approved = 1 ");
    q.add("AND LOWER(a.status) = ? ", wanted);
  }
  q.add("AND LOWER(a.tenantname) LIKE ?", pattern);
  return db.raw<Tenantinfo>(q);
}

Result<std::optional<std::vector<TenantSearch>>> TenantRepository::GetTenantByKeyword(
    const std::string& keyword) {
  Query q;
  q.add_each(kKeywordSql, "%" + platform::lower_text(keyword) + "%");
  return db.raw<TenantSearch>(q);
}

}  // namespace app
