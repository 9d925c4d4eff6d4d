#pragma once
// The fleet: delivery partners, their riders (app users of configuration 6 with rider settings
// and a shift), the shifts of a service area, a console user's service areas, attendance logs
// and the fleet summary. Other systems write these tables; the service only reads them.
#include <cstdint>
#include <string>
#include <vector>

#include "models/user.hpp"
#include "platform/json/record.hpp"

namespace app {

// A delivery partner (a row of partnerinfo). Two JSON keys keep their historic spelling. A
// member shares the record's name, so the description names the type as "struct Partnerinfo".
struct Partnerinfo {
  int64_t Partnerid = 0;
  int64_t Partnertypeid = 0;
  int64_t Applocationid = 0;
  std::string Partnername;
  std::string Registrationno;
  std::string Primarycontact;
  std::string Primaryemail;
  std::string Contactno;
  int64_t Bizcategoryid = 0;
  int64_t Bizsubcategoryid = 0;
  std::string Adderss;
  std::string Suburb;
  std::string State;
  std::string City;
  std::string Postcode;
  std::string Partnerinfo;
  std::string Partnerimage;

  PLATFORM_RECORD(struct Partnerinfo, "partnerinfo", FIELD(Partnerid), FIELD(Partnertypeid),
                  FIELD(Applocationid), FIELD(Partnername), FIELD(Registrationno),
                  FIELD(Primarycontact, "primartcontact", 0, "primarycontact"), FIELD(Primaryemail),
                  FIELD(Contactno), FIELD(Bizcategoryid), FIELD(Bizsubcategoryid),
                  FIELD(Adderss, "address", 0, "address"), FIELD(Suburb), FIELD(State), FIELD(City),
                  FIELD(Postcode), FIELD(Partnerinfo), FIELD(Partnerimage))
};

// A rider with settings, shift and service area ("password": "" and "pin": 0 always).
struct RiderInfo {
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
  std::string Identificationno;
  std::string Vehiclename;
  std::string Vehicleno;
  std::string Licenseno;
  std::string Insuranceno;
  std::string Insurancedate;
  int64_t Shiftid = 0;
  std::string Starttime;
  std::string Endtime;
  float Shifthours = 0;
  float Basefare = 0;
  float Additionalcharges = 0;
  int64_t Orders = 0;
  float Fuelcharge = 0;
  std::string Logdate;
  int64_t Applocationid = 0;
  std::string Applocation;
  int64_t Logseconds = 0;
  int64_t Riderid = 0;
  std::string Status;
  int64_t Tenantid = 0;

  PLATFORM_RECORD(RiderInfo, "", FIELD(Userid), FIELD(Authname), FIELD(Configid), FIELD(Authmode),
                  FIELD(Roleid), FIELD(Firstname), FIELD(Lastname), FIELD(Fullname),
                  FIELD(Password, "password", 0, kNotRead), FIELD(Email), FIELD(Contactno), FIELD(Address),
                  FIELD(Suburb), FIELD(City), FIELD(State), FIELD(Postcode), FIELD(Userfcmtoken),
                  FIELD(Pin, "pin", 0, kNotRead), FIELD(Partnerid), FIELD(Identificationno),
                  FIELD(Vehiclename), FIELD(Vehicleno), FIELD(Licenseno),
                  FIELD(Insuranceno, "insoranceno", 0, "insuranceno"), FIELD(Insurancedate), FIELD(Shiftid),
                  FIELD(Starttime), FIELD(Endtime), FIELD(Shifthours), FIELD(Basefare),
                  FIELD(Additionalcharges), FIELD(Orders), FIELD(Fuelcharge), FIELD(Logdate),
                  FIELD(Applocationid), FIELD(Applocation), FIELD(Logseconds), FIELD(Riderid), FIELD(Status),
                  FIELD(Tenantid))
};

// A shift of a service area; the name is "start-end", computed when read.
struct Ridershifts {
  int64_t Shiftid = 0;
  std::string Shiftdate;
  std::string Starttime;
  std::string Endtime;
  float Shifthours = 0;
  float Basefare = 0;
  float Additionalkm = 0;
  float Additionalcharges = 0;
  int64_t Orders = 0;
  float Fuelcharge = 0;
  std::string Shiftname;

  PLATFORM_RECORD(Ridershifts, "ridershifts", FIELD(Shiftid, platform::key), FIELD(Shiftdate),
                  FIELD(Starttime), FIELD(Endtime), FIELD(Shifthours), FIELD(Basefare), FIELD(Additionalkm),
                  FIELD(Additionalcharges), FIELD(Orders), FIELD(Fuelcharge),
                  FIELD(Shiftname, platform::readonly))
};

// A service area assigned to a console user.
struct Locationconfigs {
  int64_t Applocationid = 0;
  int64_t Configid = 0;
  std::string Locationname;
  std::string Latitude;
  std::string Longitude;
  std::string Status;

  PLATFORM_RECORD(Locationconfigs, "", FIELD(Applocationid), FIELD(Configid), FIELD(Locationname),
                  FIELD(Latitude), FIELD(Longitude), FIELD(Status))
};

// One attendance log with its rider's name and the log's break hours.
struct RiderlogDetails {
  int64_t Logid = 0;
  std::string Logdate;
  int64_t Userid = 0;
  std::string Username;
  int64_t Partnerid = 0;
  int64_t Shiftid = 0;
  float Shifthours = 0;
  std::string Login;
  std::string Logout;
  std::string Latitude;
  std::string Longitude;
  float Workhours = 0;
  float Shorthours = 0;
  float Breakhours = 0;
  int64_t Logstatus = 0;

  PLATFORM_RECORD(RiderlogDetails, "", FIELD(Logid), FIELD(Logdate), FIELD(Userid), FIELD(Username),
                  FIELD(Partnerid), FIELD(Shiftid), FIELD(Shifthours), FIELD(Login), FIELD(Logout),
                  FIELD(Latitude), FIELD(Longitude), FIELD(Workhours), FIELD(Shorthours), FIELD(Breakhours),
                  FIELD(Logstatus))
};

struct FleetCounts {
  int64_t Totalriders = 0;
  int64_t Activeriders = 0;
  int64_t Ridersworked = 0;
  int64_t Totallogins = 0;

  PLATFORM_RECORD(FleetCounts, "", FIELD(Totalriders), FIELD(Activeriders), FIELD(Ridersworked),
                  FIELD(Totallogins))
};

// A rider's attendance over the summary's days.
struct FleetRiderSummary {
  int64_t Userid = 0;
  std::string Fullname;
  std::string Contactno;
  int64_t Partnerid = 0;
  std::string Status;
  std::string Vehicleno;
  std::string Vehiclename;
  int64_t Dayslogged = 0;
  float Totalworkhours = 0;
  float Totalshorthours = 0;
  float Totalbreakhours = 0;

  PLATFORM_RECORD(FleetRiderSummary, "", FIELD(Userid), FIELD(Fullname), FIELD(Contactno), FIELD(Partnerid),
                  FIELD(Status), FIELD(Vehicleno), FIELD(Vehiclename), FIELD(Dayslogged),
                  FIELD(Totalworkhours), FIELD(Totalshorthours), FIELD(Totalbreakhours))
};

struct FleetSummary {
  FleetCounts Counts;
  std::vector<FleetRiderSummary> Riders;

  PLATFORM_RECORD(FleetSummary, "", FIELD(Counts), FIELD(Riders))
};

}  // namespace app
