/*
 * Keeps customers together with their addresses and tenant links, and reads them back for sign-in,
 * search, listings and request pages. The write helpers run on the executor they are given and
 * open no transaction themselves, so registration can combine them as one unit. Registration and
 * adding an address follow the same path: take the lock, look for an existing row, then insert.
 * The listings grow a statement piece by piece, adding each condition together with its values,
 * because placeholders are filled by position.
 */
#include "repositories/customer_repository.hpp"

#include "platform/json/text.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Result;
using platform::Status;
using platform::db::Executor;
using platform::db::Query;
using platform::db::Tx;

// The customer with its primary address, its oldest tenant link and its service area.
constexpr const char* kCustomerInfoSql =
    "SELECT a.customerid, a.firstname, a.lastname, a.contactno, a.email, a.profileimage, a.dialcode, "
    "a.deviceid, a.devicetype, a.authmode, a.configid, a.customertoken, a.intro, a.gender, a.dob, "
    "b.locationid AS deliverylocationid, b.address, b.suburb, b.city, b.state, b.landmark, b.doorno, "
    "b.postcode, b.latitude, b.longitude, a.applocationid, c.locationid AS tenantlocationid, c.tenantid, "
    "a.status, d.qrmode, d.latitude AS selectedlatitude, d.longitude AS selectedlongitude, d.radius, "
    "d.applocationid, e.allocationid "
    "FROM customers a "
    "INNER JOIN customerlocations b ON a.customerid=b.customerid AND b.primaryaddress=1 "
    "INNER JOIN tenantcustomers c ON a.customerid=c.customerid "
    "LEFT JOIN app_location d ON a.applocationid=d.applocationid "
    "LEFT JOIN tenants e ON e.tenantid=c.tenantid ";

// Sign-in reads the oldest tenant link (normally the registration's).
constexpr const char* kLoginSql =
    "SELECT a.customerid, a.authmode, a.configid, a.deviceid, a.devicetype, a.customertoken, a.firstname, "
    "a.lastname, a.contactno, a.profileimage, a.address, a.suburb, a.city, a.state, a.landmark, a.doorno, "
    "a.postcode, a.latitude, a.longitude, a.applocationid, a.status, a.dialcode, a.intro, b.tenantid, "
    "b.locationid, c.qrmode "
    "FROM customers a INNER JOIN tenantcustomers b ON a.customerid = b.customerid "
    "LEFT JOIN app_location c ON a.applocationid = c.applocationid "
    "WHERE a.configid = 2 AND a.contactno = ? ORDER BY b.tenantcustomerid LIMIT 1";

// Joins one row per tenant link, so a search without a tenant lists a customer linked to two
// tenants twice. The text ends before any WHERE; the caller's condition brings its own leading
// space.
constexpr const char* kSearchSql =
    "SELECT a.customerid, a.firstname, a.lastname, a.contactno, a.email, a.address, a.suburb, a.city, "
    "a.state, a.landmark, a.doorno, a.postcode, a.latitude, a.longitude, a.applocationid, "
    "c.locationid as tenantlocationid, a.status "
    "FROM customers a INNER JOIN tenantcustomers c ON a.customerid=c.customerid";

// The customers of one store: one row per address of the customer.
constexpr const char* kStoreCustomersSql =
    "SELECT a.customerid, a.firstname, a.lastname, a.contactno, a.email, b.locationid as deliverylocationid, "
    "b.address, b.suburb, b.city, b.state, b.landmark, b.doorno, b.postcode, b.latitude, b.longitude, "
    "a.applocationid, c.locationid as tenantlocationid, a.status "
    "FROM customers a LEFT JOIN customerlocations b ON a.customerid=b.customerid "
    "INNER JOIN tenantcustomers c ON a.customerid=c.customerid WHERE c.locationid = ? AND c.tenantid = ?";

// The customers of a tenant with the address stored on the customer row.
constexpr const char* kTenantCustomersSql =
    "SELECT a.customerid, a.firstname, a.lastname, a.contactno, a.email, a.address, a.suburb, a.city, "
    "a.state, a.landmark, a.doorno, a.postcode, a.latitude, a.longitude, a.applocationid, "
    "c.locationid as tenantlocationid, a.status "
    "FROM customers a INNER JOIN tenantcustomers c ON a.customerid=c.customerid WHERE c.tenantid = ?";

// The LEFT JOIN supplies only applocationid from the customer row. An address whose customer row
// is missing is still listed, with that column NULL.
constexpr const char* kAddressesSql =
    "SELECT a.locationid, a.customerid, b.applocationid, a.address, a.suburb, a.city, a.state, a.landmark, "
    "a.doorno, a.postcode, a.latitude, a.longitude, a.defaultaddress, a.primaryaddress, a.status "
    "FROM customerlocations a LEFT JOIN customers b ON a.customerid = b.customerid "
    "WHERE a.customerid = ? ORDER BY a.locationid";

}  // namespace

// The hash turns the text key into the 64-bit number the lock function takes. Two different keys
// that happen to hash alike merely wait for each other. Call it inside a transaction: run on its
// own, the lock would end with its own statement and guard nothing.
platform::Status hold_lock(Executor& tx, const std::string& key) {
  return Status::of(tx.query("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))", key));
}

// ---- customer writes shared with tenant registration ----

Result<int64_t> CustomerRepository::CheckCustomer(Executor& tx, const std::string& contactno) {
  // Without this test an empty number would match a customer stored with a blank contact number,
  // and a registration would be linked to that customer.
  if (contactno.empty()) {
    return int64_t{0};
  }
  // The number is looked up across all configurations; configid plays no part here.
  return tx.value<int64_t>("SELECT a.customerid FROM customers a WHERE a.contactno = ? LIMIT 1", contactno);
}

// Gives back the customer id itself, not the id of the link row, so callers need only test the
// result against 0.
Result<int64_t> CustomerRepository::CheckTenantCustomer(Executor& tx, int64_t customerid, int64_t tenantid) {
  return tx.value<int64_t>(
      "SELECT a.customerid FROM tenantcustomers a WHERE a.customerid = ? AND a.tenantid = ? LIMIT 1",
      customerid, tenantid);
}

Result<int64_t> CustomerRepository::InsertCustomer(Executor& tx, Customers& customer) {
  return tx.insert(customer);
}

// The customer id is copied out of the record, so the customer must be inserted, or its id set,
// before this runs.
Status CustomerRepository::InsertPrimaryAddress(Executor& tx, const Customers& customer) {
  Customerlocations address = AddressOf(customer);
  address.Primaryaddress = 1;
  return Status::of(tx.insert(address));
}

Status CustomerRepository::InsertTenantCustomer(Executor& tx, int64_t customerid, int64_t tenantid,
                                                int64_t locationid) {
  Tenantcustomers link;
  link.Customerid = customerid;
  link.Tenantid = tenantid;
  link.Locationid = locationid;
  return Status::of(tx.insert(link));
}

// Empty and zero fields are skipped, so a stored value can be replaced this way but not cleared.
Status CustomerRepository::UpdateCustomerRow(Executor& tx, const Customers& customer) {
  return Status::of(tx.update_nonzero(customer, "customerid=?", customer.Customerid));
}

// The condition names only the customer, so a Primaryaddress of 1 in the argument would mark all
// the saved addresses as primary. UpdateCustomer narrows its own update to the primary one.
Status CustomerRepository::UpdateAddresses(Executor& tx, const Customerlocations& address) {
  return Status::of(tx.update_nonzero(address, "customerid=?", address.Customerid));
}

// Leaving the primary flag at zero lets the result serve two uses: InsertPrimaryAddress sets the
// flag before inserting, while the non-zero update in UpdateCustomer leaves the stored flag alone.
Customerlocations CustomerRepository::AddressOf(const Customers& customer) {
  Customerlocations a;
  a.Customerid = customer.Customerid;
  a.Address = customer.Address;
  a.Suburb = customer.Suburb;
  a.City = customer.City;
  a.State = customer.State;
  a.Landmark = customer.Landmark;
  a.Doorno = customer.Doorno;
  a.Postcode = customer.Postcode;
  a.Latitude = customer.Latitude;
  a.Longitude = customer.Longitude;
  return a;
}

// ---- accounts and sign-in ----

Result<int64_t> CustomerRepository::CreateCustomer(Customers& customer) {
  Status stored = db.transaction([&](Tx& tx) -> Status {
    // The key holds the contact number without the tenant, so registrations of one number for two
    // tenants also queue. Otherwise both could find no customer and insert the same person twice.
    if (Status locked = hold_lock(tx, "customer:" + customer.Contactno); !locked) {
      return locked;
    }
    auto found = CheckCustomer(tx, customer.Contactno);
    if (!found) {
      return found.error();
    }
    if (*found != 0) {
      // A known customer only gains the link; its stored details stay as they are.
      customer.Customerid = *found;
      auto linked = CheckTenantCustomer(tx, *found, customer.Tenantid);
      if (!linked) {
        return linked.error();
      }
      if (*linked != 0) {
        // The conflict kind matters: the test after the transaction uses it to tell this expected
        // answer from a real failure.
        return platform::conflict(kCustomerAlreadyAvailable);
      }
      // The link is made with store location 0, as a registration names a tenant but no store.
      return InsertTenantCustomer(tx, *found, customer.Tenantid, 0);
    }
    // Drops an id the caller may have sent, so the insert does not start from a foreign one.
    customer.Customerid = 0;
    // The insert writes the new id into `customer`, and the address and the link below both read
    // it from there. Moving either of them above this step would store them for customer 0.
    if (auto id = InsertCustomer(tx, customer); !id) {
      return id.error();
    }
    if (Status s = InsertPrimaryAddress(tx, customer); !s) {
      return s;
    }
    return InsertTenantCustomer(tx, customer.Customerid, customer.Tenantid, 0);
  });
  if (!stored) {
    // A customer who is already linked is a normal outcome and stays out of the log; other errors
    // are written to it before being returned.
    if (!stored.error().is(platform::ErrorKind::conflict)) {
      platform::log::console("CreateCustomer error: " + stored.error().text());
    }
    return stored.error();
  }
  // Both branches have left the id in the record by now: the one found or the one just inserted.
  return customer.Customerid;
}

Result<Customers> CustomerRepository::GetCustomerByContactNo(const std::string& contactno) {
  if (contactno.empty()) {
    return Customers{};
  }
  return db.one<Customers>(kLoginSql, contactno);
}

Result<CustomerInfo> CustomerRepository::GetCustomer(int64_t customerid, const std::string& contactno) {
  Query q(kCustomerInfoSql);
  // A non-zero id wins and the contact number is then ignored. The inner joins of the statement
  // mean that a customer without a primary address or without a tenant link yields a zero record.
  if (customerid != 0) {
    q.add("WHERE a.customerid = ?", customerid);
  } else if (!contactno.empty()) {
    q.add("WHERE a.contactno = ?", contactno);
  } else {
    return CustomerInfo{};  // an empty contact number names nobody
  }
  // A customer with several links or primary addresses produces several joined rows. The first
  // sort column picks the oldest link and the second settles ties between addresses, so the same
  // row comes back each time.
  q.add(" ORDER BY c.tenantcustomerid, b.locationid LIMIT 1");
  return db.one<CustomerInfo>(q);
}

Status CustomerRepository::UpdateCustomer(const Customers& customer) {
  Status updated = db.transaction([&](Tx& tx) -> Status {
    if (Status s = UpdateCustomerRow(tx, customer); !s) {
      return s;
    }
    // The address is stored twice, on the customer row and on its primary location, and sharing
    // the transaction keeps the two copies in step. The flag value 1 is bound only in the
    // condition.
    return Status::of(
        tx.update_nonzero(AddressOf(customer), "customerid=? and primaryaddress=?", customer.Customerid, 1));
  });
  if (!updated) {
    platform::log::console("Commit failed:" + updated.error().text());
  }
  return updated;
}

Result<std::vector<CustomerInfo>> CustomerRepository::SearchCustomer(const std::string& keyword,
                                                                     int64_t tenantid) {
  // Matches from the start of the text: "An" becomes "an%", which finds "Anna" but not "Joanna".
  // An empty keyword becomes "%" and filters by no particular text.
  std::string pattern = platform::lower_text(keyword) + "%";
  Query q(kSearchSql);
  if (tenantid != 0) {
    q.add(" WHERE c.tenantid = ?", tenantid);
    // The parentheses hold the two name tests together. AND binds tighter than OR, so without them
    // a contact number match would bring in customers of other tenants.
    q.add_each(" AND (LOWER(a.firstname) LIKE ? OR LOWER(a.contactno) LIKE ?)", pattern);
  } else {
    q.add_each(" WHERE (LOWER(a.firstname) LIKE ? OR LOWER(a.contactno) LIKE ?)", pattern);
  }
  return db.list<CustomerInfo>(q);
}

Result<platform::db::Listing<CustomerInfo>> CustomerRepository::GetTenantCustomers(
    int64_t tenantid, int64_t locationid, int64_t pageno, int64_t pagesize, const std::string& keyword) {
  Query q;
  if (locationid != 0) {
    // The values follow the placeholders of the statement, location before tenant, which is the
    // reverse of this method's parameters. Swapping them would still compile, as both are int64_t.
    q.add(kStoreCustomersSql, locationid, tenantid);
    q.add_keyword(" AND (a.firstname LIKE ? OR a.contactno LIKE ? OR b.suburb LIKE ?)", keyword);
  } else {
    q.add(kTenantCustomersSql, tenantid);
    // The columns are lowered, so the keyword must be lowered too; a keyword with a capital letter
    // could not match otherwise.
    q.add_keyword(" AND (LOWER(a.firstname) LIKE ? OR LOWER(a.contactno) LIKE ? OR LOWER(a.suburb) LIKE ?)",
                  platform::lower_text(keyword));
  }
  // Paging by offset depends on a sort order: without it the database could return the rows in a
  // different order for each page.
  q.add(" ORDER BY a.customerid DESC");
  q.add_page(pagesize, platform::page_offset(pageno, pagesize));
  platform::log::trace(q.sql());
  return db.listing<CustomerInfo>(q, pagesize);
}

// ---- addresses and requests ----

Result<std::optional<std::vector<Customerlocations>>> CustomerRepository::GetCustomerLocations(
    int64_t customerid) {
  return db.raw<Customerlocations>(kAddressesSql, customerid);
}

Result<int64_t> CustomerRepository::CreateCustomerLocation(Customerlocations& location) {
  // Lives outside the lambda because the lambda can return only a status. A duplicate is reported
  // through it as -1 while the transaction itself succeeds with nothing written.
  int64_t outcome = 0;
  Status stored = db.transaction([&](Tx& tx) -> Status {
    // The key is the customer, so two additions for one customer take turns while those of
    // different customers normally run side by side.
    if (Status locked = hold_lock(tx, "addr:" + std::to_string(location.Customerid)); !locked) {
      return locked;
    }
    // An address counts as the same only when all eight columns are equal to the letter: "12 High
    // St" and "12 high st" are two addresses. Position is not compared, so new coordinates alone
    // do not make a new address. The values must keep the order of the placeholders, with postcode
    // ahead of landmark.
    auto same = tx.count("customerlocations",
                         "customerid = ? AND address = ? AND suburb = ? AND city = ? AND state = ? AND "
                         "postcode = ? AND landmark = ? AND doorno = ?",
                         location.Customerid, location.Address, location.Suburb, location.City,
                         location.State, location.Postcode, location.Landmark, location.Doorno);
    if (!same) {
      return same.error();
    }
    if (*same > 0) {
      outcome = -1;
      return {};
    }
    if (auto id = tx.insert(location); !id) {
      return id.error();
    }
    // The result is the owner's id, not that of the new address row.
    outcome = location.Customerid;
    return {};
  });
  if (!stored) {
    return stored.error();
  }
  return outcome;
}

Result<CustomerRequest> CustomerRepository::CreateCustomerRequest(CustomerRequest request) {
  // The request was taken by value, so the id assigned by the insert lands in the local copy, and
  // the caller gets it only through the returned record.
  if (auto id = db.insert(request); !id) {
    return id.error();
  }
  return request;
}

Result<CustomerRepository::RequestPage> CustomerRepository::GetCustomerRequests(int64_t customerid,
                                                                                int64_t pageno,
                                                                                int64_t pagesize) {
  // Kept as a piece of its own so that the count and the page apply the same condition with the
  // same bound value; otherwise the total could describe other rows than those listed.
  Query filter;
  filter.add_if(" WHERE customerid = ?", customerid);

  RequestPage page;
  Query count("SELECT COUNT(*) FROM customerrequest");
  // A failed count does not fail the call: the total stays 0 and the page is still read. Only a
  // failure of the row statement below is returned.
  if (auto total = db.value<int64_t>(count.add(filter))) {
    page.total = *total;
  }
  Query rows("SELECT * FROM customerrequest");
  rows.add(filter).add(" ORDER BY created desc").add_page(pagesize, platform::page_offset(pageno, pagesize));
  auto requests = db.listing<CustomerRequest>(rows, pagesize);
  if (!requests) {
    return requests.error();
  }
  page.requests = std::move(*requests);
  return page;
}

}  // namespace app
