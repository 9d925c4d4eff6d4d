// The fleet through the real server: partners, riders on duty, rider profiles, shifts, a
// console user's service areas, attendance logs and the fleet summary.
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

using testing_support::ServerTest;

namespace {

// Both prefixes end in a slash so that a route name can be appended directly. They are plain C
// strings, so a caller has to make one side of a `+` a std::string first.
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
void seed_fleet(testing_support::TestDatabase& db) {
  fixtures::Seed seed{db};
  // The names come back as `locationname` and `applocation`, and the 30 `logseconds` of area 1 in
  // the rider profile of 11.
  seed.area({.applocationid = 1, .locationname = "Central", .logseconds = 30, .status = "Active"});
  seed.area({.applocationid = 2, .locationname = "North", .logseconds = 45, .status = "Active"});
  // The two rows for area 1 differ only in `notify`. The console area list must show both, while
  // the riders on duty must not be doubled by them.
  seed.area_user({.applocationid = 1, .userid = 900, .notify = "true", .status = "Active"});
  seed.area_user({.applocationid = 1, .userid = 900, .notify = "false", .status = "Active"});
  seed.area_user({.applocationid = 2, .userid = 900, .notify = "true", .status = "Active"});
  seed.area_user({.applocationid = 2, .userid = 901, .notify = "true", .status = "InActive"});
  // Partner 4 sits in area 2 and partner 5 in area 1, so a query for partner 4 and area 1
  // contradicts itself and shows which filter wins.
  seed.partner({.partnerid = 4,
                .partnertypeid = 1,
                .applocationid = 2,
                .partnername = "North Riders",
                .primarycontact = "Nila",
                .primaryemail = "n@x",
                .contactno = "900",
                .address = "1 North St",
                .suburb = "Hebbal",
                .state = "KA",
                .city = "Bengaluru",
                .partnerimage = "n.png",
                .status = "Active"});
  // The mobile partner answer is compared as one literal body, so a change to a value here needs
  // the same change there. Columns left out here, such as the postcode, are expected as an empty
  // string or 0.
  seed.partner({.partnerid = 5,
                .partnertypeid = 2,
                .applocationid = 1,
                .partnername = "Central Riders",
                .primarycontact = "Cyril",
                .primaryemail = "c@x",
                .contactno = "500",
                .address = "5 Main Rd",
                .suburb = "Jayanagar",
                .state = "KA",
                .city = "Bengaluru",
                .partnerimage = "c.png",
                .status = "Active"});
  // This partner shares area 1 with partner 5, so only its status can keep it out of the list for
  // that area.
  seed.partner({.partnerid = 6,
                .partnertypeid = 2,
                .applocationid = 1,
                .partnername = "Gone Riders",
                .primarycontact = "G",
                .primaryemail = "g@x",
                .contactno = "600",
                .address = "",
                .suburb = "",
                .state = "",
                .city = "",
                .partnerimage = "",
                .status = "InActive"});
  // Rider 11 has a value in every column so that the tests can tell a blanked field from an empty
  // one: the password and PIN are set here and must come back as "" and 0. The shift on this row
  // is 4 while the rider settings say 3, which shows from which of the two an answer takes its
  // shift.
  seed.user({.userid = 11,
             .firstname = "Asha",
             .lastname = "Rao",
             .contactno = "911",
             .password = "pw",
             .pin = 1234,
             .configid = 6,
             .partnerid = 5,
             .tenantid = 7,
             .applocationid = 1,
             .status = "Active",
             .userfcmtoken = "fcm-11",
             .address = "11 Lane",
             .suburb = "Jayanagar",
             .city = "Bengaluru",
             .state = "KA",
             .postcode = "560011",
             .latitude = "12.9",
             .longitude = "77.5",
             .shiftid = 4});
  // The others without an address, on no shift, PIN 1.
  struct Rider {
    // The rows below fill these members by position, so their order must match the initializers.
    int64_t id;
    const char *first, *last, *contact;
    int64_t config, partner, area;
    const char *status, *token;
  };
  // User 900 is active but has configuration 1, no partner and no rider settings. It must stay out
  // of the fleet totals and gets the zero profile.
  for (const Rider& u : {Rider{12, "Bala", "Iyer", "912", 6, 5, 1, "Active", "fcm-12"},
                         Rider{13, "Chitra", "Das", "913", 6, 5, 1, "Active", "fcm-13"},
                         Rider{14, "Dev", "Menon", "914", 6, 4, 2, "Active", "fcm-14"},
                         Rider{15, "Esha", "Khan", "915", 6, 5, 1, "InActive", "fcm-15"},
                         Rider{900, "Console", "Admin", "999", 1, 0, 1, "Active", ""}}) {
    // Tenant 0 for all of these leaves rider 11 as the only one of tenant 7, which the tenant
    // filters rely on.
    seed.user({.userid = u.id,
               .firstname = u.first,
               .lastname = u.last,
               .contactno = u.contact,
               .password = "pw",
               .pin = 1,
               .configid = u.config,
               .partnerid = u.partner,
               .tenantid = 0,
               .applocationid = u.area,
               .status = u.status,
               .userfcmtoken = u.token,
               .address = "",
               .suburb = "",
               .city = "",
               .state = "",
               .postcode = "",
               .latitude = "",
               .longitude = "",
               .shiftid = 0});
  }
  // Riders 13 and 15 are on duty in a pool as well, so their absence from the riders on duty must
  // come from the missing log of today and from the inactive status. Rider 14 is listed twice and
  // is expected as two rows.
  for (auto [pool, user] : {std::pair{1, 11}, std::pair{1, 12}, std::pair{1, 13}, std::pair{1, 14},
                            std::pair{2, 14}, std::pair{1, 15}}) {
    seed.pool_member({.poolid = pool, .userid = user, .onduty = 1});
  }
  // Start and end form the expected shift name "09:00-17:00". Fractions such as 250.5 and 1.25 are
  // exact in binary, so the tests can compare doubles for equality.
  seed.shift({.shiftid = 3,
              .applocationid = 1,
              .shiftdate = "2024-05-01",
              .starttime = "09:00",
              .endtime = "17:00",
              .shifthours = 8,
              .basefare = 250.5,
              .additionalkm = 2,
              .additionalcharges = 10,
              .fuelcharge = 1.25,
              .orders = 12});
  // The null end time tests the shift name without an end, "07:00-". This is the only shift of
  // area 2, so the test can read it at index 0.
  seed.shift({.shiftid = 4,
              .applocationid = 2,
              .shiftdate = "2024-05-01",
              .starttime = "07:00",
              .endtime = nullptr,
              .shifthours = 6,
              .basefare = 200,
              .additionalkm = 0,
              .additionalcharges = 0,
              .fuelcharge = 0,
              .orders = 0});
  // The shift here is 3, unlike the 4 on the user row of the same rider.
  seed.rider_settings({.userid = 11,
                       .shiftid = 3,
                       .identificationno = "ID11",
                       .registrationno = "REG11",
                       .licenseno = "LIC11",
                       .vehiclename = "Scooter",
                       .vehicleno = "KA01",
                       .insuranceno = "INS11",
                       .insurancedate = "2025-01-31"});
  for (auto [user, shift, vehicle] : {std::tuple{12, 3, "Bike"}, std::tuple{13, 3, "Bike"},
                                      std::tuple{14, 4, "Van"}, std::tuple{15, 3, "Bike"}}) {
    // The numbers derive from the user id: rider 12 gets "ID12" and "KA02", rider 15 gets "ID15"
    // and "KA05".
    seed.rider_settings({.userid = user,
                         .shiftid = shift,
                         .identificationno = "ID" + std::to_string(user),
                         .registrationno = "",
                         .licenseno = "",
                         .vehiclename = vehicle,
                         .vehicleno = "KA0" + std::to_string(user - 10),
                         .insuranceno = "",
                         .insurancedate = ""});
  }
}

// Logs: 101-105 today, 106-107 yesterday, 108 the day before. Log 104's partner differs from
// its rider's. Breaks: 0.5 + 0.25 on log 101, 1 on log 107, and one of another user on 101.
void seed_logs(testing_support::TestDatabase& db) {
  fixtures::Seed seed{db};
  // `hours` from today's midnight, as timestamp text.
  auto at = [&](int hours) {
    // The database does the arithmetic from the same midnight that `day()` uses, so seeded logs
    // and expected dates agree whatever the time zone of the test machine. An offset of 10 gives
    // 10:00 today, and -15 gives 09:00 yesterday.
    return db.scalar("SELECT (" + std::string(kMidnight) + " + $1 * interval '1 hour')::text", hours);
  };
  // `hours` places the log in time through `at()`, while `login` and `logout` are separate texts
  // that nothing here derives from it.
  struct Log {
    int64_t id, user, partner, shift;
    int hours;
    const char *login, *logout, *latitude, *longitude;
    double shifthours, workhours, shorthours;
    int status;
  };
  // Negative hours reach back over midnight: -9 is 15:00 yesterday, and -39 is 09:00 two days ago
  // (48 - 39). Rider 12 has status 0 at 09:00 and status 1 at 11:00, so a check of any log rather
  // than the latest would wrongly find the rider on duty.
  for (const Log& l : {Log{101, 11, 5, 3, 10, "10:00", "", "1.0", "2.0", 8, 6.5, 1.5, 0},
                       Log{102, 12, 5, 3, 9, "09:00", "", "", "", 8, 1, 0, 0},
                       Log{103, 12, 5, 3, 11, "11:00", "", "", "", 8, 1, 0, 1},
                       Log{104, 14, 44, 4, 8, "08:00", "", "", "", 6, 2, 0, 0},
                       Log{105, 15, 5, 3, 8, "08:00", "", "", "", 8, 3, 0, 0},
                       Log{106, 13, 5, 3, -15, "09:00", "17:00", "", "", 8, 8, 0, 0},
                       Log{107, 13, 5, 3, -9, "15:00", "17:00", "", "", 8, 2, 0.5, 0},
                       Log{108, 13, 5, 3, -39, "09:00", "17:00", "", "", 8, 7.5, 0.5, 0}}) {
    seed.rider_log({.logid = l.id,
                    .userid = l.user,
                    .partnerid = l.partner,
                    .shiftid = l.shift,
                    .logdate = at(l.hours),
                    .login = l.login,
                    .logout = l.logout,
                    .latitude = l.latitude,
                    .longitude = l.longitude,
                    .shifthours = l.shifthours,
                    .workhours = l.workhours,
                    .shorthours = l.shorthours,
                    .logstatus = l.status});
  }
  // The two breaks must add up to 0.75 in both the attendance log and the summary.
  seed.rider_break({.logid = 101, .userid = 11, .breakhours = 0.5});
  seed.rider_break({.logid = 101, .userid = 11, .breakhours = 0.25});
  seed.rider_break({.logid = 107, .userid = 13, .breakhours = 1});
  // Counted by log id alone, this break would raise the total of log 101 from 0.75 to 4.75.
  seed.rider_break({.logid = 101, .userid = 99, .breakhours = 4});
}

// Collects one integer field from each row, in the order of the answer. Boost.JSON throws if the
// value is no array, a key is missing or a number is not a signed integer, so a changed shape
// fails the test. Pass `sorted` where the order of the rows is not under test; duplicates are kept
// either way.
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

// The tests share one set of seeded rows and mostly just read it. A test that changes the database
// has to put it back, as the last one does with the table it renames, or the expected ids and
// counts of the others no longer hold.
class FleetTest : public ServerTest {
 protected:
  // GoogleTest runs this once before the first test of the class, not before each test.
  static void SetUpTestSuite() {
    seed_fleet(db());
    seed_logs(db());
  }
  // "YYYY-MM-DD" of today minus `days`, in the database sessions' zone.
  static std::string day(int days) {
    // `day(0)` is today and `day(1)` yesterday. Asking the database rather than the local clock
    // keeps the dates in step with the seeded logs.
    return db().scalar("SELECT to_char(" + std::string(kMidnight) + " - interval '" + std::to_string(days) +
                       " days', 'YYYY-MM-DD')");
  }
  // The details of a successful fleet answer.
  static boost::json::value details(const std::string& target) {
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value. The
    // code in the body is checked apart from the HTTP status, since some routes report an error
    // with code 500 under HTTP 200. If `details` is missing, `at` throws and the test fails.
    auto r = server().get(target);
    EXPECT_EQ(r.status, 200) << target << ": " << r.body;
    auto j = r.json();
    EXPECT_EQ(j.at("code"), 200) << target;
    EXPECT_EQ(j.at("message"), "Successful") << target;
    EXPECT_EQ(j.at("status"), true) << target;
    return j.at("details");
  }
};

// Each query runs on its own, and the ids are sorted because the order of partners is not checked.
// An area that is not a number gives the same list as no filter, whereas an unknown area gives an
// empty one.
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
  // Comparing the raw text also fixes the order of the keys and their exact spelling,
  // `primartcontact` included, which parsed JSON would not do for the order.
  auto r = server().get(kMob + std::string("getpartners?partnerid=5"));
  EXPECT_EQ(
      r.body,
      R"({"code":200,"details":[{"partnerid":5,"partnertypeid":2,"applocationid":1,)"
      R"("partnername":"Central Riders","registrationno":"","primartcontact":"Cyril","primaryemail":"c@x",)"
      R"("contactno":"500","bizcategoryid":0,"bizsubcategoryid":0,"address":"5 Main Rd",)"
      R"("suburb":"Jayanagar","state":"KA","city":"Bengaluru","postcode":"","partnerinfo":"",)"
      R"("partnerimage":"c.png"}],"message":"Successful","status":true})");
  // The statement must appear in the server's stderr with a `?` where the partner id goes,
  // together with the condition on the status.
  EXPECT_NE(server().stderr_text().find("FROM partnerinfo where status='Active' and partnerid=?"),
            std::string::npos);
}

// Here the area wins over the partner, the reverse of the partner list: area 1 with partner 4
// gives rider 11, although the riders of partner 4 are all in area 2. User 900 covers both areas
// and so gets 11 once and 14 twice, once for each pool.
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
  // This has to be an ASSERT, since the next line reads element 0.
  ASSERT_EQ(riders.as_array().size(), 1u);
  const auto& r = riders.as_array()[0].as_object();
  EXPECT_EQ(r.at("fullname"), "Asha Rao");
  // The seeded password and PIN are not empty, so these two checks show that the values are
  // withheld.
  EXPECT_EQ(r.at("password"), "");
  EXPECT_EQ(r.at("pin"), 0);
  EXPECT_EQ(r.at("userfcmtoken"), "fcm-11");
  EXPECT_EQ(r.at("vehicleno"), "KA01");
  EXPECT_EQ(r.at("identificationno"), "ID11");
  // Shift 3 comes from the rider settings; the user row says 4. The start time and fares below
  // belong to shift 3 too.
  EXPECT_EQ(r.at("shiftid"), 3);
  EXPECT_EQ(r.at("starttime"), "09:00");
  // `to_number` accepts an integer as well as a fraction. `as_double` would throw if a whole
  // amount came back as a JSON integer.
  EXPECT_EQ(r.at("basefare").to_number<double>(), 250.5);
  EXPECT_EQ(r.at("fuelcharge").to_number<double>(), 1.25);
  // The hour is the seeded local one, 10:00 in the database sessions' zone; the Z is attached
  // without a conversion to UTC.
  EXPECT_EQ(r.at("logdate").as_string(), day(0) + "T10:00:00Z");
  EXPECT_EQ(r.at("applocation"), "Central");
  EXPECT_EQ(r.at("status"), "Active");
  // Not selected for the riders on duty.
  EXPECT_EQ(r.at("insoranceno"), "");
  // The seed has 6, 12 and 30 for these three, so the zeros show that the keys stay in the answer
  // while the values are not filled.
  EXPECT_EQ(r.at("configid"), 0);
  EXPECT_EQ(r.at("orders"), 0);
  EXPECT_EQ(r.at("logseconds"), 0);
}

// `details` is a single object here, not a list. The answer joins values from the user row, the
// rider settings, the shift and the area, and the fields it leaves out still appear as "" or 0.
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
  // 12 belongs to shift 3. Had the shift of the user row been used, this would be the 0 of shift
  // 4.
  EXPECT_EQ(r.at("orders"), 12);
  EXPECT_EQ(r.at("logseconds"), 30);
  EXPECT_EQ(r.at("applocation"), "Central");
  EXPECT_EQ(r.at("password"), "");
  EXPECT_EQ(r.at("pin"), 0);
  EXPECT_EQ(r.at("userfcmtoken"), "");  // not part of the profile
  // Empty although rider 11 has a log today, so the profile does not report logs.
  EXPECT_EQ(r.at("logdate"), "");

  // No rider by that id (or a user without rider settings): a zero profile, still a success.
  for (const char* query : {"?userid=77", "?userid=900", ""}) {
    SCOPED_TRACE(query);
    auto none = details(kMob + std::string("getriderinfo") + query);
    // User 900 exists, yet the id comes back as 0 too. A caller has to look at `userid`, not at
    // the code, to learn whether a rider was found.
    EXPECT_EQ(none.at("userid"), 0);
    EXPECT_EQ(none.at("fullname"), "");
  }
}

// Each area must give its own shifts only, and each console user the areas of their own active
// rows.
TEST_F(FleetTest, ShiftsAndConsoleAreasOfTheirOwner) {
  auto shifts = details(kWeb + std::string("getridershifts?applocationid=1"));
  EXPECT_EQ(shifts.as_array().size(), 1u);
  EXPECT_EQ(shifts.at(0).at("shiftname"), "09:00-17:00");
  EXPECT_EQ(shifts.at(0).at("shiftdate"), "2024-05-01");
  EXPECT_EQ(shifts.at(0).at("additionalkm").to_number<double>(), 2);
  EXPECT_EQ(details(kWeb + std::string("getridershifts?applocationid=2")).at(0).at("shiftname"), "07:00-");
  // Without a match the list must be an empty array, neither null nor left out, which the raw body
  // shows.
  EXPECT_EQ(server().get(kWeb + std::string("getridershifts?applocationid=9")).body,
            R"({"code":200,"details":[],"message":"Successful","status":true})");

  // One row per active configuration row of the user.
  auto areas = details(kWeb + std::string("getlocations?userid=900&configid=3"));
  // Area 1 appears twice here because the user has two active rows for it; the riders on duty fold
  // the same rows.
  EXPECT_EQ(ids(areas, "applocationid", true), (std::vector<int64_t>{1, 1, 2}));
  for (const auto& a : areas.as_array()) {
    // The query asked for configuration 3, but the answer carries 0.
    EXPECT_EQ(a.at("configid"), 0);
    EXPECT_EQ(a.at("latitude"), "");
    EXPECT_EQ(a.at("locationname"), a.at("applocationid") == 1 ? "Central" : "North");
  }
  EXPECT_TRUE(details(kWeb + std::string("getlocations?userid=901")).as_array().empty());
}

// The cases also cover the ends of the date range: 107 lies at 15:00 yesterday and is still found
// with yesterday as `todate`, so the last day counts in full. Log 105 shows that the logs of an
// inactive rider are listed.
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
    // The ids are not sorted here, so the order counts. It follows the log id rather than the
    // time: 101 at 10:00 stands before 102 at 09:00.
    EXPECT_EQ(ids(details(kWeb + std::string("getriderlogs") + c.query), "logid"), c.expected);
  }

  auto logs = details(kMob + std::string("getriderlogs?applocationid=1"));
  const auto& first = logs.at(0).as_object();
  EXPECT_EQ(first.at("logid"), 101);
  EXPECT_EQ(first.at("username"), "Asha Rao");
  EXPECT_EQ(first.at("logdate").as_string(), day(0) + "T10:00:00Z");
  // 0.5 + 0.25 from the two breaks of rider 11.
  EXPECT_EQ(first.at("breakhours").to_number<double>(), 0.75);  // not the other user's break
  EXPECT_EQ(first.at("workhours").to_number<double>(), 6.5);
  EXPECT_EQ(first.at("shorthours").to_number<double>(), 1.5);
  EXPECT_EQ(first.at("login"), "10:00");
  // Where log and rider share a column, the rider's value is reported.
  EXPECT_EQ(first.at("latitude"), "12.9");
  // The log itself has shift 3; 4 is the shift of the user row.
  EXPECT_EQ(first.at("shiftid"), 4);
  // Log 102 has no breaks, and the sum must then be 0 rather than null.
  EXPECT_EQ(logs.at(1).at("breakhours").to_number<double>(), 0);
  // The filter matches partner 44 on the log, while the row reports partner 4 of the rider.
  EXPECT_EQ(details(kWeb + std::string("getriderlogs?partnerid=44")).at(0).at("partnerid"), 4);
}

// The counts follow different rules. The total takes in riders 11 to 15, the active ones leave out
// 15, those who worked are the four with a log today, and logins count the five logs, two of them
// by rider 12.
TEST_F(FleetTest, FleetSummaryCountsRidersLogsAndDays) {
  auto today = details(kWeb + std::string("getfleetsummary"));
  EXPECT_EQ(boost::json::serialize(today.at("counts")),
            R"({"totalriders":5,"activeriders":4,"ridersworked":4,"totallogins":5})");
  std::vector<std::string> names;
  for (const auto& r : today.at("riders").as_array()) {
    names.emplace_back(r.at("fullname").as_string());
  }
  // Chitra has no log today and is missing, while Esha is listed although inactive. The order
  // matters for the checks by index below.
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
  // Area 1 holds riders 11, 12, 13 and 15, of whom 15 is inactive. Only 13 has logs in the range:
  // 106, 107 and 108.
  EXPECT_EQ(boost::json::serialize(range.at("counts")),
            R"({"totalriders":4,"activeriders":3,"ridersworked":1,"totallogins":3})");
  ASSERT_EQ(range.at("riders").as_array().size(), 1u);
  const auto& chitra = range.at("riders").at(0);
  EXPECT_EQ(chitra.at("userid"), 13);
  EXPECT_EQ(chitra.at("dayslogged"), 2);
  // 8 + 2 + 7.5 over the three logs. The short hours are 0 + 0.5 + 0.5, and the one break of 1
  // hour is on log 107.
  EXPECT_EQ(chitra.at("totalworkhours").to_number<double>(), 17.5);
  EXPECT_EQ(chitra.at("totalshorthours").to_number<double>(), 1);
  EXPECT_EQ(chitra.at("totalbreakhours").to_number<double>(), 1);

  auto tenant = details(kWeb + std::string("getfleetsummary?tenantid=7"));
  EXPECT_EQ(boost::json::serialize(tenant.at("counts")),
            R"({"totalriders":1,"activeriders":1,"ridersworked":1,"totallogins":1})");
  auto nobody = server().get(kWeb + std::string("getfleetsummary?applocationid=9"));
  // With no rider in the area the counts are zeros and the list is empty, and the answer is still
  // a success.
  EXPECT_EQ(nobody.body,
            R"({"code":200,"details":{"counts":{"totalriders":0,"activeriders":0,"ridersworked":0,)"
            R"("totallogins":0},"riders":[]},"message":"Successful","status":true})");
}

TEST_F(FleetTest, DatabaseErrorsAnswerCode500UnderHttp200ButTheProfileUnder500) {
  for (const char* path : {"getriderlogs", "getfleetsummary"}) {
    SCOPED_TRACE(path);
    // Both dates are given because a single one is ignored in favour of today, and the bad text
    // would then cause no error. `details()` cannot be used, as it expects a success.
    auto r = server().get(kWeb + std::string(path) + "?fromdate=yesterday-ish&todate=2024-01-01");
    EXPECT_EQ(r.status, 200);
    auto j = r.json();
    EXPECT_EQ(j.at("code"), 500);
    EXPECT_EQ(j.at("status"), false);
    EXPECT_FALSE(j.as_object().contains("details"));
    // 22007 is PostgreSQL's code for an invalid date or time format, so the message must come from
    // the failed statement.
    EXPECT_NE(std::string(j.at("message").as_string()).find("(SQLSTATE 22007)"), std::string::npos)
        << j.at("message");
  }

  // Renaming the table makes the statements that read it fail. Both answers are kept in variables
  // and the name is restored before any check, so a failed check cannot leave the table away for
  // other tests.
  db().exec("ALTER TABLE ridersettings RENAME TO ridersettings_away");
  auto profile = server().get(kMob + std::string("getriderinfo?userid=11"));
  auto riders = server().get(kWeb + std::string("getriders?applocationid=1"));
  db().exec("ALTER TABLE ridersettings_away RENAME TO ridersettings");
  EXPECT_EQ(profile.status, 500);
  // The delimiter `x` is needed because the text contains a closing parenthesis followed by a
  // quote, which would end a plain raw string.
  EXPECT_EQ(profile.body,
            R"x({"code":500,"message":"ERROR: relation \"ridersettings\" does not exist (SQLSTATE 42P01)",)x"
            R"("status":false})");
  EXPECT_EQ(riders.status, 200);
  EXPECT_EQ(riders.json().at("code"), 500);
  // With the table back the same server must answer normally again, so the error leaves nothing
  // behind that blocks later requests.
  EXPECT_EQ(details(kMob + std::string("getriderinfo?userid=11")).at("userid"), 11);
}
