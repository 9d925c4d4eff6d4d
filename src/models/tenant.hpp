/*
 * Records for tenants and their stores, split by direction. Tenants is the write side, mapped to
 * the tenants table and carrying the first store as a nested Tenantlocations, which has a table of
 * its own. Tenantinfo is the read side: a flat shape without a table that puts tenant, store and
 * allocation fields side by side. TenantSearch is a small result shape for the keyword search.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "models/user.hpp"
#include "platform/json/record.hpp"

namespace app {

// A store location of a tenant, a row of tenantlocations. `Roleid` is never read or stored.
struct Tenantlocations {
  int64_t Locationid = 0;
  int64_t Tenantid = 0;
  int64_t Applocationid = 0;
  int64_t Moduleid = 0;
  int64_t Roleid = 0;
  std::string Locationname;
  std::string Email;
  std::string Contactno;
  std::string Latitude;
  std::string Longitude;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Postcode;
  std::string Opentime;
  std::string Closetime;
  int64_t Partnerid = 0;
  int64_t Deliveryradius = 0;
  int64_t Deliverymins = 0;
  int64_t Cancelsecs = 0;
  std::string Status;

  // For Roleid, readonly keeps the value out of writes and kNotRead, in the column's place, keeps
  // it out of reads. A store loaded from the table therefore has Roleid 0, whatever an earlier
  // request body contained.
  PLATFORM_RECORD(Tenantlocations, "tenantlocations", FIELD(Locationid, platform::key), FIELD(Tenantid),
                  FIELD(Applocationid), FIELD(Moduleid),
                  FIELD(Roleid, "roleid", platform::readonly, kNotRead), FIELD(Locationname), FIELD(Email),
                  FIELD(Contactno), FIELD(Latitude), FIELD(Longitude), FIELD(Address), FIELD(Suburb),
                  FIELD(City), FIELD(State), FIELD(Postcode), FIELD(Opentime), FIELD(Closetime),
                  FIELD(Partnerid), FIELD(Deliveryradius), FIELD(Deliverymins), FIELD(Cancelsecs),
                  FIELD(Status))
};

// A tenant as written to tenants: the body of a registration, with its first store nested.
struct Tenants {
  int64_t Tenantid = 0;
  std::string Tenantname;
  int64_t Configid = 0;
  int64_t Partnerid = 0;
  int64_t Moduleid = 0;
  std::string Tenanttype;
  std::string Registrationno;
  std::string Tenanttoken;
  std::string Companyname;
  std::string Devicetype;
  std::string Deviceid;
  std::string Firstname;
  std::string Primaryemail;
  std::string Primarycontact;
  int64_t Categoryid = 0;
  int64_t Subcategoryid = 0;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Postcode;
  std::string Latitude;
  std::string Longitude;
  std::string Tenantimage;
  std::string Tenantinfo;
  int64_t Paymode1 = 0;
  int64_t Paymode2 = 0;
  int64_t Promotion = 0;
  int64_t Minorder = 0;
  int64_t Applocationid = 0;
  // Optional so that a body without a value stays distinct from an explicit 0. Tenantinfo holds it
  // as a plain integer and cannot express that difference.
  std::optional<int64_t> Approved;
  std::string Status;
  int64_t Partneruserid = 0;
  // The store refers to its tenant through its own Tenantid, so the tenant must have its id before
  // the store can be written. The app:: prefix is required because the member is named like its
  // type.
  app::Tenantlocations Tenantlocations;

  PLATFORM_RECORD(Tenants, "tenants", FIELD(Tenantid, platform::key), FIELD(Tenantname), FIELD(Configid),
                  FIELD(Partnerid), FIELD(Moduleid), FIELD(Tenanttype), FIELD(Registrationno),
                  FIELD(Tenanttoken), FIELD(Companyname), FIELD(Devicetype), FIELD(Deviceid),
                  FIELD(Firstname), FIELD(Primaryemail), FIELD(Primarycontact), FIELD(Categoryid),
                  FIELD(Subcategoryid), FIELD(Address), FIELD(Suburb), FIELD(City), FIELD(State),
                  FIELD(Postcode), FIELD(Latitude), FIELD(Longitude), FIELD(Tenantimage), FIELD(Tenantinfo),
                  FIELD(Paymode1), FIELD(Paymode2), FIELD(Promotion), FIELD(Minorder), FIELD(Applocationid),
                  FIELD(Approved), FIELD(Status), FIELD(Partneruserid), FIELD(Tenantlocations))
};

// A tenant as the tenant information, list and search read it. (The record has a field of its
// own name, so its description names the type with its namespace.)
struct Tenantinfo {
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  std::string Tenantname;
  std::string Locationname;
  std::string Tenanttype;
  std::string Registrationno;
  std::string Tenanttoken;
  std::string Companyname;
  std::string Primaryemail;
  std::string Primarycontact;
  // Goes by "locationcontact" both in JSON and as a column; the member's own spelling stays inside
  // C++.
  std::string Locationcatact;
  int64_t Categoryid = 0;
  int64_t Subcategoryid = 0;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Postcode;
  std::string Latitude;
  std::string Longitude;
  std::string Tenantimage;
  // A member may share the name of its class only while the class declares no constructor, so
  // adding one to this struct would stop it compiling.
  std::string Tenantinfo;
  int64_t Paymenttype = 0;
  int64_t Paymode1 = 0;
  int64_t Paymode2 = 0;
  int64_t Promotion = 0;
  int64_t Partnerid = 0;
  int64_t Minorder = 0;
  // The JSON name is "applolcationid" while the column is applocationid. Clients read the former,
  // so making the two agree would change the response.
  int64_t Applocationid = 0;
  std::string Applocation;
  int64_t Approved = 0;
  int64_t Moduleid = 0;
  std::string Subcategoryname;
  std::string Firstname;
  std::string Lastname;
  std::string Accountname;
  std::string Status;
  int64_t Allocationid = 0;
  std::string Allocationtype;
  int64_t Allocationmode = 0;

  // Without a table name this record is only a shape for reads; changes to a tenant go through
  // Tenants. No field has omitempty, so empty values are written too. Accountname keeps a capital
  // A in the JSON.
  PLATFORM_RECORD(app::Tenantinfo, "", FIELD(Tenantid), FIELD(Locationid), FIELD(Tenantname),
                  FIELD(Locationname), FIELD(Tenanttype), FIELD(Registrationno), FIELD(Tenanttoken),
                  FIELD(Companyname), FIELD(Primaryemail), FIELD(Primarycontact),
                  FIELD(Locationcatact, "locationcontact", 0, "locationcontact"), FIELD(Categoryid),
                  FIELD(Subcategoryid), FIELD(Address), FIELD(Suburb), FIELD(City), FIELD(State),
                  FIELD(Postcode), FIELD(Latitude), FIELD(Longitude), FIELD(Tenantimage), FIELD(Tenantinfo),
                  FIELD(Paymenttype), FIELD(Paymode1), FIELD(Paymode2), FIELD(Promotion), FIELD(Partnerid),
                  FIELD(Minorder), FIELD(Applocationid, "applolcationid", 0, "applocationid"),
                  FIELD(Applocation), FIELD(Approved), FIELD(Moduleid), FIELD(Subcategoryname),
                  FIELD(Firstname), FIELD(Lastname), FIELD(Accountname, "Accountname"), FIELD(Status),
                  FIELD(Allocationid), FIELD(Allocationtype), FIELD(Allocationmode))
};

// One hit of the keyword search across tenants, products and sub-categories.
struct TenantSearch {
  // A hit carries names but no ids, so a client that wants to open it needs another lookup. All
  // three names are written, even when empty.
  std::string Tenantname;
  std::string Productname;
  std::string Subcatname;

  PLATFORM_RECORD(TenantSearch, "", FIELD(Tenantname), FIELD(Productname), FIELD(Subcatname))
};

}  // namespace app
