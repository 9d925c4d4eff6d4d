#pragma once
#include <cstdint>
#include <string>

#include "platform/json/record.hpp"

namespace app {

// Column name of a field that no query fills: it keeps its zero value whatever a statement
// selects. Password and PIN fields of answers use it, so no answer can carry them.
inline constexpr const char* kNotRead = "-";

// An account row of app_users as clients send it: the body of every sign-in and of user
// creation and update.
struct User {
  int64_t Userid = 0;
  std::string Authname;
  std::string Firstname;
  std::string Lastname;
  std::string Password;
  std::string Email;
  std::string Dialcode;
  std::string Contactno;
  int64_t Configid = 0;
  int64_t Authmode = 0;
  int64_t Roleid = 0;
  int64_t Pin = 0;
  std::string Deviceid;
  std::string Devicetype;
  std::string Userfcmtoken;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Postcode;
  int64_t Partnerid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Applocationid = 0;
  std::string Status;
  int64_t Shiftid = 0;

  PLATFORM_RECORD(User, "app_users", FIELD(Userid, platform::key), FIELD(Authname), FIELD(Firstname),
                  FIELD(Lastname), FIELD(Password), FIELD(Email), FIELD(Dialcode), FIELD(Contactno),
                  FIELD(Configid), FIELD(Authmode), FIELD(Roleid), FIELD(Pin), FIELD(Deviceid),
                  FIELD(Devicetype), FIELD(Userfcmtoken), FIELD(Address), FIELD(Suburb), FIELD(City),
                  FIELD(State), FIELD(Postcode), FIELD(Partnerid), FIELD(Tenantid), FIELD(Locationid),
                  FIELD(Applocationid), FIELD(Status), FIELD(Shiftid))
};

// What a sign-in answers for an account that has no password yet (with code 409): the app asks
// for one. Described for the API description; the sign-in writes it itself.
struct PasswordSetup {
  bool Setup = true;
  int64_t Userid = 0;

  PLATFORM_RECORD(PasswordSetup, "", FIELD(Setup), FIELD(Userid))
};

// A user as the mobile sign-in and the user administration answer it ("password": "" and
// "pin": 0 always).
struct UserInfo {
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
  int64_t Shiftid = 0;
  std::string Shiftname;
  int64_t Pin = 0;
  int64_t Partnerid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Applocationid = 0;
  std::string Applocation;
  std::string Applatitude;
  std::string Applongitude;
  int64_t Appradius = 0;
  std::string Status;

  PLATFORM_RECORD(UserInfo, "", FIELD(Userid), FIELD(Authname), FIELD(Configid), FIELD(Authmode),
                  FIELD(Roleid), FIELD(Firstname), FIELD(Lastname), FIELD(Fullname),
                  FIELD(Password, "password", 0, kNotRead), FIELD(Email), FIELD(Contactno), FIELD(Address),
                  FIELD(Suburb), FIELD(City), FIELD(State), FIELD(Postcode), FIELD(Userfcmtoken),
                  FIELD(Shiftid), FIELD(Shiftname), FIELD(Pin, "pin", 0, kNotRead),
                  FIELD(Partnerid, "partnerid", 0, kNotRead), FIELD(Tenantid), FIELD(Locationid),
                  FIELD(Applocationid), FIELD(Applocation), FIELD(Applatitude), FIELD(Applongitude),
                  FIELD(Appradius), FIELD(Status))
};

// A user with the tenant and store they work for, as the web sign-ins answer it.
struct TenantUserInfo {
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
  int64_t Partnerid = 0;
  int64_t Locationid = 0;
  int64_t Applocationid = 0;
  int64_t Tenantid = 0;
  std::string Tenantname;
  std::string Tenantaddress;
  std::string Tenantcity;
  std::string Tenantpostcode;
  std::string Tenantlat;
  std::string Tenantlong;
  std::string Locationname;
  std::string Applocation;
  std::string Applatitude;
  std::string Applongitude;
  int64_t Appradius = 0;
  int64_t Moduleid = 0;
  int64_t Categoryid = 0;
  std::string Categoryname;
  int64_t Subcategoryid = 0;

  PLATFORM_RECORD(TenantUserInfo, "", FIELD(Userid), FIELD(Authname), FIELD(Configid), FIELD(Authmode),
                  FIELD(Roleid), FIELD(Firstname), FIELD(Lastname), FIELD(Fullname),
                  FIELD(Password, "password", 0, kNotRead), FIELD(Email), FIELD(Contactno),
                  FIELD(Address, "address", 0, kNotRead), FIELD(Suburb, "suburb", 0, kNotRead),
                  FIELD(City, "city", 0, kNotRead), FIELD(State, "state", 0, kNotRead),
                  FIELD(Postcode, "postcode", 0, kNotRead), FIELD(Userfcmtoken),
                  FIELD(Pin, "pin", 0, kNotRead), FIELD(Partnerid), FIELD(Locationid), FIELD(Applocationid),
                  FIELD(Tenantid), FIELD(Tenantname), FIELD(Tenantaddress), FIELD(Tenantcity),
                  FIELD(Tenantpostcode), FIELD(Tenantlat), FIELD(Tenantlong), FIELD(Locationname),
                  FIELD(Applocation), FIELD(Applatitude), FIELD(Applongitude), FIELD(Appradius),
                  FIELD(Moduleid), FIELD(Categoryid), FIELD(Categoryname), FIELD(Subcategoryid))
};

// What a sign-in look-up reads of an account. Never written to JSON.
struct UserLogin {
  int64_t Userid = 0;
  std::string Password;
  std::string Status;
  int64_t Roleid = 0;

  PLATFORM_RECORD(UserLogin, "app_users", FIELD(Userid, platform::never), FIELD(Password, platform::never),
                  FIELD(Status, platform::never), FIELD(Roleid, platform::never))
};

}  // namespace app
