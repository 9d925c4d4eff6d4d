#pragma once
// Records of a tenant's stores, staff, delivery pricing and slots, and of the links between a
// customer and a store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/tenant.hpp"
#include "models/user.hpp"
#include "platform/json/record.hpp"

namespace app {

// The account a store created from the console receives: a row of app_users like any other
// account.
using Tenantuser = User;

// A user working at one of a tenant's stores, as the staff list shows it ("password": "" and
// "pin": 0 always).
struct StaffInfo {
  int64_t Userid = 0;
  std::string Authname;
  int64_t Configid = 0;
  int64_t Authmode = 0;
  int64_t Roleid = 0;
  std::string Firstname;
  std::string Lastname;
  std::string Fullname;
  std::string Password;
  std::string Email;
  std::string Contactno;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Postcode;
  std::string Userfcmtoken;
  int64_t Pin = 0;
  int64_t Applocationid = 0;
  int64_t Partnerid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  std::string Locationname;

  PLATFORM_RECORD(StaffInfo, "", FIELD(Userid), FIELD(Authname, "authname", 0, kNotRead),
                  FIELD(Configid, "configid", 0, kNotRead), FIELD(Authmode, "authmode", 0, kNotRead),
                  FIELD(Roleid), FIELD(Firstname), FIELD(Lastname), FIELD(Fullname),
                  FIELD(Password, "password", 0, kNotRead), FIELD(Email), FIELD(Contactno), FIELD(Address),
                  FIELD(Suburb), FIELD(City), FIELD(State), FIELD(Postcode), FIELD(Userfcmtoken),
                  FIELD(Pin, "pin", 0, kNotRead), FIELD(Applocationid), FIELD(Partnerid), FIELD(Tenantid),
                  FIELD(Locationid), FIELD(Locationname))
};

// A delivery pricing row of tenantpricing (maintained outside the service).
struct Tenantpricing {
  int64_t Tenantpricingid = 0;
  int64_t Pricingid = 0;
  int64_t Tenantid = 0;
  int64_t Applocationid = 0;
  int64_t Pricingtypeid = 0;
  std::string Slab;
  int64_t Configid = 0;
  std::string Pricingdate;
  float Baseprice = 0;
  float Priceperkm = 0;
  int64_t Minkm = 0;
  int64_t Maxkm = 0;
  int64_t Orders = 0;
  float Othercharges = 0;

  PLATFORM_RECORD(Tenantpricing, "tenantpricing", FIELD(Tenantpricingid, platform::key), FIELD(Pricingid),
                  FIELD(Tenantid), FIELD(Applocationid), FIELD(Pricingtypeid), FIELD(Slab), FIELD(Configid),
                  FIELD(Pricingdate), FIELD(Baseprice), FIELD(Priceperkm), FIELD(Minkm), FIELD(Maxkm),
                  FIELD(Orders), FIELD(Othercharges))
};

// The delivery time slots offered to customers.
struct Tenantslot {
  std::string Slot1;
  std::string Slot2;
  std::string Slot3;

  PLATFORM_RECORD(Tenantslot, "tenantslot", FIELD(Slot1), FIELD(Slot2), FIELD(Slot3))
};

// Body of a customer-to-store link request.
struct CreateTenantCustomerRequest {
  int64_t ModuleID = 0;
  int64_t TenantID = 0;
  int64_t LocationID = 0;
  int64_t CustomerID = 0;
  int64_t CustomerLocationID = 0;
  int64_t Status = 0;

  PLATFORM_RECORD(CreateTenantCustomerRequest, "", FIELD(ModuleID), FIELD(TenantID), FIELD(LocationID),
                  FIELD(CustomerID), FIELD(CustomerLocationID), FIELD(Status))
};

// A customer-to-store link as the link creation writes and answers it.
struct Tenantcustomer {
  int64_t TenantCustomerID = 0;
  int64_t ModuleID = 0;
  int64_t TenantID = 0;
  int64_t LocationID = 0;
  int64_t CustomerID = 0;
  int64_t CustomerLocationID = 0;
  int64_t Status = 0;
  std::string Created;
  std::string Updated;

  PLATFORM_RECORD(Tenantcustomer, "tenantcustomers", FIELD(TenantCustomerID, platform::key), FIELD(ModuleID),
                  FIELD(TenantID), FIELD(LocationID), FIELD(CustomerID), FIELD(CustomerLocationID),
                  FIELD(Status), FIELD(Created), FIELD(Updated))
};

// A sub-category as the customer's shop list embeds it. Times the row lacks read as the zero
// time.
struct ProductSubcategory {
  int64_t Subcatid = 0;
  int64_t Categoryid = 0;
  int64_t Tenantid = 0;
  std::string Subcatname;
  std::string Status;
  int64_t Sortorder = 0;
  int64_t Createdby = 0;
  std::string Created = platform::kZeroTime;
  std::string Updated = platform::kZeroTime;
  std::string Image;

  PLATFORM_RECORD(ProductSubcategory, "productsubcategories", FIELD(Subcatid), FIELD(Categoryid),
                  FIELD(Tenantid), FIELD(Subcatname), FIELD(Status), FIELD(Sortorder), FIELD(Createdby),
                  FIELD(Created), FIELD(Updated), FIELD(Image))
};

// A tenant's store linked to a customer, with the number of orders the customer placed with
// the tenant: a row of the customer's shop list, and the tenant heading its full product listing.
struct TenantInfo {
  int64_t Tenantid = 0;
  std::string Tenantname;
  std::string Userfcmtoken;
  std::string Address;
  std::string Licenseno;
  std::string Primaryemail;
  std::string Primarycontact;
  int64_t Pickuplocationid = 0;
  int64_t Applocationid = 0;
  std::string Suburb;
  std::string City;
  std::string Latitude;
  std::string Longitude;
  std::string Postcode;
  std::string Tenantimage;
  int64_t Locationid = 0;
  std::string Locationname;
  int64_t Subcategoryid = 0;
  int64_t Categoryid = 0;
  std::string Registrationno;
  int64_t Orderscount = 0;
  // Filled by the shop list ([] when there are none); the full product listing leaves it null.
  std::optional<std::vector<app::ProductSubcategory>> ProductSubcategory;

  PLATFORM_RECORD(TenantInfo, "", FIELD(Tenantid), FIELD(Tenantname), FIELD(Userfcmtoken), FIELD(Address),
                  FIELD(Licenseno), FIELD(Primaryemail), FIELD(Primarycontact), FIELD(Pickuplocationid),
                  FIELD(Applocationid), FIELD(Suburb), FIELD(City), FIELD(Latitude), FIELD(Longitude),
                  FIELD(Postcode), FIELD(Tenantimage), FIELD(Locationid), FIELD(Locationname),
                  FIELD(Subcategoryid), FIELD(Categoryid), FIELD(Registrationno), FIELD(Orderscount),
                  FIELD(ProductSubcategory))
};

}  // namespace app
