#pragma once
// Platform-wide reference data the apps read (app types, service areas with the users notified
// for them, categories and subcategories, the app configuration) and the visible part of a
// push notification. The reference data is maintained in the database; the service only reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.hpp"

namespace app {

struct Apptypes {
  int64_t Apptypeid = 0;
  std::string Typename;
  int64_t Mapid = 0;
  std::string Tag;
  std::string Status;

  PLATFORM_RECORD(Apptypes, "app_types", FIELD(Apptypeid, platform::key), FIELD(Typename), FIELD(Mapid),
                  FIELD(Tag), FIELD(Status))
};

// A user notified for a service area. The token's JSON key keeps its historic spelling.
struct Applocationadmins {
  int64_t Applocationconfigid = 0;
  int64_t Applocationid = 0;
  int64_t Userid = 0;
  std::string Userfcmtoken;
  std::string Notify;

  PLATFORM_RECORD(Applocationadmins, "", FIELD(Applocationconfigid), FIELD(Applocationid), FIELD(Userid),
                  FIELD(Userfcmtoken, "userfcmtokem", 0, "userfcmtoken"), FIELD(Notify))
};

// A service area (a row of app_location); its administrators are filled only where a handler
// asks for them and are null otherwise.
struct Applocations {
  int64_t Applocationid = 0;
  std::string Locationname;
  std::string Image;
  std::string City;
  std::string State;
  std::string Postcode;
  std::string Latitude;
  std::string Longitude;
  std::string Opentime;
  std::string Closetime;
  int64_t Radius = 0;
  std::optional<std::vector<app::Applocationadmins>> Applocationadmins;

  PLATFORM_RECORD(Applocations, "app_location", FIELD(Applocationid, platform::key), FIELD(Locationname),
                  FIELD(Image), FIELD(City), FIELD(State), FIELD(Postcode), FIELD(Latitude), FIELD(Longitude),
                  FIELD(Opentime), FIELD(Closetime), FIELD(Radius), FIELD(Applocationadmins))
};

struct AppCategory {
  int64_t Categoryid = 0;
  std::string Categoryname;
  int64_t Categorytype = 0;
  int64_t Sortorder = 0;
  std::string Imageurl;
  std::string Iconurl;
  std::string Profileurl;
  int64_t Crossaxis = 0;
  int64_t Mainaxis = 0;
  std::string Status;
  std::string Created;
  std::string Updated;

  PLATFORM_RECORD(AppCategory, "app_category", FIELD(Categoryid, platform::key), FIELD(Categoryname),
                  FIELD(Categorytype), FIELD(Sortorder), FIELD(Imageurl), FIELD(Iconurl), FIELD(Profileurl),
                  FIELD(Crossaxis), FIELD(Mainaxis), FIELD(Status), FIELD(Created), FIELD(Updated))
};

// A subcategory with its category's name and a module of the category. The category name's
// JSON key keeps its historic spelling.
struct Appsubcategories {
  int64_t Subcategoryid = 0;
  int64_t Categoryid = 0;
  std::string Subcategoryname;
  std::string Categoryname;
  int64_t Moduleid = 0;
  std::string Status;

  PLATFORM_RECORD(Appsubcategories, "", FIELD(Subcategoryid), FIELD(Categoryid), FIELD(Subcategoryname),
                  FIELD(Categoryname, "catgeoryname", 0, "categoryname"), FIELD(Moduleid), FIELD(Status))
};

// The app configuration with its SMS provider.
struct Appconfig {
  int64_t Configid = 0;
  std::string Appname;
  std::string Paymentdevkey;
  std::string Paymentlivekey;
  std::string Fcmkey;
  std::string Googleapikey;
  int64_t Applocationradius = 0;
  int64_t Smsproviderid = 0;
  std::string Providerapi;
  std::string Providerkey;
  std::string Sender;
  std::string Templateid;
  int64_t Defaultprovider = 0;
  std::string Created;
  std::string Updated;

  PLATFORM_RECORD(Appconfig, "", FIELD(Configid), FIELD(Appname), FIELD(Paymentdevkey), FIELD(Paymentlivekey),
                  FIELD(Fcmkey), FIELD(Googleapikey), FIELD(Applocationradius), FIELD(Smsproviderid),
                  FIELD(Providerapi), FIELD(Providerkey), FIELD(Sender), FIELD(Templateid),
                  FIELD(Defaultprovider), FIELD(Created), FIELD(Updated))
};

// The visible part of a push notification.
struct FcmNotification {
  std::string Title;
  std::string Body;

  PLATFORM_RECORD(FcmNotification, "", FIELD(Title), FIELD(Body))
};

}  // namespace app
