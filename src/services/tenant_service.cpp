#include "services/tenant_service.hpp"

#include <optional>

#include "lib/password.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Status;
using platform::db::Tx;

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

platform::Result<UserInfo> TenantService::CreateTenantUser(Tenants tenant) {
  // The owner starts without a password (the blank value is stored as given).
  auto owner_password = password::for_storage("");
  if (!owner_password) {
    return platform::make_error("error in user creation");
  }

  int64_t userid = 0;
  // The client learns only which step failed; the database's text goes to the log.
  std::optional<platform::Error> failed;
  auto fail = [&](const char* step, const platform::Error& e) -> Status {
    platform::log::line(std::string("CreateTenantUser ") + step + ": " + e.text());
    failed = platform::make_error(step);
    return *failed;
  };

  Status stored = db.transaction([&](Tx& tx) -> Status {
    // The duplicate test and the inserts it guards run under the contact number's lock: a second
    // registration with the number waits here and then finds the first one's tenant.
    if (Status locked = hold_lock(tx, "tenant:" + tenant.Primarycontact); !locked) {
      return fail("error in tenant creation", locked.error());
    }
    auto existing = tenants.CheckTenantByNo(tx, tenant.Primarycontact);
    if (!existing) {
      return fail("error in tenant creation", existing.error());
    }
    if (*existing != 0) {
      failed = platform::conflict(kTenantExists);
      return *failed;
    }

    tenant.Tenantid = 0;
    if (tenant.Status.empty()) {
      tenant.Status = "Active";
    }
    tenant.Approved = tenant.Approved.value_or(0);
    if (Status s = tenants.InsertTenant(tx, tenant); !s) {
      return fail("error in tenant creation", s.error());
    }
    Tenantlocations& store = tenant.Tenantlocations;
    if (!is_empty(store)) {
      // A registration always opens a store of its own; it never takes over an existing one.
      store.Locationid = 0;
      store.Tenantid = tenant.Tenantid;
      if (Status s = tenants.InsertLocation(tx, store); !s) {
        return fail("error in tenant creation", s.error());
      }
    }

    // The counter starts at 0, so the tenant's first order is number 1.
    if (auto s = orders.CreateNumbering(tx, tenant.Tenantid, 0); !s) {
      return fail("error in sequence", s.error());
    }

    User owner = owner_of(tenant, *owner_password);
    if (Status s = users.InsertUser(tx, owner); !s) {
      return fail("error in user creation", s.error());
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
      if (Status s = customers.UpdateAddresses(tx, address); !s) {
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
    if (!failed) {
      // The commit (or the transaction's start) failed.
      platform::log::line("CreateTenantUser commit: " + stored.error().text());
      return platform::make_error("error in tenant creation");
    }
    return *failed;
  }
  return tenants.GetOwner(userid);
}

}  // namespace app
