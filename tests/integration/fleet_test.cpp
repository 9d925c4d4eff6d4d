// The fleet through the real server: partners, riders on duty, rider profiles, shifts, a
// console user's service areas, attendance logs and the fleet summary.
#include <algorithm>
#include <string>
#include <vector>

#include "support/harness.hpp"

using testing_support::ServerTest;

namespace {

constexpr const char* kWeb = "/live/api/v1/web/partners/";
constexpr const char* kMob = "/live/api/v1/mob/partners/";

// Midnight of today where the database sessions live; logs are placed at fixed hours from it.
constexpr const char* kMidnight = "date_trunc('day', now() AT TIME ZONE 'Asia/Kolkata')";

// Console user 900 administers areas 1 (two configuration rows) and 2; user 901's row is inactive.
// Riders (configuration 6), all with settings on shift 3 or 4:
//   11 Asha Rao     area 1, partner 5, tenant 7: in a pool on duty, latest log of today status 0
//   12 Bala Iyer    area 1, partner 5: on duty, but the latest log of today has status 1
//   13 Chitra Das   area 1, partner 5: logs only on earlier days
//   14 Dev Menon    area 2, partner 4: on duty in two pools
//   15 Esha Khan    area 1, partner 5, InActive: a log of today with status 0
const char* kSeed = R"sql(
INSERT INTO app_location (applocationid, locationname, status, logseconds) VALUES
  (1, 'Central', 'Active', 30), (2, 'North', 'Active', 45);
INSERT INTO app_locationconfig (applocationid, userid, notify, status) VALUES
  (1, 900, 'true', 'Active'), (1, 900, 'false', 'Active'), (2, 900, 'true', 'Active'), (2, 901, 'true', 'InActive');
INSERT INTO partnerinfo (partnerid, partnertypeid, applocationid, partnername, primarycontact, primaryemail,
  contactno, address, suburb, state, city, partnerimage, status) VALUES
  (4, 1, 2, 'North Riders', 'Nila', 'n@x', '900', '1 North St', 'Hebbal', 'KA', 'Bengaluru', 'n.png', 'Active'),
  (5, 2, 1, 'Central Riders', 'Cyril', 'c@x', '500', '5 Main Rd', 'Jayanagar', 'KA', 'Bengaluru', 'c.png', 'Active'),
  (6, 2, 1, 'Gone Riders', 'G', 'g@x', '600', '', '', '', '', '', 'InActive');
INSERT INTO app_users (userid, firstname, lastname, contactno, configid, partnerid, tenantid, applocationid,
  status, userfcmtoken, address, suburb, city, state, postcode, latitude, longitude, shiftid, password, pin) VALUES
  (11, 'Asha', 'Rao', '911', 6, 5, 7, 1, 'Active', 'fcm-11', '11 Lane', 'Jayanagar', 'Bengaluru', 'KA', '560011', '12.9', '77.5', 4, 'pw', 1234),
  (12, 'Bala', 'Iyer', '912', 6, 5, 0, 1, 'Active', 'fcm-12', '', '', '', '', '', '', '', 0, 'pw', 1),
  (13, 'Chitra', 'Das', '913', 6, 5, 0, 1, 'Active', 'fcm-13', '', '', '', '', '', '', '', 0, 'pw', 1),
  (14, 'Dev', 'Menon', '914', 6, 4, 0, 2, 'Active', 'fcm-14', '', '', '', '', '', '', '', 0, 'pw', 1),
  (15, 'Esha', 'Khan', '915', 6, 5, 0, 1, 'InActive', 'fcm-15', '', '', '', '', '', '', '', 0, 'pw', 1),
  (900, 'Console', 'Admin', '999', 1, 0, 0, 1, 'Active', '', '', '', '', '', '', '', '', 0, 'pw', 1);
INSERT INTO app_userpools (poolid, userid, onduty) VALUES
  (1, 11, 1), (1, 12, 1), (1, 13, 1), (1, 14, 1), (2, 14, 1), (1, 15, 1);
INSERT INTO ridershifts (shiftid, applocationid, shiftdate, starttime, endtime, shifthours, basefare,
  additionalkm, additionalcharges, fuelcharge, orders) VALUES
  (3, 1, '2024-05-01', '09:00', '17:00', 8, 250.5, 2, 10, 1.25, 12),
  (4, 2, '2024-05-01', '07:00', NULL, 6, 200, 0, 0, 0, 0);
INSERT INTO ridersettings (userid, shiftid, identificationno, registrationno, licenseno, vehiclename, vehicleno,
  insuranceno, insurancedate) VALUES
  (11, 3, 'ID11', 'REG11', 'LIC11', 'Scooter', 'KA01', 'INS11', '2025-01-31'),
  (12, 3, 'ID12', '', '', 'Bike', 'KA02', '', ''),
  (13, 3, 'ID13', '', '', 'Bike', 'KA03', '', ''),
  (14, 4, 'ID14', '', '', 'Van', 'KA04', '', ''),
  (15, 3, 'ID15', '', '', 'Bike', 'KA05', '', '');
)sql";

// Logs: 101-105 today, 106-107 yesterday, 108 the day before. Log 104's partner differs from
// its rider's. Breaks: 0.5 + 0.25 on log 101, 1 on log 107, and one of another user on 101.
std::string logs_seed() {
  std::string m = kMidnight;
  return "INSERT INTO riderlogs (logid, userid, partnerid, shiftid, logdate, login, logout, latitude, "
         "longitude, shifthours, workhours, shorthours, logstatus) VALUES "
         "(101, 11, 5, 3, " +
         m +
         " + interval '10 hours', '10:00', '', '1.0', '2.0', 8, 6.5, 1.5, 0),"
         "(102, 12, 5, 3, " +
         m +
         " + interval '9 hours', '09:00', '', '', '', 8, 1, 0, 0),"
         "(103, 12, 5, 3, " +
         m +
         " + interval '11 hours', '11:00', '', '', '', 8, 1, 0, 1),"
         "(104, 14, 44, 4, " +
         m +
         " + interval '8 hours', '08:00', '', '', '', 6, 2, 0, 0),"
         "(105, 15, 5, 3, " +
         m +
         " + interval '8 hours', '08:00', '', '', '', 8, 3, 0, 0),"
         "(106, 13, 5, 3, " +
         m +
         " - interval '15 hours', '09:00', '17:00', '', '', 8, 8, 0, 0),"
         "(107, 13, 5, 3, " +
         m +
         " - interval '9 hours', '15:00', '17:00', '', '', 8, 2, 0.5, 0),"
         "(108, 13, 5, 3, " +
         m +
         " - interval '39 hours', '09:00', '17:00', '', '', 8, 7.5, 0.5, 0);"
         "INSERT INTO riderbreaks (logid, userid, breakhours) VALUES "
         "(101, 11, 0.5), (101, 11, 0.25), (107, 13, 1), (101, 99, 4);";
}

std::vector<int64_t> ids(const boost::json::value& list, const char* key, bool sorted = false) {
  std::vector<int64_t> out;
  for (const auto& row : list.as_array()) {
    out.push_back(row.at(key).as_int64());
  }
  if (sorted) {
    std::sort(out.begin(), out.end());
  }
  return out;
}

}  // namespace

class FleetTest : public ServerTest {
 protected:
  static void SetUpTestSuite() {
    db().exec(kSeed);
    db().exec(logs_seed());
  }
  // "YYYY-MM-DD" of today minus `days`, in the database sessions' zone.
  static std::string day(int days) {
    return db().scalar("SELECT to_char(" + std::string(kMidnight) + " - interval '" + std::to_string(days) +
                       " days', 'YYYY-MM-DD')");
  }
  // The details of a successful fleet answer.
  static boost::json::value details(const std::string& target) {
    auto r = server().get(target);
    EXPECT_EQ(r.status, 200) << target << ": " << r.body;
    auto j = r.json();
    EXPECT_EQ(j.at("code"), 200) << target;
    EXPECT_EQ(j.at("message"), "Successful") << target;
    EXPECT_EQ(j.at("status"), true) << target;
    return j.at("details");
  }
};

TEST_F(FleetTest, PartnersAreActiveAndFilteredByPartnerBeforeArea) {
  struct Case {
    std::string query;
    std::vector<int64_t> expected;
  } cases[] = {
      {"", {4, 5}},
      {"?partnerid=4&applocationid=1", {4}},  // the partner wins over the area
      {"?applocationid=1", {5}},
      {"?applocationid=abc", {4, 5}},
      {"?partnerid=6", {}},  // inactive
      {"?applocationid=9", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(details(kWeb + std::string("getpartners") + c.query), "partnerid", true), c.expected);
  }
  auto r = server().get(kMob + std::string("getpartners?partnerid=5"));
  EXPECT_EQ(
      r.body,
      R"({"code":200,"details":[{"partnerid":5,"partnertypeid":2,"applocationid":1,)"
      R"("partnername":"Central Riders","registrationno":"","primartcontact":"Cyril","primaryemail":"c@x",)"
      R"("contactno":"500","bizcategoryid":0,"bizsubcategoryid":0,"address":"5 Main Rd",)"
      R"("suburb":"Jayanagar","state":"KA","city":"Bengaluru","postcode":"","partnerinfo":"",)"
      R"("partnerimage":"c.png"}],"message":"Successful","status":true})");
  EXPECT_NE(server().stderr_text().find("FROM partnerinfo where status='Active' and partnerid=?"),
            std::string::npos);
}

TEST_F(FleetTest, RidersOnDutyFollowTheFirstFilterGiven) {
  struct Case {
    std::string query;
    std::vector<int64_t> expected;
  } cases[] = {
      {"?applocationid=1", {11}},  // 12: latest log not 0; 13: no log today; 15: inactive
      {"?applocationid=1&partnerid=4", {11}},
      {"?partnerid=4", {14, 14}},  // two pools, two rows
      {"?tenantid=7", {11}},
      {"?userid=900", {11, 14, 14}},  // the areas of the console user; its two rows of area 1 fold
      {"", {}},                       // user 0 has no configuration rows
      {"?userid=901", {}},            // an inactive configuration row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(details(kWeb + std::string("getriders") + c.query), "userid", true), c.expected);
  }

  auto riders = details(kMob + std::string("getriders?applocationid=1"));
  ASSERT_EQ(riders.as_array().size(), 1u);
  const auto& r = riders.as_array()[0].as_object();
  EXPECT_EQ(r.at("fullname"), "Asha Rao");
  EXPECT_EQ(r.at("password"), "");
  EXPECT_EQ(r.at("pin"), 0);
  EXPECT_EQ(r.at("userfcmtoken"), "fcm-11");
  EXPECT_EQ(r.at("vehicleno"), "KA01");
  EXPECT_EQ(r.at("identificationno"), "ID11");
  EXPECT_EQ(r.at("shiftid"), 3);
  EXPECT_EQ(r.at("starttime"), "09:00");
  EXPECT_EQ(r.at("basefare").to_number<double>(), 250.5);
  EXPECT_EQ(r.at("fuelcharge").to_number<double>(), 1.25);
  EXPECT_EQ(r.at("logdate").as_string(), day(0) + "T10:00:00Z");
  EXPECT_EQ(r.at("applocation"), "Central");
  EXPECT_EQ(r.at("status"), "Active");
  // Not selected for the riders on duty.
  EXPECT_EQ(r.at("insoranceno"), "");
  EXPECT_EQ(r.at("configid"), 0);
  EXPECT_EQ(r.at("orders"), 0);
  EXPECT_EQ(r.at("logseconds"), 0);
}

TEST_F(FleetTest, RiderProfileCarriesSettingsShiftAndAreaButNoSecrets) {
  auto rider = details(kMob + std::string("getriderinfo?userid=11"));
  const auto& r = rider.as_object();
  EXPECT_EQ(r.at("userid"), 11);
  EXPECT_EQ(r.at("configid"), 6);
  EXPECT_EQ(r.at("fullname"), "Asha Rao");
  EXPECT_EQ(r.at("postcode"), "560011");
  EXPECT_EQ(r.at("insoranceno"), "INS11");
  EXPECT_EQ(r.at("insurancedate"), "2025-01-31");
  EXPECT_EQ(r.at("additionalcharges").to_number<double>(), 10);
  EXPECT_EQ(r.at("orders"), 12);
  EXPECT_EQ(r.at("logseconds"), 30);
  EXPECT_EQ(r.at("applocation"), "Central");
  EXPECT_EQ(r.at("password"), "");
  EXPECT_EQ(r.at("pin"), 0);
  EXPECT_EQ(r.at("userfcmtoken"), "");  // not part of the profile
  EXPECT_EQ(r.at("logdate"), "");

  // No rider by that id (or a user without rider settings): a zero profile, still a success.
  for (const char* query : {"?userid=77", "?userid=900", ""}) {
    SCOPED_TRACE(query);
    auto none = details(kMob + std::string("getriderinfo") + query);
    EXPECT_EQ(none.at("userid"), 0);
    EXPECT_EQ(none.at("fullname"), "");
  }
}

TEST_F(FleetTest, ShiftsAndConsoleAreasOfTheirOwner) {
  auto shifts = details(kWeb + std::string("getridershifts?applocationid=1"));
  EXPECT_EQ(shifts.as_array().size(), 1u);
  EXPECT_EQ(shifts.at(0).at("shiftname"), "09:00-17:00");
  EXPECT_EQ(shifts.at(0).at("shiftdate"), "2024-05-01");
  EXPECT_EQ(shifts.at(0).at("additionalkm").to_number<double>(), 2);
  EXPECT_EQ(details(kWeb + std::string("getridershifts?applocationid=2")).at(0).at("shiftname"), "07:00-");
  EXPECT_EQ(server().get(kWeb + std::string("getridershifts?applocationid=9")).body,
            R"({"code":200,"details":[],"message":"Successful","status":true})");

  // One row per active configuration row of the user.
  auto areas = details(kWeb + std::string("getlocations?userid=900&configid=3"));
  EXPECT_EQ(ids(areas, "applocationid", true), (std::vector<int64_t>{1, 1, 2}));
  for (const auto& a : areas.as_array()) {
    EXPECT_EQ(a.at("configid"), 0);
    EXPECT_EQ(a.at("latitude"), "");
    EXPECT_EQ(a.at("locationname"), a.at("applocationid") == 1 ? "Central" : "North");
  }
  EXPECT_TRUE(details(kWeb + std::string("getlocations?userid=901")).as_array().empty());
}

TEST_F(FleetTest, AttendanceLogsOnePerLogWithItsBreaks) {
  struct Case {
    std::string query;
    std::vector<int64_t> expected;
  } cases[] = {
      {"", {101, 102, 103, 104, 105}},  // today
      {"?applocationid=2", {104}},
      {"?partnerid=44", {104}},  // the log's partner
      {"?fromdate=" + day(2) + "&todate=" + day(1), {106, 107, 108}},
      {"?fromdate=" + day(1), {101, 102, 103, 104, 105}},  // one end only: today
      {"?partnerid=5&fromdate=" + day(1) + "&todate=" + day(1), {106, 107}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(details(kWeb + std::string("getriderlogs") + c.query), "logid"), c.expected);
  }

  auto logs = details(kMob + std::string("getriderlogs?applocationid=1"));
  const auto& first = logs.at(0).as_object();
  EXPECT_EQ(first.at("logid"), 101);
  EXPECT_EQ(first.at("username"), "Asha Rao");
  EXPECT_EQ(first.at("logdate").as_string(), day(0) + "T10:00:00Z");
  EXPECT_EQ(first.at("breakhours").to_number<double>(), 0.75);  // not the other user's break
  EXPECT_EQ(first.at("workhours").to_number<double>(), 6.5);
  EXPECT_EQ(first.at("shorthours").to_number<double>(), 1.5);
  EXPECT_EQ(first.at("login"), "10:00");
  // Where log and rider share a column, the rider's value is reported.
  EXPECT_EQ(first.at("latitude"), "12.9");
  EXPECT_EQ(first.at("shiftid"), 4);
  EXPECT_EQ(logs.at(1).at("breakhours").to_number<double>(), 0);
  EXPECT_EQ(details(kWeb + std::string("getriderlogs?partnerid=44")).at(0).at("partnerid"), 4);
}

TEST_F(FleetTest, FleetSummaryCountsRidersLogsAndDays) {
  auto today = details(kWeb + std::string("getfleetsummary"));
  EXPECT_EQ(boost::json::serialize(today.at("counts")),
            R"({"totalriders":5,"activeriders":4,"ridersworked":4,"totallogins":5})");
  std::vector<std::string> names;
  for (const auto& r : today.at("riders").as_array()) {
    names.emplace_back(r.at("fullname").as_string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Asha Rao", "Bala Iyer", "Dev Menon", "Esha Khan"}));
  const auto& asha = today.at("riders").at(0);
  EXPECT_EQ(asha.at("dayslogged"), 1);
  EXPECT_EQ(asha.at("totalworkhours").to_number<double>(), 6.5);
  EXPECT_EQ(asha.at("totalbreakhours").to_number<double>(), 0.75);
  EXPECT_EQ(asha.at("vehicleno"), "KA01");
  EXPECT_EQ(today.at("riders").at(1).at("totalworkhours").to_number<double>(), 2);  // two logs of Bala

  // Two logs on one day and one the day before: two days, three logins. Riders without a log
  // in the range count in the totals only.
  auto range =
      details(kWeb + std::string("getfleetsummary?applocationid=1&fromdate=") + day(2) + "&todate=" + day(1));
  EXPECT_EQ(boost::json::serialize(range.at("counts")),
            R"({"totalriders":4,"activeriders":3,"ridersworked":1,"totallogins":3})");
  ASSERT_EQ(range.at("riders").as_array().size(), 1u);
  const auto& chitra = range.at("riders").at(0);
  EXPECT_EQ(chitra.at("userid"), 13);
  EXPECT_EQ(chitra.at("dayslogged"), 2);
  EXPECT_EQ(chitra.at("totalworkhours").to_number<double>(), 17.5);
  EXPECT_EQ(chitra.at("totalshorthours").to_number<double>(), 1);
  EXPECT_EQ(chitra.at("totalbreakhours").to_number<double>(), 1);

  auto tenant = details(kWeb + std::string("getfleetsummary?tenantid=7"));
  EXPECT_EQ(boost::json::serialize(tenant.at("counts")),
            R"({"totalriders":1,"activeriders":1,"ridersworked":1,"totallogins":1})");
  auto nobody = server().get(kWeb + std::string("getfleetsummary?applocationid=9"));
  EXPECT_EQ(nobody.body,
            R"({"code":200,"details":{"counts":{"totalriders":0,"activeriders":0,"ridersworked":0,)"
            R"("totallogins":0},"riders":[]},"message":"Successful","status":true})");
}

TEST_F(FleetTest, DatabaseErrorsAnswerCode500UnderHttp200ButTheProfileUnder500) {
  for (const char* path : {"getriderlogs", "getfleetsummary"}) {
    SCOPED_TRACE(path);
    auto r = server().get(kWeb + std::string(path) + "?fromdate=yesterday-ish&todate=2024-01-01");
    EXPECT_EQ(r.status, 200);
    auto j = r.json();
    EXPECT_EQ(j.at("code"), 500);
    EXPECT_EQ(j.at("status"), false);
    EXPECT_FALSE(j.as_object().contains("details"));
    EXPECT_NE(std::string(j.at("message").as_string()).find("(SQLSTATE 22007)"), std::string::npos)
        << j.at("message");
  }

  db().exec("ALTER TABLE ridersettings RENAME TO ridersettings_away");
  auto profile = server().get(kMob + std::string("getriderinfo?userid=11"));
  auto riders = server().get(kWeb + std::string("getriders?applocationid=1"));
  db().exec("ALTER TABLE ridersettings_away RENAME TO ridersettings");
  EXPECT_EQ(profile.status, 500);
  EXPECT_EQ(profile.body,
            R"x({"code":500,"message":"ERROR: relation \"ridersettings\" does not exist (SQLSTATE 42P01)",)x"
            R"("status":false})");
  EXPECT_EQ(riders.status, 200);
  EXPECT_EQ(riders.json().at("code"), 500);
  EXPECT_EQ(details(kMob + std::string("getriderinfo?userid=11")).at("userid"), 11);
}
