// User administration through the real server: the list with its filters and paging, the
// single read, create, update and delete.
#include <string>
#include <vector>

#include "integration/users_fixture.hpp"
#include "support/harness.hpp"

using testing_support::ServerTest;

namespace {

// Seeds users straight into the database, sends requests to a running server, then compares the
// answers, the stored columns and the server's captured output. The list tests share fourteen
// users seeded once per suite; their ids are kept in insertion order, so a case names an expected
// user by index, and these tests do not change the rows. The administration tests seed just a
// service area up front and add users as they go. Where a test renames a table or column to force
// a database error, it renames it back before checking the answer, so later requests find the
// schema as before.
constexpr const char* kList = "/live/api/v1/web/users/getallusers";

// An aggregate with a public base, so Seed{db()} hands the reference to the base's db, and rows is
// then built from that same db.
struct Seed : users_fixture::common_seed {
  void shift(int64_t id, const std::string& from, const std::string& to) {
    rows.shift({.shiftid = id, .starttime = from, .endtime = to});
  }
  // The defaults hold no "ann" in first name, contact number or suburb, so the keyword cases match
  // just the rows made for them. Designated initialisers must follow the order of these fields.
  struct Account {
    std::string firstname = "Asha";
    std::string contactno = "9000000000";
    std::string suburb = "Jayanagar";
    int64_t roleid = 2;
    int64_t tenantid = 1;
    int64_t applocationid = 1;
    int64_t shiftid = 0;
    std::string status = "Active";
  };
  // Returns the new user's id. The last name "Annan" is the same for every row, so a keyword
  // search that looked at last names would return the whole list for "ann". Password, PIN and
  // location get values that are not empty or zero, which lets a test tell a blanked answer from a
  // column that was never set.
  int64_t user(const Account& a) {
    return rows.user({.authname = a.firstname + "@x",
                      .firstname = a.firstname,
                      .lastname = "Annan",
                      .contactno = a.contactno,
                      .password = "Secret1",
                      .pin = 4321,
                      .configid = 1,
                      .roleid = a.roleid,
                      .tenantid = a.tenantid,
                      .locationid = 5,
                      .applocationid = a.applocationid,
                      .status = a.status,
                      .suburb = a.suburb,
                      .shiftid = a.shiftid});
  }
};

// Keeps the order of the answer, so comparing the result also checks the sorting. It needs an
// array: an empty page has null details, and as_array would throw on it.
std::vector<int64_t> ids_of(const boost::json::value& details) {
  std::vector<int64_t> out;
  for (const auto& u : details.as_array()) {
    out.push_back(u.at("userid").as_int64());
  }
  return out;
}

}  // namespace

class UserListTest : public ServerTest {
 protected:
  // A function-local static, because SetUpTestSuite is static and each test runs on a new fixture
  // object.
  static std::vector<int64_t>& users() {
    static std::vector<int64_t> ids;
    return ids;
  }
  // The order of the inserts is part of the tests: index 0 is Joanne, 1 the contact number match,
  // 2 the suburb match, 3 Nowhere, 4 to 12 the staff and 13 Élise. A user added in between shifts
  // the indexes used in the cases.
  static void SetUpTestSuite() {
    Seed s{db()};
    s.area(1, "Central");
    s.shift(3, "09:00", "17:00");
    auto& ids = users();
    // "Joanne" contains "ann", and this is the one user with a shift that has a row.
    ids.push_back(s.user({.firstname = "Joanne", .roleid = 6, .tenantid = 2, .shiftid = 3}));
    ids.push_back(s.user({.contactno = "98ANN123", .roleid = 6, .tenantid = 1}));
    ids.push_back(s.user({.suburb = "Annandale", .roleid = 2, .tenantid = 2}));
    // Area 42 and shift 0 have no rows here, so this user shows whether a failed look-up drops the
    // user from the list.
    ids.push_back(s.user({.firstname = "Nowhere", .applocationid = 42, .status = "InActive"}));
    // Nine more users bring the total to fourteen, past the default page of ten. Role 3 and the
    // default tenant 1 keep them out of the role 6 and tenant 2 cases.
    for (int i = 0; i < 9; ++i) {
      ids.push_back(s.user({.firstname = "Staff" + std::to_string(i), .roleid = 3}));
    }
    ids.push_back(s.user({.firstname = "Élise", .suburb = "Łódź"}));
  }
  // Ids from the newest, as the list orders them.
  static std::vector<int64_t> newest(size_t from, size_t count, const std::vector<int64_t>& pool) {
    // Reversing the insertion order gives newest first because later inserts get higher ids.
    std::vector<int64_t> sorted(pool.rbegin(), pool.rend());
    // The end is clamped to the pool but the start is not, so from must not exceed its size. With
    // fourteen ids, newest(10, 5, all) ends at min(14, 15) = 14 and returns four ids, all[3] down
    // to all[0].
    return std::vector<int64_t>(sorted.begin() + from,
                                sorted.begin() + std::min(sorted.size(), from + count));
  }
};

TEST_F(UserListTest, FiltersAndPagesSelectTheExpectedUsers) {
  const auto& all = users();
  // Expected ids are listed newest first. Page 2 of size 5 skips five users and gives all[8] down
  // to all[4]. Blank paging values act like absent ones, and a role that is not a number is
  // ignored, so that case equals the tenant filter alone. The escaped keywords are "ÉLI" and
  // "ŁÓD", which match the first name and the suburb of the last user.
  struct Case {
    const char* query;
    std::vector<int64_t> expected;
  } cases[] = {
      {"", newest(0, 10, all)},
      {"?pageno=&pagesize=", newest(0, 10, all)},
      {"?pageno=2&pagesize=5", newest(5, 5, all)},
      {"?pageno=3&pagesize=5", newest(10, 5, all)},
      {"?roleid=6", {all[1], all[0]}},
      {"?tenantid=2", {all[2], all[0]}},
      {"?roleid=6&tenantid=2", {all[0]}},
      {"?roleid=abc&tenantid=2", {all[2], all[0]}},
      {"?keyword=ANN", {all[2], all[1], all[0]}},  // first name, contact number, suburb; not last name
      {"?keyword=ann&roleid=6", {all[1], all[0]}},
      // Capitals beyond ASCII are lowered as the database lowers the columns.
      {"?keyword=%C3%89LI", {all[13]}},
      {"?keyword=%C5%81%C3%93D", {all[13]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = server().get(std::string(kList) + c.query);
    // Stops here on another status, since the checks below read members that an error answer does
    // not have.
    ASSERT_EQ(r.status, 200);
    auto j = r.json();
    EXPECT_EQ(j.at("code"), 200);
    EXPECT_EQ(j.at("message"), "Success");
    EXPECT_EQ(ids_of(j.at("details")), c.expected);
  }
}

// A page size of 0 or "abc" gives an empty page, unlike a blank one, which falls back to ten. Page
// 9 of ten starts at offset 80, far past the fourteen users. The whole body is compared, so
// details must be null and not an empty array.
TEST_F(UserListTest, EmptyPagesAreNullAndPageZeroIsADatabaseError) {
  for (const char* query : {"?pagesize=0", "?pagesize=abc", "?keyword=zzz", "?roleid=99", "?pageno=9"}) {
    SCOPED_TRACE(query);
    auto r = server().get(std::string(kList) + query);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"code":200,"details":null,"message":"Success","status":true})");
  }
  // Page 0 (or below) gives a negative offset, which the database refuses.
  auto negative = server().get(std::string(kList) + "?pageno=-1&pagesize=5");
  EXPECT_EQ(negative.status, 500);
  // With the default size of ten this asks for offset (0 - 1) * 10 = -10; the request before it
  // comes to (-1 - 1) * 5, also -10.
  auto zero = server().get(std::string(kList) + "?pageno=0");
  EXPECT_EQ(zero.status, 500);
  EXPECT_EQ(
      zero.body,
      R"x({"code":500,"message":"ERROR: OFFSET must not be negative (SQLSTATE 2201X)","status":false})x");
  // The paging requests above carry no role, so this text comes from a request that filters by
  // role alone, such as ?roleid=99. The server thus writes out the list's SQL for requests that
  // succeed too, with placeholders in place of the values.
  EXPECT_NE(server().stderr_text().find("WHERE 1=1 AND a.roleid = ? ORDER BY a.userid DESC LIMIT ? OFFSET ?"),
            std::string::npos);
}

// A page of twenty holds all fourteen users, so every seeded row passes through the checks.
TEST_F(UserListTest, RowsCarryNoSecretsAndTolerateMissingAreasAndShifts) {
  auto r = server().get(std::string(kList) + "?pagesize=20");
  ASSERT_EQ(r.status, 200);
  auto j = r.json();
  const auto& rows = j.at("details").as_array();
  // Equal counts show that a user with no matching area or shift row still stays in the list.
  ASSERT_EQ(rows.size(), users().size());
  for (const auto& row : rows) {
    // The rows were stored with "Secret1", 4321 and location 5, so these blanks come from the
    // answer and not from the data.
    EXPECT_EQ(row.at("password"), "");
    EXPECT_EQ(row.at("pin"), 0);
    EXPECT_EQ(row.at("locationid"), 0);
    EXPECT_EQ(row.at("partnerid"), 0);
    EXPECT_EQ(std::string(row.at("fullname").as_string()),
              std::string(row.at("firstname").as_string()) + " Annan");
  }
  // Inserted fourth, so fourth from the end: index 14 - 4 = 10.
  const auto& nowhere = rows[rows.size() - 4];  // listed newest first
  EXPECT_EQ(nowhere.at("firstname"), "Nowhere");
  EXPECT_EQ(nowhere.at("status"), "inactive");
  EXPECT_EQ(nowhere.at("applocation"), "");
  EXPECT_EQ(nowhere.at("appradius"), 0);
  // Both shift times are empty, which leaves just the separator between them.
  EXPECT_EQ(nowhere.at("shiftname"), " - ");
  const auto& joanne = rows.back();
  EXPECT_EQ(joanne.at("shiftname"), "09:00 - 17:00");
  EXPECT_EQ(joanne.at("applocation"), "Central");
  // Latitude and radius are the fixed values that common_seed::area gives each area.
  EXPECT_EQ(joanne.at("applatitude"), "12.97");
  EXPECT_EQ(joanne.at("appradius"), 15);
}

// Seeds area 1 alone, which is the default area of Seed::Account; without it the reads would
// answer a zero record.
class UserAdminTest : public ServerTest {
 protected:
  static void SetUpTestSuite() {
    Seed s{db()};
    s.area(1, "Central");
  }
};

// Runs the same checks on the web and the mobile route, which must answer alike.
TEST_F(UserAdminTest, SingleReadValidatesTheIdAndAnswersTheUser) {
  Seed s{db()};
  int64_t id = s.user({.status = "ACTIVE"});
  for (const char* path : {"/live/api/v1/web/users/getusers", "/live/api/v1/mob/users/getusers"}) {
    SCOPED_TRACE(path);
    // The last value is too large for a 64-bit integer and is refused like text, not wrapped or
    // cut to some other id.
    for (const char* bad :
         {"", "?userid=", "?userid=0", "?userid=-3", "?userid=abc", "?userid=99999999999999999999"}) {
      SCOPED_TRACE(bad);
      auto r = server().get(std::string(path) + bad);
      EXPECT_EQ(r.status, 400);
      EXPECT_EQ(r.body, R"({"code":400,"message":"Invalid userid","status":false})");
    }
    auto r = server().get(std::string(path) + "?userid=" + std::to_string(id));
    ASSERT_EQ(r.status, 200);
    auto d = r.json().at("details");
    EXPECT_EQ(d.at("userid"), id);
    // The single read gives the stored location, where the list answers 0.
    EXPECT_EQ(d.at("locationid"), 5);
    EXPECT_EQ(d.at("status"), "active");
    EXPECT_EQ(d.at("password"), "");
    EXPECT_EQ(d.at("pin"), 0);
    // A well-formed id that matches nobody is not an error: the answer is 200 with a zero record.
    auto unknown = server().get(std::string(path) + "?userid=987654");
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.json().at("details").at("userid"), 0);
  }
}

// The answer leaves out or blanks several fields, so the stored row is read back column by column.
// The body spells one key "Suburb", and the value still arrives, so the case of that key does not
// matter.
TEST_F(UserAdminTest, CreateStoresEveryFieldAndAnswersTheNewUser) {
  auto r = server().post(
      "/live/api/v1/web/users/create",
      R"({"authname":"ravi@x","firstname":"Ravi","lastname":"K","password":"Pw-123","pin":9876,)"
      R"("contactno":"9111","configid":6,"roleid":6,"locationid":8,"applocationid":1,)"
      R"("partnerid":4,"status":"Active","Suburb":"Hebbal"})");
  ASSERT_EQ(r.status, 201);
  auto j = r.json();
  EXPECT_EQ(j.at("code"), 201);
  EXPECT_EQ(j.at("message"), "Success");
  auto d = j.at("details");
  int64_t id = d.at("userid").as_int64();
  EXPECT_GT(id, 0);
  EXPECT_EQ(d.at("fullname"), "Ravi K");
  EXPECT_EQ(d.at("suburb"), "Hebbal");
  EXPECT_EQ(d.at("locationid"), 0);  // not part of this answer
  EXPECT_EQ(d.at("password"), "");
  EXPECT_EQ(d.at("pin"), 0);
  EXPECT_EQ(d.at("status"), "active");

  Seed s{db()};
  EXPECT_EQ(s.column(id, "pin"), "9876");
  EXPECT_EQ(s.column(id, "locationid"), "8");
  EXPECT_EQ(s.column(id, "partnerid"), "4");
  EXPECT_EQ(s.column(id, "dialcode"), "");  // written as empty text, not left NULL
  // The expression is evaluated by the database, which returns the boolean as "f".
  EXPECT_EQ(s.column(id, "password IS NULL"), "f");
  // rfind with position 0 can match at the start alone, so this tests for the prefix of an
  // Argon2id hash.
  EXPECT_EQ(s.column(id, "password").rfind("$argon2id$", 0), 0u);

  // The mobile route creates the same way; a missing service area answers a zero record.
  auto lost = server().post("/live/api/v1/mob/users/create", R"({"authname":"lost@x","applocationid":77})");
  EXPECT_EQ(lost.status, 201);
  EXPECT_EQ(lost.json().at("details").at("userid"), 0);
  // The row is stored even though the answer holds a zero record.
  EXPECT_EQ(db().scalar("SELECT count(*) FROM app_users WHERE authname = 'lost@x'"), "1");
}

TEST_F(UserAdminTest, CreateFailuresAnswerWithoutLeavingRowsOrSecretsBehind) {
  // The PIN is sent as a string where a number is expected, which refuses the whole body.
  auto bad = server().post("/live/api/v1/web/users/create", R"({"pin":"1234"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, R"({"code":400,"message":"Invalid request body","status":false})");

  Seed s{db()};
  int64_t id = s.user({});
  // Counted after the seeded user is in, so the failed create must leave exactly this number.
  std::string before = db().scalar("SELECT count(*) FROM app_users");
  // Create accepts a userid from the body; reusing the seeded one makes the insert collide with an
  // existing row.
  auto dup = server().post(
      "/live/api/v1/web/users/create",
      R"({"userid":)" + std::to_string(id) + R"(,"authname":"dup@x","password":"Hidden-42","pin":5150})");
  EXPECT_EQ(dup.status, 409);
  EXPECT_EQ(dup.body, R"({"code":409,"message":"Failed","status":false})");
  EXPECT_EQ(db().scalar("SELECT count(*) FROM app_users"), before);
  // The failing insert is logged with its values, passwords and PINs masked.
  std::string log = server().stdout_text();
  // Comes first because the absence checks below would also pass on a log that never recorded the
  // insert.
  EXPECT_NE(log.find("dup@x"), std::string::npos);
  EXPECT_EQ(log.find("Hidden-42"), std::string::npos);
  EXPECT_EQ(log.find("$argon2id$"), std::string::npos);
  EXPECT_EQ(log.find("5150"), std::string::npos);
}

// Zero and empty text count as not given: the PIN stays 4321, the role 3 and the suburb Jayanagar.
// A caller therefore cannot clear a field this way. The body carries code 202 while the HTTP
// status is 200.
TEST_F(UserAdminTest, UpdateWritesOnlyTheFieldsThatAreSet) {
  Seed s{db()};
  int64_t id = s.user({.firstname = "Meera", .roleid = 3});
  std::string target = "/live/api/v1/web/users/update";
  auto r = server().put(target, R"({"userid":)" + std::to_string(id) +
                                    R"(,"firstname":"Mira","pin":0,"roleid":0,)"
                                    R"("suburb":"","status":"InActive"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"code":202,"message":"User update successful","status":true})");
  EXPECT_EQ(s.column(id, "firstname"), "Mira");
  EXPECT_EQ(s.column(id, "status"), "InActive");
  EXPECT_EQ(s.column(id, "pin"), "4321");
  EXPECT_EQ(s.column(id, "roleid"), "3");
  EXPECT_EQ(s.column(id, "suburb"), "Jayanagar");
  EXPECT_EQ(s.column(id, "password"), "Secret1");  // no password given: left as it was

  // A body with nothing to write and an id that matches no user both answer as successful updates.
  for (std::string body :
       {R"({"userid":)" + std::to_string(id) + "}", std::string(R"({"userid":424242,"city":"X"})")}) {
    auto same = server().put("/live/api/v1/mob/users/update", body);
    EXPECT_EQ(same.status, 200);
    EXPECT_EQ(same.json().at("code"), 202);
  }
  EXPECT_EQ(s.column(id, "firstname"), "Mira");

  auto bad = server().put(target, R"({"userid":"1"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.json().at("message"), "Invalid request body");

  // The earlier updates of this user named no city and do not touch the column; this one does, so
  // the database refuses it. The failure shows in the body's code, 409, while the HTTP status
  // stays 200.
  db().exec("ALTER TABLE app_users RENAME COLUMN city TO city_moved");
  auto failed = server().put(target, R"({"userid":)" + std::to_string(id) + R"(,"city":"Mysuru"})");
  db().exec("ALTER TABLE app_users RENAME COLUMN city_moved TO city");
  EXPECT_EQ(failed.status, 200);
  EXPECT_EQ(
      failed.body,
      R"x({"code":409,"message":"ERROR: column \"city\" of relation \"app_users\" does not exist (SQLSTATE 42703)","status":false})x");
}

// The cases run in order, and the same id appears twice: the first request removes the row, the
// second finds nothing and still answers success. Zero and negative ids are accepted in the same
// way, while text and fractions are refused.
TEST_F(UserAdminTest, DeleteRemovesTheRowAndAcceptsAnyNumber) {
  Seed s{db()};
  int64_t id = s.user({});
  const std::string target = "/live/api/v1/web/users/delete";
  struct Case {
    std::string query;
    int http;
    const char* message;
  } cases[] = {
      {"", 400, "Invalid user ID"},
      {"?userid=abc", 400, "Invalid user ID"},
      {"?userid=1.5", 400, "Invalid user ID"},
      {"?userid=0", 200, "User successfully deleted"},
      {"?userid=-4", 200, "User successfully deleted"},
      {"?userid=" + std::to_string(id), 200, "User successfully deleted"},
      {"?userid=" + std::to_string(id), 200, "User successfully deleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = server().del(target + c.query);
    EXPECT_EQ(r.status, c.http);
    // Unlike the update, delete repeats the HTTP status as the body's code, so both are built from
    // one number.
    EXPECT_EQ(r.body, R"({"code":)" + std::to_string(c.http) + R"(,"message":")" + c.message +
                          R"(","status":)" + (c.http == 200 ? "true" : "false") + "}");
  }
  EXPECT_EQ(db().scalar("SELECT count(*) FROM app_users WHERE userid = $1", id), "0");

  // With the table gone under its usual name, even a delete that would match nothing fails.
  db().exec("ALTER TABLE app_users RENAME TO app_users_moved");
  auto failed = server().del(target + "?userid=1");
  db().exec("ALTER TABLE app_users_moved RENAME TO app_users");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(
      failed.body,
      R"x({"code":500,"message":"ERROR: relation \"app_users\" does not exist (SQLSTATE 42P01)","status":false})x");
}
