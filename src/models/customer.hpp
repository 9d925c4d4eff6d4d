#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.hpp"

namespace app {

// A customer row of customers, and the body of customer registration and update. The fields
// marked readonly have no column: they carry request data (the tenant of a registration) and
// values the sign-in reads from other tables.
struct Customers {
  int64_t Customerid = 0;
  std::string Firstname;
  std::string Lastname;
  std::string Profileimage;
  std::string Gender;
  std::string Dob;
  std::string Dialcode;
  std::string Contactno;
  std::string Email;
  std::string Deviceid;
  std::string Devicetype;
  int64_t Authmode = 0;
  int64_t Configid = 0;
  std::string Customertoken;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Landmark;
  std::string Doorno;
  std::string Postcode;
  std::string Latitude;
  std::string Longitude;
  int64_t Applocationid = 0;
  int64_t Locationid = 0;
  std::string Defaultaddress;
  int64_t Primaryaddress = 0;
  int64_t Tenantid = 0;
  int64_t Status = 0;
  std::string Intro;
  int64_t Qrmode = 0;

  PLATFORM_RECORD(Customers, "customers", FIELD(Customerid, platform::key), FIELD(Firstname), FIELD(Lastname),
                  FIELD(Profileimage), FIELD(Gender), FIELD(Dob), FIELD(Dialcode), FIELD(Contactno),
                  FIELD(Email), FIELD(Deviceid), FIELD(Devicetype), FIELD(Authmode), FIELD(Configid),
                  FIELD(Customertoken), FIELD(Address), FIELD(Suburb), FIELD(City), FIELD(State),
                  FIELD(Landmark), FIELD(Doorno), FIELD(Postcode), FIELD(Latitude), FIELD(Longitude),
                  FIELD(Applocationid), FIELD(Locationid, platform::omitempty | platform::readonly),
                  FIELD(Defaultaddress, platform::omitempty | platform::readonly),
                  FIELD(Primaryaddress, platform::omitempty | platform::readonly),
                  FIELD(Tenantid, platform::omitempty | platform::readonly), FIELD(Status), FIELD(Intro),
                  FIELD(Qrmode, platform::omitempty | platform::readonly))
};

// A customer as the app and the console read it back: the customer, the chosen delivery
// address, the tenant link and the service-area settings.
struct CustomerInfo {
  int64_t Customerid = 0;
  std::string Firstname;
  std::string Lastname;
  std::string Profileimage;
  std::string Gender;
  std::string Dob;
  std::string Dialcode;
  std::string Contactno;
  std::string Email;
  std::string Deviceid;
  std::string Devicetype;
  int64_t Authmode = 0;
  int64_t Configid = 0;
  std::string Customertoken;
  int64_t Deliverylocationid = 0;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Landmark;
  std::string Doorno;
  std::string Postcode;
  std::string Latitude;
  std::string Longitude;
  int64_t Applocationid = 0;
  int64_t Allocationid = 0;
  int64_t Primaryaddress = 0;
  int64_t Tenantlocationid = 0;
  int64_t Tenantid = 0;
  int64_t Status = 0;
  std::string Intro;
  std::string Selectedlatitude;
  std::string Selectedlongitude;
  std::string Radius;
  int64_t Qrmode = 0;

  PLATFORM_RECORD(CustomerInfo, "", FIELD(Customerid), FIELD(Firstname), FIELD(Lastname), FIELD(Profileimage),
                  FIELD(Gender), FIELD(Dob), FIELD(Dialcode), FIELD(Contactno), FIELD(Email), FIELD(Deviceid),
                  FIELD(Devicetype), FIELD(Authmode), FIELD(Configid), FIELD(Customertoken),
                  FIELD(Deliverylocationid), FIELD(Address), FIELD(Suburb), FIELD(City), FIELD(State),
                  FIELD(Landmark), FIELD(Doorno), FIELD(Postcode), FIELD(Latitude), FIELD(Longitude),
                  FIELD(Applocationid), FIELD(Allocationid), FIELD(Primaryaddress), FIELD(Tenantlocationid),
                  FIELD(Tenantid), FIELD(Status), FIELD(Intro), FIELD(Selectedlatitude),
                  FIELD(Selectedlongitude), FIELD(Radius), FIELD(Qrmode))
};

// A link between a tenant's store and a customer. Every field is written on insert, zeros included.
struct Tenantcustomers {
  int64_t Tenantcustomerid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Customerid = 0;
  int64_t Moduleid = 0;
  int64_t Status = 0;

  PLATFORM_RECORD(Tenantcustomers, "tenantcustomers", FIELD(Tenantcustomerid, platform::key), FIELD(Tenantid),
                  FIELD(Locationid), FIELD(Customerid), FIELD(Moduleid), FIELD(Status))
};

// One address of a customer. `Applocationid` is never stored: the address list fills it from
// the customer's own service area.
struct Customerlocations {
  int64_t Locationid = 0;
  int64_t Customerid = 0;
  int64_t Applocationid = 0;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Landmark;
  std::string Doorno;
  std::string Postcode;
  std::string Latitude;
  std::string Longitude;
  int64_t Primaryaddress = 0;
  int64_t Status = 0;

  PLATFORM_RECORD(Customerlocations, "customerlocations", FIELD(Locationid, platform::key), FIELD(Customerid),
                  FIELD(Applocationid, platform::readonly), FIELD(Address), FIELD(Suburb), FIELD(City),
                  FIELD(State), FIELD(Landmark), FIELD(Doorno), FIELD(Postcode), FIELD(Latitude),
                  FIELD(Longitude), FIELD(Primaryaddress), FIELD(Status))
};

// The body of the customer sign-in.
struct CustomerLogin {
  std::string Contactno;

  PLATFORM_RECORD(CustomerLogin, "", FIELD(Contactno))
};

// The body of a request for a one-time sign-in code.
struct CodeRequest {
  std::string Contactno;
  int64_t Configid = 0;

  PLATFORM_RECORD(CodeRequest, "", FIELD(Contactno), FIELD(Configid))
};

// A one-time code on its way: how long it stays valid, and how long until another may be asked for.
struct CodeSent {
  int64_t Expiresin = 0;
  int64_t Resendin = 0;

  PLATFORM_RECORD(CodeSent, "", FIELD(Expiresin), FIELD(Resendin))
};

// The answer of the address endpoints, written as a record (keys in this order, not sorted).
struct CustomerLocationResult {
  int64_t Code = 0;
  bool Status = false;
  std::string Message;
  std::optional<std::vector<Customerlocations>> Details;

  PLATFORM_RECORD(CustomerLocationResult, "", FIELD(Code), FIELD(Status), FIELD(Message), FIELD(Details))
};

// A request raised by a customer. Times are RFC 3339 text.
struct CustomerRequest {
  int64_t Customerrequestid = 0;
  std::string Referencedate;
  std::string Referencetype;
  int64_t Customerid = 0;
  int64_t Tenantid = 0;
  int64_t Apptypeid = 0;
  int64_t Locationid = 0;
  std::string Subject;
  std::string Remarks;
  int64_t Status = 0;
  std::string Created;
  std::string Updated;

  PLATFORM_RECORD(CustomerRequest, "customerrequest", FIELD(Customerrequestid, platform::key),
                  FIELD(Referencedate), FIELD(Referencetype), FIELD(Customerid), FIELD(Tenantid),
                  FIELD(Apptypeid), FIELD(Locationid), FIELD(Subject), FIELD(Remarks), FIELD(Status),
                  FIELD(Created), FIELD(Updated))
};

}  // namespace app
