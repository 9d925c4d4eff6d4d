// App reference data through the real server: app types, subcategories, service areas with
// their notified administrators, the app configuration and the app categories.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

using testing_support::ServerTest;
using testing_support::TestServer;

namespace {

// Several endpoints are requested under both prefixes, so a test can cover one route and then the
// other. These are plain char pointers, which cannot be joined with +, so the calls wrap the path
// that follows in std::string.
constexpr const char* kWeb = "/live/api/v1/web/utils/";
constexpr const char* kMob = "/live/api/v1/mob/utils/";

// The ids, statuses and texts below are repeated in the expected bodies of the tests, so a changed
// or added row can alter several results at once. Most groups hold a row that must be returned
// beside one that must be filtered out.
void seed_reference_data(testing_support::TestDatabase& db) {
  fixtures::Seed seed{db};
  seed.app_type({.apptypeid = 1, .mapid = 2, .typename_ = "Grocery", .tag = "store", .status = "Active"});
  // Shares the tag "store" with type 1 but is InActive, so a query for that tag must return type 1
  // alone.
  seed.app_type({.apptypeid = 2, .mapid = 3, .typename_ = "Food", .tag = "store", .status = "InActive"});
  seed.app_type({.apptypeid = 3, .mapid = 0, .typename_ = "Plain", .tag = "", .status = "Active"});
  // The apostrophe shows that a tag holding an SQL quote character is compared as data.
  seed.app_type({.apptypeid = 4, .mapid = 5, .typename_ = "Quoted", .tag = "it's", .status = "Active"});
  // Sets each column of the row so one test can compare the whole object. The NULL in updated is
  // there to be read back as an empty string.
  seed.category({.categoryid = 1,
                 .categoryname = "Veg",
                 .categorytype = 1,
                 .sortorder = 2,
                 .imageurl = "v.png",
                 .iconurl = "v.ico",
                 .profileurl = "v.html",
                 .crossaxis = 2,
                 .mainaxis = 3,
                 .status = "Active",
                 .created = "2024-05-01 10:15:00",
                 .updated = nullptr});
  // Meat has sort order 1 and must come before Veg with 2. Old has 0 and would lead the list if
  // inactive categories were not left out.
  for (auto [id, name, sortorder, status] :
       {std::tuple{2, "Meat", 1, "Active"}, std::tuple{3, "Old", 0, "InActive"}}) {
    seed.category({.categoryid = id,
                   .categoryname = name,
                   .categorytype = 1,
                   .sortorder = sortorder,
                   .imageurl = "",
                   .iconurl = "",
                   .profileurl = "",
                   .crossaxis = 0,
                   .mainaxis = 0,
                   .status = status,
                   .created = nullptr,
                   .updated = nullptr});
  }
  seed.subcategory({.subcategoryid = 10, .categoryid = 1, .subcategoryname = "Leafy", .status = "Active"});
  seed.subcategory({.subcategoryid = 11, .categoryid = 2, .subcategoryname = "Chicken", .status = "Active"});
  // Category 1 belongs to two modules and category 2 to one. Subcategory 10 is therefore listed
  // twice when no module is given, and subcategory 11 once.
  seed.module({.categoryid = 1, .moduleid = 100});
  seed.module({.categoryid = 1, .moduleid = 101});
  seed.module({.categoryid = 2, .moduleid = 100});
  seed.area({.applocationid = 1,
             .locationname = "Central",
             .image = "c.png",
             .city = "Bengaluru",
             .state = "KA",
             .postcode = "560001",
             .latitude = "12.97",
             .longitude = "77.59",
             .opentime = "06:00",
             .closetime = "23:00",
             .radius = 15,
             .status = "Active"});
  // Area 3 is the inactive one: it is missing from the full list and gives null details when asked
  // for by its id.
  for (auto [id, name, status] : {std::tuple{2, "North", "Active"}, std::tuple{3, "Closed", "InActive"}}) {
    seed.area({.applocationid = id,
               .locationname = name,
               .image = "",
               .city = "",
               .state = "",
               .postcode = "",
               .latitude = "",
               .longitude = "",
               .opentime = "",
               .closetime = "",
               .radius = 0,
               .status = status});
  }
  // The angle brackets in this token make the escaping of the raw JSON visible.
  seed.user({.userid = 50, .firstname = "Admin", .configid = 1, .userfcmtoken = "tok<50>"});
  seed.user({.userid = 51, .firstname = "Quiet", .configid = 1, .userfcmtoken = "tok51"});
  seed.user({.userid = 52, .firstname = "Second", .configid = 1, .userfcmtoken = "tok52"});
  // Area 1 covers both reasons a user might be dropped: 51 has notify "false", while 52 is
  // notified but InActive. Only notify counts, so 50 and 52 are expected. Area 2 has just user 51
  // and ends up without administrators.
  seed.area_user({.applocationid = 1, .userid = 50, .notify = "true", .status = "Active"});
  seed.area_user({.applocationid = 1, .userid = 51, .notify = "false", .status = "Active"});
  seed.area_user({.applocationid = 1, .userid = 52, .notify = "true", .status = "InActive"});
  seed.area_user({.applocationid = 2, .userid = 51, .notify = "false", .status = "Active"});
  seed.sms_provider({.providerid = 1, .providerapi = "https://sms.example/api", .providerkey = "sms-secret"});
  // Config 2 is inserted before config 1, so a fallback that took the first row inserted would not
  // pass for the lowest id. Config 1 names provider 9, which is never seeded, to exercise the
  // outer join.
  seed.app_config({.configid = 2,
                   .appname = "Beta",
                   .paymentdevkey = "pay-dev",
                   .paymentlivekey = "pay-live",
                   .fcmkey = "fcm-server-key",
                   .googleapikey = "maps-key",
                   .applocationradius = 12,
                   .smsproviderid = 1});
  seed.app_config({.configid = 1,
                   .appname = "Alpha",
                   .paymentdevkey = "a-dev",
                   .paymentlivekey = "a-live",
                   .fcmkey = "a-fcm",
                   .googleapikey = "a-maps",
                   .applocationradius = 5,
                   .smsproviderid = 9});
}

// Collects one integer column and sorts it, so callers compare contents without depending on the
// order of the reply. Duplicates are kept, which the subcategory test relies on. A null list is
// not an array and throws, so an expected empty result here means [] and not null.
std::vector<int64_t> ids(const boost::json::value& list, const char* key) {
  std::vector<int64_t> out;
  for (const auto& row : list.as_array()) {
    out.push_back(row.at(key).as_int64());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The rows are seeded once for the whole suite and shared by its tests. A test that changes them
// affects those that run after it.
class UtilsTest : public ServerTest {
 protected:
  static void SetUpTestSuite() { seed_reference_data(db()); }
  // Fetches a target, checks the HTTP status and the envelope, and hands back the details for
  // closer checks. It uses EXPECT because ASSERT needs a function returning void. After a mismatch
  // it therefore goes on, and a body without one of the keys throws.
  static boost::json::value details(const std::string& target, const char* message) {
    auto r = server().get(target);
    EXPECT_EQ(r.status, 200) << target << ": " << r.body;
    auto j = r.json();
    EXPECT_EQ(j.at("code"), 200) << target;
    EXPECT_EQ(j.at("message"), message) << target;
    return j.at("details");
  }
};

TEST_F(UtilsTest, AppTypesMatchTheTagExactly) {
  // Comparing the full body also pins the key order and proves that the inactive type 2 is absent.
  EXPECT_EQ(server().get(kWeb + std::string("getapptypes?tag=store")).body,
            R"({"code":200,"details":[{"apptypeid":1,"typename":"Grocery","mapid":2,"tag":"store",)"
            R"("status":"Active"}],"message":"Success","status":true})");
  // Parameters arrive URL-encoded: %27 is an apostrophe, so the second case asks for it's and
  // finds type 4. %25 is a percent sign, which would match everything as a LIKE pattern but must
  // match nothing here. STORE differs from store by case alone and finds nothing either.
  struct Case {
    const char* query;
    std::vector<int64_t> expected;
  } cases[] = {
      {"", {3}},  // no tag: the types whose tag is empty
      {"?tag=it%27s", {4}},
      {"?tag=STORE", {}},
      {"?tag=%25", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(details(kMob + std::string("getapptypes") + c.query, "Success"), "apptypeid"), c.expected);
  }
  // An unknown tag gives an empty array, whereas the subcategory endpoint answers null when
  // nothing matches.
  EXPECT_EQ(server().get(kMob + std::string("getapptypes?tag=none")).body,
            R"({"code":200,"details":[],"message":"Success","status":true})");
}

TEST_F(UtilsTest, SubcategoriesOncePerModuleOfTheirCategory) {
  // Without a filter the result has one entry for each pair of subcategory and module: 10 with
  // 100, 10 with 101 and 11 with 100. Module 100 keeps 10 and 11, and adding categoryid=1 narrows
  // that to 10.
  struct Case {
    const char* query;
    std::vector<int64_t> expected;
  } cases[] = {
      {"", {10, 10, 11}},      {"?moduleid=100", {10, 11}},          {"?moduleid=101", {10}},
      {"?categoryid=2", {11}}, {"?moduleid=100&categoryid=1", {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(details(kWeb + std::string("getsubcategories") + c.query, "Success"), "subcategoryid"),
              c.expected);
  }
  // Key names are compared letter by letter, catgeoryname included, so renaming one in the reply
  // fails here.
  EXPECT_EQ(server().get(kMob + std::string("getsubcategories?moduleid=101")).body,
            R"({"code":200,"details":[{"subcategoryid":10,"categoryid":1,"subcategoryname":"Leafy",)"
            R"("catgeoryname":"Veg","moduleid":101,"status":"Active"}],"message":"Success","status":true})");
  EXPECT_EQ(server().get(kMob + std::string("getsubcategories?moduleid=999")).body,
            R"({"code":200,"details":null,"message":"Success","status":true})");
}

TEST_F(UtilsTest, ServiceAreasNeedAnIdAndListAdministratorsOnlyWhenAsked) {
  for (const char* path : {"getapplocations", "getapplocationconfig"}) {
    // The id may not be missing, empty or non-numeric. The last value has twenty digits and
    // exceeds the largest 64-bit integer, so it must be rejected too and not wrapped or clamped.
    for (const char* query :
         {"", "?applocationid=", "?applocationid=abc", "?applocationid=99999999999999999999"}) {
      SCOPED_TRACE(std::string(path) + query);
      auto r = server().get(kMob + std::string(path) + query);
      EXPECT_EQ(r.status, 400);
      EXPECT_EQ(r.body, R"({"code":400,"message":"Invalid applocationid","status":false})");
    }
    SCOPED_TRACE(path);
    // Id 0 is valid and means all active areas, which is why a missing id must not quietly become
    // 0.
    EXPECT_EQ(ids(details(kMob + std::string(path) + "?applocationid=0", "Successful"), "applocationid"),
              (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(server().get(kMob + std::string(path) + "?applocationid=3").body,
              R"({"code":200,"details":null,"message":"Successful","status":true})");
  }
  // This endpoint leaves applocationadmins null even though area 1 has two notified users;
  // getapplocationconfig is the one that fills it.
  EXPECT_EQ(server().get(kWeb + std::string("getapplocations?applocationid=1")).body,
            R"({"code":200,"details":[{"applocationid":1,"locationname":"Central","image":"c.png",)"
            R"("city":"Bengaluru","state":"KA","postcode":"560001","latitude":"12.97","longitude":"77.59",)"
            R"("opentime":"06:00","closetime":"23:00","radius":15,"applocationadmins":null}],)"
            R"("message":"Successful","status":true})");

  // Notified users only (notify 'true', whatever the row's status); an area without any keeps null.
  auto areas = details(kMob + std::string("getapplocationconfig?applocationid=0"), "Successful");
  for (const auto& area : areas.as_array()) {
    if (area.at("applocationid") == 1) {
      // Serializing the parsed value again writes < and > as they are, so the escaping is checked
      // separately on the raw body below. The array order, 50 before 52, is part of the
      // comparison.
      EXPECT_EQ(
          boost::json::serialize(area.at("applocationadmins")),
          R"([{"applocationconfigid":0,"applocationid":1,"userid":50,"userfcmtokem":"tok<50>","notify":"true"},)"
          R"({"applocationconfigid":0,"applocationid":1,"userid":52,"userfcmtokem":"tok52","notify":"true"}])");
    } else {
      EXPECT_TRUE(area.at("applocationadmins").is_null());
    }
  }
  auto one = server().get(kMob + std::string("getapplocationconfig?applocationid=2"));
  EXPECT_NE(one.body.find(R"("applocationadmins":null)"), std::string::npos);
  // Parsing would turn the escapes back into < and >, so the check searches the unparsed text. The
  // raw string literal keeps the backslashes as characters.
  auto raw = server().get(kMob + std::string("getapplocationconfig?applocationid=1"));
  EXPECT_NE(raw.body.find(R"("userfcmtokem":"tok\u003c50\u003e")"), std::string::npos) << raw.body;
}

TEST_F(UtilsTest, AppConfigurationByIdOrTheLowest) {
  // The provider's address and key come from the joined row, while smsproviderid is expected as 0
  // although the config row stores 1.
  EXPECT_EQ(server().get(kMob + std::string("getappconfig?configid=2")).body,
            R"({"code":200,"details":{"configid":2,"appname":"Beta","paymentdevkey":"pay-dev",)"
            R"("paymentlivekey":"pay-live","fcmkey":"fcm-server-key","googleapikey":"maps-key",)"
            R"("applocationradius":12,"smsproviderid":0,"providerapi":"https://sms.example/api",)"
            R"("providerkey":"sms-secret","sender":"","templateid":"","defaultprovider":0,"created":"",)"
            R"("updated":""},"message":"Success","status":true})");
  // Unlike the service areas, a missing or unreadable id is no error here and falls back to the
  // lowest config.
  for (const char* query : {"", "?configid=", "?configid=x"}) {
    SCOPED_TRACE(query);
    auto lowest = details(kMob + std::string("getappconfig") + query, "Success");
    EXPECT_EQ(lowest.at("configid"), 1);
    EXPECT_EQ(lowest.at("appname"), "Alpha");
    EXPECT_EQ(lowest.at("providerapi"), "");  // its provider does not exist
  }
  // A well-formed id without a row does not fall back: it gives an object with zero and empty
  // fields, not null.
  auto none = details(kMob + std::string("getappconfig?configid=77"), "Success");
  EXPECT_EQ(none.at("configid"), 0);
  EXPECT_EQ(none.at("appname"), "");
  // The server prints its SQL to stdout. ORDER BY follows the join with no WHERE between them, so
  // this is the text of the query sent when no id is given, and it depends on the requests made
  // above.
  EXPECT_NE(server().stdout_text().find("LEFT JOIN smsproviders b ON a.smsproviderid=b.providerid ORDER BY "
                                        "configid ASC"),
            std::string::npos);
}

TEST_F(UtilsTest, ServerKeysCanBeLeftOutOfTheAppConfiguration) {
  // Starts a second server with the setting on, against the same seeded database, so the shared
  // server keeps its behaviour for the other tests. Requests must go to its own port and not
  // through server().
  TestServer hiding(db().name(), {{"APPCONFIG_HIDE_SERVER_KEYS", "true"}});
  auto r = testing_support::http(hiding.port(), "GET", kMob + std::string("getappconfig?configid=2"));
  // Stops here on a failure, because the next line needs a body with details.
  ASSERT_EQ(r.status, 200);
  auto cfg = r.json().at("details");
  // The two hidden fields stay in the object as empty strings, so clients still find the keys.
  EXPECT_EQ(cfg.at("fcmkey"), "");
  EXPECT_EQ(cfg.at("providerkey"), "");
  // Keys the apps use stay.
  EXPECT_EQ(cfg.at("paymentdevkey"), "pay-dev");
  EXPECT_EQ(cfg.at("paymentlivekey"), "pay-live");
  EXPECT_EQ(cfg.at("googleapikey"), "maps-key");
  EXPECT_EQ(cfg.at("providerapi"), "https://sms.example/api");
  // Both streams are read after the request, so anything logged while serving it is included.
  // Hiding the keys in the reply would be of little use if they still reached the logs.
  for (const std::string& out : {hiding.stdout_text(), hiding.stderr_text()}) {
    EXPECT_EQ(out.find("fcm-server-key"), std::string::npos);
    EXPECT_EQ(out.find("sms-secret"), std::string::npos);
  }
}

TEST_F(UtilsTest, CategoriesActiveBySortOrder) {
  auto categories = details(kWeb + std::string("getappcategories"), "Success");
  // Must stop on a wrong size, since the checks below index both elements.
  ASSERT_EQ(categories.as_array().size(), 2u);
  EXPECT_EQ(categories.at(0).at("categoryname"), "Meat");
  // The stored "2024-05-01 10:15:00" comes back in ISO form with T and Z, and the NULL updated as
  // an empty string.
  EXPECT_EQ(boost::json::serialize(categories.at(1)),
            R"({"categoryid":1,"categoryname":"Veg","categorytype":1,"sortorder":2,"imageurl":"v.png",)"
            R"("iconurl":"v.ico","profileurl":"v.html","crossaxis":2,"mainaxis":3,"status":"Active",)"
            R"("created":"2024-05-01T10:15:00Z","updated":""})");
}

TEST_F(UtilsTest, ReadFailuresUseTheirFixedMessages) {
  // With no active category left the details are null. The statuses are not put back, so tests
  // that need active categories have to run before this one.
  db().exec("UPDATE app_category SET status = 'InActive'");
  EXPECT_EQ(server().get(kMob + std::string("getappcategories")).body,
            R"({"code":200,"details":null,"message":"Success","status":true})");
  // Renaming the tables makes the server's queries fail while keeping the rows, so the tables can
  // be brought back afterwards.
  db().exec(
      "ALTER TABLE app_category RENAME TO app_category_away; ALTER TABLE app_config RENAME TO "
      "app_config_away");
  // The replies are collected first and checked only after the tables have their names back, so a
  // check that ends the test cannot leave the database without them.
  auto categories = server().get(kMob + std::string("getappcategories"));
  auto config = server().get(kMob + std::string("getappconfig"));
  auto types = server().get(kMob + std::string("getsubcategories"));
  db().exec(
      "ALTER TABLE app_category_away RENAME TO app_category; ALTER TABLE app_config_away RENAME TO "
      "app_config");
  EXPECT_EQ(categories.status, 500);
  EXPECT_EQ(categories.body, R"({"code":500,"message":"Failed to fetch app categories","status":false})");
  EXPECT_EQ(config.status, 500);
  EXPECT_EQ(config.body, R"({"code":500,"message":"Failed to fetch app config","status":false})");
  EXPECT_EQ(types.status, 500);
  // The subcategory query also reads app_category, but its failure passes on the database's own
  // message instead of a fixed one. The literal needs the x delimiter because the text contains a
  // parenthesis followed by a quote, which would end a plain raw string.
  EXPECT_EQ(types.body,
            R"x({"code":500,"message":"ERROR: relation \"app_category\" does not exist (SQLSTATE 42P01)",)x"
            R"("status":false})");
}
