// A tenant's stores, staff, delivery pricing and slots, and customer-to-store links through the
// real server: listings, plain and console store writes and what they do to the store's users,
// staff passwords, the link's duplicate rule under concurrency, and the customer's shop list.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

using testing_support::HttpResponse;
using testing_support::ServerTest;
using testing_support::TestDatabase;

namespace {

// Both prefixes are joined with the bare route name. Where a test loops over web(...) and mob(...)
// it demands the same answer from each, so a change to one side's handler has to be matched on the
// other.
constexpr const char* kWebTenants = "/live/api/v1/web/tenants/";
constexpr const char* kMobTenants = "/live/api/v1/mob/tenants/";

// The route may carry its query string, as in web("deletelocation") + "?locationid=5". Nothing is
// encoded on the way, so a blank in a value has to be written as %20 by the test.
std::string web(const std::string& route) {
  return kWebTenants + route;
}
std::string mob(const std::string& route) {
  return kMobTenants + route;
}
std::string num(int64_t v) {
  return std::to_string(v);
}

// Rows straight into the tables, with only the columns the tests look at.
struct Seed {
  // Must stay declared ahead of rows: members are initialised in declaration order, and rows is
  // built from db. This is a reference, so the database has to outlive the Seed.
  TestDatabase& db;
  fixtures::Seed rows{db};

  // Looks before inserting, so a second call with the same id leaves the existing row alone.
  // scalar() yields empty text when the SELECT finds no row.
  void area(int64_t id) {
    if (db.scalar("SELECT 1 FROM app_location WHERE applocationid = $1", id).empty()) {
      rows.area({.applocationid = id, .locationname = "Central"});
    }
  }
  // The default category 2 is what the shop list's category filter works against, and LIC-1 is
  // read back there, so changing these values here changes what those tests must expect.
  int64_t tenant(const std::string& name, int64_t categoryid = 2, int64_t applocationid = 1) {
    return rows.tenant({.tenantname = name,
                        .address = "1 Main St",
                        .licenseno = "LIC-1",
                        .registrationno = "REG-1",
                        .categoryid = categoryid,
                        .subcategoryid = 9,
                        .applocationid = applocationid});
  }
  // Opening time 09:00, radius 5 and city Bengaluru are the values that the update tests later
  // expect to find untouched. The status is stored in the spelling given here, so lower case in a
  // listing is the server's doing.
  int64_t store(int64_t tenantid, const std::string& name, const std::string& status = "Active") {
    return rows.store({.tenantid = tenantid,
                       .locationname = name,
                       .city = "Bengaluru",
                       .opentime = "09:00",
                       .deliveryradius = 5,
                       .status = status});
  }
  // A user of a store (locationid 0 for none); password "Secret1" and PIN 4321 in clear.
  int64_t user(int64_t tenantid, int64_t locationid, const std::string& firstname,
               const std::string& token = "") {
    // The city differs from the seeded store's Bengaluru, so a copy from store to user is visible.
    // The authname is built from the first name: user(t, s, "Anu") gets Anu@x, and a repeated
    // first name gives a repeated authname.
    return rows.user({.authname = firstname + "@x",
                      .firstname = firstname,
                      .lastname = "K",
                      .password = "Secret1",
                      .pin = 4321,
                      .configid = 1,
                      .roleid = 2,
                      .tenantid = tenantid,
                      .locationid = locationid,
                      .status = "Active",
                      .userfcmtoken = token,
                      .city = "Mysuru"});
  }
  // The parts are joined into the SQL as they stand. So col may be an expression such as count(*)
  // or string_agg(...), and text inside where needs its own quotes. The result is compared as
  // text, hence "2" and not 2.
  std::string column(const std::string& table, const std::string& col, const std::string& where) {
    return db.scalar("SELECT " + col + " FROM " + table + " WHERE " + where);
  }
  // With count(*) as the column this tells whether the store exists: "1" when it does, "0" once it
  // is deleted, without an error for the missing row.
  std::string store_col(int64_t locationid, const std::string& col) {
    return column("tenantlocations", col, "locationid = " + num(locationid));
  }
  std::string user_col(int64_t userid, const std::string& col) {
    return column("app_users", col, "userid = " + num(userid));
  }
};

// Renames a table or column for the duration of a request, so that its statement fails.
struct Broken {
  TestDatabase& db;
  std::string undo;
  // Broken(db, "tenantlocations", "city") renames city to city_moved and stores the opposite
  // statement in undo. Without a column the whole table is renamed, which makes every statement on
  // it fail and not just those that name one column.
  Broken(TestDatabase& d, const std::string& table, const std::string& column = "") : db(d) {
    if (column.empty()) {
      db.exec("ALTER TABLE " + table + " RENAME TO " + table + "_moved");
      undo = "ALTER TABLE " + table + "_moved RENAME TO " + table;
    } else {
      db.exec("ALTER TABLE " + table + " RENAME COLUMN " + column + " TO " + column + "_moved");
      undo = "ALTER TABLE " + table + " RENAME COLUMN " + column + "_moved TO " + column;
    }
  }
  // The name comes back when the object goes out of scope, also when an ASSERT leaves the test
  // early. Until then the test's own queries fail on the renamed table or column too, so a Broken
  // stands last in its test or in a block of its own.
  ~Broken() { db.exec(undo); }
};

// Bodies are compared as exact text, so the key order code, message, status matters. The code is
// the one inside the body and may differ from the HTTP status. The message is inserted without
// escaping, so an expected message containing quotes is written out as a raw string instead.
std::string envelope(int code, const std::string& message, bool ok) {
  return R"({"code":)" + num(code) + R"(,"message":")" + message + R"(","status":)" +
         (ok ? "true" : "false") + "}";
}

}  // namespace

// Area 1 is seeded once for the suite, not per test. Tests therefore keep apart by making their
// own tenants or by using ids that belong to them, and count rows by those ids instead of over a
// whole table.
class TenantStoresTest : public ServerTest {
 protected:
  // A derived fixture that declares its own SetUpTestSuite hides this one and has to call it by
  // name, or area 1 is missing for its tenants.
  static void SetUpTestSuite() { Seed{db()}.area(1); }
  Seed seed{db()};
};

// ---- store list ----

TEST_F(TenantStoresTest, StoreListReadsEveryTenantIdSpellingAndLowersStatuses) {
  int64_t t = seed.tenant("Listed");
  int64_t open = seed.store(t, "Open", "Active");
  int64_t closed = seed.store(t, "Closed", "InActive");
  for (const std::string& route : {web("gettenantlocations"), mob("gettenantlocations")}) {
    // The fourth spelling pads the id with encoded blanks, which must be trimmed. In the last, an
    // empty tenantid must not win: the server has to go on to tenantId. Each of the five is tried
    // on both routes, so ten requests share the checks below.
    for (const std::string& query : {"?tenantid=" + num(t), "?tenantId=" + num(t), "?tenantID=" + num(t),
                                     "?tenant_id=%20" + num(t) + "%20", "?tenantid=&tenantId=" + num(t)}) {
      SCOPED_TRACE(route + query);
      auto r = server().get(route + query);
      ASSERT_EQ(r.status, 200);
      auto j = r.json();
      EXPECT_EQ(j.at("code"), 200);
      const auto& stores = j.at("details").as_array();
      // An ASSERT, since stores[0] and stores[1] are indexed further down and a shorter list would
      // be read past its end.
      ASSERT_EQ(stores.size(), 2u);
      for (const auto& s : stores) {
        EXPECT_EQ(s.at("tenantid"), t);
        EXPECT_EQ(s.at("roleid"), 0);
        // The rows hold Active and InActive; the listing must answer active and inactive. The
        // expected text is picked by id, so the order of the two stores does not matter.
        EXPECT_EQ(s.at("status"), s.at("locationid") == open ? "active" : "inactive");
      }
      // The loop alone would also pass if the open store were listed twice; this asks for the
      // closed one to be there as well.
      EXPECT_TRUE(stores[0].at("locationid") == closed || stores[1].at("locationid") == closed);
    }
  }
  int64_t empty = seed.tenant("No stores");
  // A tenant without stores, an id that is not a number and no id at all look the same to the
  // caller: success with an empty array, not null.
  for (const std::string& query : {"?tenantid=" + num(empty), std::string("?tenantid=abc"), std::string()}) {
    SCOPED_TRACE(query);
    auto r = server().get(web("gettenantlocations") + query);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"code":200,"details":[],"message":"Success","status":true})");
  }
  // Declared after the last check that needs the table, because the rename holds until the test
  // ends. The tenant id in the request is of no importance, as the statement fails whatever it is.
  Broken moved(db(), "tenantlocations");
  auto failed = server().get(mob("gettenantlocations?tenantid=1"));
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.json().at("message"),
            "Error getting tenant locations: ERROR: relation \"tenantlocations\" does not exist (SQLSTATE "
            "42P01)");
}

// ---- plain store writes ----

TEST_F(TenantStoresTest, PlainCreateStoresTheBodyActiveUnlessToldOtherwise) {
  int64_t t = seed.tenant("Plain");
  for (const std::string& route : {web("createlocation"), mob("createlocation")}) {
    auto r = server().post(
        route, R"({"tenantid":)" + num(t) +
                   R"(,"locationname":"Depot","roleid":4,"deliveryradius":7,"opentime":"08:00"})");
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, envelope(201, "Location Successfully Created", true));
  }
  // The third store states its status and keeps it in the spelling sent. The two before it sent
  // none and became Active.
  auto inactive = server().post(
      web("createlocation"), R"({"tenantid":)" + num(t) + R"(,"locationname":"Shut","status":"InActive"})");
  EXPECT_EQ(inactive.status, 201);
  // Ordering by locationid lines the statuses up with the order of creation, so the text reads as
  // the two defaults followed by the explicit one.
  EXPECT_EQ(
      seed.column("tenantlocations", "string_agg(status, ',' ORDER BY locationid)", "tenantid = " + num(t)),
      "Active,Active,InActive");
  // Only the bodies sent through the two routes of the loop carried radius 7, hence 2 of the
  // tenant's 3 stores.
  EXPECT_EQ(seed.column("tenantlocations", "count(*)", "tenantid = " + num(t) + " AND deliveryradius = 7"),
            "2");
  // A plain store has no account of its own.
  EXPECT_EQ(seed.column("app_users", "count(*)", "tenantid = " + num(t)), "0");

  // The id is sent as a JSON string. A field of the wrong type refuses the whole body; it is not
  // converted to a number.
  auto bad = server().post(web("createlocation"), R"({"tenantid":"1"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, envelope(400, "Invalid request body", false));

  // A body may name its own locationid, and taking one that exists provokes the unique violation,
  // SQLSTATE 23505. Just that code is matched, so the test does not depend on the rest of the
  // database's wording.
  int64_t taken = seed.store(t, "Taken");
  auto dup = server().post(mob("createlocation"), R"({"locationid":)" + num(taken) + "}");
  EXPECT_EQ(dup.status, 409);
  EXPECT_NE(std::string(dup.json().at("message").as_string()).find("(SQLSTATE 23505)"), std::string::npos);
}

TEST_F(TenantStoresTest, PlainUpdateWritesOnlyNonZeroFieldsOfTheNamedStore) {
  int64_t t = seed.tenant("Updated");
  int64_t s = seed.store(t, "Before");
  int64_t staff = seed.user(t, s, "Anu");
  // The body mixes fields to write (name, cancelsecs) with an empty opentime and a zero radius.
  // Empty and zero count as not sent, so this route cannot clear a field: 09:00 and 5 stay.
  auto r =
      server().put(web("updatelocation"), R"({"locationid":)" + num(s) +
                                              R"(,"locationname":"After","opentime":"","deliveryradius":0,)"
                                              R"("cancelsecs":30,"roleid":3})");
  EXPECT_EQ(r.status, 200);
  // The body says 202 while the HTTP status is 200; callers see both, so both are pinned.
  EXPECT_EQ(r.body, envelope(202, "Location update successful", true));
  EXPECT_EQ(seed.store_col(s, "locationname"), "After");
  EXPECT_EQ(seed.store_col(s, "opentime"), "09:00");
  EXPECT_EQ(seed.store_col(s, "deliveryradius"), "5");
  EXPECT_EQ(seed.store_col(s, "cancelsecs"), "30");
  EXPECT_EQ(seed.user_col(staff, "firstname"), "Anu");  // the plain update leaves users alone

  // Nothing set, an unknown store, or no store at all: nothing written, still a success.
  for (const std::string& body :
       {R"({"locationid":)" + num(s) + "}", std::string(R"({"locationid":987654,"city":"X"})"),
        std::string(R"({"locationid":0,"city":"X"})")}) {
    SCOPED_TRACE(body);
    auto same = server().put(mob("updatelocation"), body);
    EXPECT_EQ(same.status, 200);
    EXPECT_EQ(same.body, envelope(202, "Location update successful", true));
  }
  // The request with locationid 0 must not fall back to updating every store. This store keeping
  // its city shows that, and the count below shows it for the whole table.
  EXPECT_EQ(seed.store_col(s, "city"), "Bengaluru");
  EXPECT_EQ(seed.column("tenantlocations", "count(*)", "city = 'X'"), "0");

  auto bad = server().put(web("updatelocation"), "not json");
  EXPECT_EQ(bad.status, 400);
  {
    // The request sets city because the update names just the fields it is given; a body without
    // it would not touch the renamed column. The failure then arrives as HTTP 200 with code 409 in
    // the body.
    Broken moved(db(), "tenantlocations", "city");
    auto failed = server().put(web("updatelocation"), R"({"locationid":)" + num(s) + R"(,"city":"Mysuru"})");
    EXPECT_EQ(failed.status, 200);
    EXPECT_EQ(failed.json().at("code"), 409);
    EXPECT_EQ(failed.json().at("message"),
              "ERROR: column \"city\" of relation \"tenantlocations\" does not exist (SQLSTATE 42703)");
  }
}

// The order of requests matters: the refused ones and the one from another tenant come first,
// while the store still exists, and the owner's own delete comes last.
TEST_F(TenantStoresTest, DeleteNeedsBothIdsAndRemovesOnlyTheTenantsOwnStore) {
  int64_t owner = seed.tenant("Owner");
  int64_t other = seed.tenant("Other");
  int64_t s = seed.store(owner, "Doomed");
  int64_t staff = seed.user(owner, s, "Left");
  const std::string target = web("deletelocation");
  // One number serves as HTTP status and as body code, and the expected status flag follows from
  // it being 200. With both ids missing the location message is expected, so the location is
  // checked before the tenant.
  struct Case {
    std::string query;
    int http;
    const char* message;
  } cases[] = {
      {"", 400, "Invalid location ID"},
      {"?locationid=abc&tenantid=1", 400, "Invalid location ID"},
      {"?locationid=" + num(s), 400, "Invalid tenant ID"},
      {"?locationid=" + num(s) + "&tenantid=x", 400, "Invalid tenant ID"},
      {"?locationid=" + num(s) + "&tenantid=" + num(other), 200, "Location Successfully Deleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = server().del(target + c.query);
    EXPECT_EQ(r.status, c.http);
    EXPECT_EQ(r.body, envelope(c.http, c.message, c.http == 200));
  }
  // The other tenant's request was answered with success although no row matched, so the answer
  // alone proves nothing and the table has to be read.
  EXPECT_EQ(seed.store_col(s, "count(*)"), "1");  // another tenant's request deleted nothing

  auto r = server().del(target + "?locationid=" + num(s) + "&tenantid=" + num(owner));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, envelope(200, "Location Successfully Deleted", true));
  EXPECT_EQ(seed.store_col(s, "count(*)"), "0");
  // Deleting a store does not cascade: the user still points to an id that has no row any more.
  // The staff list has to cope with such users.
  EXPECT_EQ(seed.user_col(staff, "locationid"), num(s));  // users keep the store they had

  Broken moved(db(), "tenantlocations");
  auto failed = server().del(target + "?locationid=1&tenantid=1");
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(
      failed.body,
      R"x({"code":500,"message":"ERROR: relation \"tenantlocations\" does not exist (SQLSTATE 42P01)","status":false})x");
}

// ---- console store writes ----

TEST_F(TenantStoresTest, ConsoleStoreStartsInactiveWithAnAccountThatCannotSignInUntilActivated) {
  int64_t t = seed.tenant("Console");
  // The body asks for status Active and roleid 4 on purpose. The store must come out InActive all
  // the same, and its account gets role 0.
  auto r = server().post(
      web("createtenantlocation"),
      R"({"tenantid":)" + num(t) +
          R"(,"locationname":"Koramangala","email":"kora@shop","contactno":"9800",)"
          R"("address":"5 Road","suburb":"Kora","city":"Bengaluru","state":"KA",)"
          R"("postcode":"560034","partnerid":6,"applocationid":1,"roleid":4,"status":"Active"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, envelope(201, "Tenant Location Successfully Created", true));
  int64_t s = std::stoll(seed.column("tenantlocations", "locationid", "locationname = 'Koramangala'"));
  EXPECT_EQ(seed.store_col(s, "status"), "InActive");
  // The column order here has to match the expected vector below value for value. The email serves
  // as authname too, and the store's name becomes the first name. Password is empty and pin 0, so
  // the account starts without credentials.
  auto account = db().query(
      "SELECT authname, email, firstname, contactno, address, suburb, city, state, postcode, partnerid, "
      "tenantid, applocationid, configid, status, authmode, roleid, password, dialcode, lastname, pin "
      "FROM app_users WHERE locationid = " +
      num(s));
  // Guards account[0] and also shows that one account, not several, was made for the store.
  ASSERT_EQ(account.size(), 1u);
  EXPECT_EQ(account[0],
            (std::vector<std::string>{"kora@shop", "kora@shop", "Koramangala", "9800",     "5 Road",
                                      "Kora",      "Bengaluru", "KA",          "560034",   "6",
                                      num(t),      "1",         "1",           "InActive", "0",
                                      "0",         "",          "+91",         "",         "0"}));

  // A staff member of the new store is kept out until the store is activated from the console.
  auto staff =
      server().post(mob("createstaff"), R"({"authname":"kora-staff@x","password":"Pw-1","configid":1,)"
                                        R"("roleid":2,"status":"Active","tenantid":)" +
                                            num(t) + R"(,"locationid":)" + num(s) + "}");
  EXPECT_EQ(staff.status, 200);
  // configid and roleid repeat what createstaff was sent. The same text is used before and after
  // activation, so a different answer cannot come from different credentials.
  const std::string login = R"({"authname":"kora-staff@x","password":"Pw-1","configid":1,"roleid":2})";
  // The staff member's own row is Active and the password is right, so the 403 comes from the
  // store's status.
  auto refused = server().post("/live/api/v1/web/users/tenant/weblogin", login);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, envelope(403, "Assigned store is inactive. Contact admin.", false));

  auto activated =
      server().put(web("updatetenantlocation"), R"({"locationid":)" + num(s) + R"(,"status":"Active"})");
  EXPECT_EQ(activated.body, envelope(202, "Tenant Location update successful", true));
  EXPECT_EQ(seed.store_col(s, "status"), "Active");
  // Two users belong to the store, its own account and the staff member. The first went from
  // InActive to Active along with the store, the second was Active already.
  EXPECT_EQ(seed.column("app_users", "string_agg(status, ',')", "locationid = " + num(s)), "Active,Active");
  // The same login now succeeds, which confirms that the earlier refusal was not about the name or
  // password.
  auto admitted = server().post("/live/api/v1/web/users/tenant/weblogin", login);
  EXPECT_EQ(admitted.status, 200);
  EXPECT_EQ(admitted.json().at("message"), "Login successful");
}

TEST_F(TenantStoresTest, ConsoleCreateFailuresAnswerInHttp200AndLeaveNothingBehind) {
  // This route reports a body it cannot read as code 400 inside HTTP 200, unlike the plain
  // createlocation, which answers with HTTP 400.
  auto bad = server().post(web("createtenantlocation"), R"({"tenantid":"x"})");
  EXPECT_EQ(bad.status, 200);
  EXPECT_EQ(bad.body, envelope(400, "Invalid request body", false));

  int64_t t = seed.tenant("Rolled back");
  // The rename hits the account's table and leaves tenantlocations whole, so the request fails on
  // the user's part and the store can still be counted afterwards.
  Broken moved(db(), "app_users", "dialcode");
  auto failed =
      server().post(web("createtenantlocation"), R"({"tenantid":)" + num(t) + R"(,"locationname":"Ghost"})");
  EXPECT_EQ(failed.status, 200);
  EXPECT_EQ(
      failed.body,
      R"x({"code":409,"message":"ERROR: column \"dialcode\" of relation \"app_users\" does not exist (SQLSTATE 42703)","status":false})x");
  // Store and account are one unit: when the account cannot be written, no store named Ghost may
  // remain. A leftover row would give 1 here.
  EXPECT_EQ(seed.column("tenantlocations", "count(*)", "tenantid = " + num(t)), "0");
}

TEST_F(TenantStoresTest, ConsoleUpdateCopiesStoreDetailsToItsUsersOnly) {
  // Four users cover the cases: two in the updated store, one in another store of the same tenant
  // and one with locationid 0. Only the first two may change.
  int64_t t = seed.tenant("Propagate");
  int64_t other_tenant = seed.tenant("Elsewhere");
  int64_t s = seed.store(t, "Old name");
  int64_t neighbour = seed.store(t, "Neighbour");
  int64_t at_store = seed.user(t, s, "Store");
  int64_t staff = seed.user(t, s, "Staffer");
  int64_t at_neighbour = seed.user(t, neighbour, "Next");
  int64_t storeless = seed.user(t, 0, "Owner");

  // Three kinds of field are mixed. Name, city, partner and tenant are written; opentime and
  // deliveryradius are sent but ignored by the console route; the empty status counts as not sent.
  auto r = server().put(web("updatetenantlocation"),
                        R"({"locationid":)" + num(s) +
                            R"(,"locationname":"New name","city":"Hubli",)"
                            R"("partnerid":9,"tenantid":)" +
                            num(other_tenant) + R"(,"opentime":"11:00","deliveryradius":9,"status":""})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, envelope(202, "Tenant Location update successful", true));
  EXPECT_EQ(
      db().query("SELECT locationname, city, partnerid, tenantid, opentime, deliveryradius, status FROM "
                 "tenantlocations WHERE locationid = " +
                 num(s))[0],
      (std::vector<std::string>{"New name", "Hubli", "9", num(other_tenant), "09:00", "5", "Active"}));
  // The store's name goes into the users' first name while the last name K stays. The new tenant
  // id moves the users along with the store. This holds for every user of the store, not just its
  // own account.
  for (int64_t u : {at_store, staff}) {
    EXPECT_EQ(db().query("SELECT firstname, lastname, city, partnerid, tenantid, status FROM app_users WHERE "
                         "userid = " +
                         num(u))[0],
              (std::vector<std::string>{"New name", "K", "Hubli", "9", num(other_tenant), "Active"}));
  }
  // The neighbour shares the old tenant and still keeps city and tenant, so the copy goes by
  // locationid and not by tenant.
  for (int64_t u : {at_neighbour, storeless}) {
    EXPECT_EQ(seed.user_col(u, "city"), "Mysuru");
    EXPECT_EQ(seed.user_col(u, "tenantid"), num(t));
  }

  // Fields the console does not manage: nothing written, still a success.
  auto hours =
      server().put(web("updatetenantlocation"), R"({"locationid":)" + num(s) + R"(,"opentime":"06:00"})");
  EXPECT_EQ(hours.body, envelope(202, "Tenant Location update successful", true));
  EXPECT_EQ(seed.store_col(s, "opentime"), "09:00");

  // Without a store id nothing is written: users without a store stay as they are.
  for (const std::string& body :
       {std::string(R"({"city":"Nowhere"})"), std::string(R"({"locationid":0,"city":"Nowhere"})"),
        std::string(R"({"locationid":-1,"city":"Nowhere"})"), std::string("{")}) {
    // Missing, zero and negative ids are refused like the malformed last body, with code 400 in
    // HTTP 200. The plain update differs: it answers success for locationid 0.
    SCOPED_TRACE(body);
    auto refused = server().put(web("updatetenantlocation"), body);
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(refused.body, envelope(400, "Invalid request body", false));
  }
  // This user has locationid 0, so an update run with id 0 would have matched exactly this row.
  EXPECT_EQ(seed.user_col(storeless, "city"), "Mysuru");

  // A failing users' update takes the store's update back with it.
  Broken moved(db(), "app_users", "city");
  auto failed =
      server().put(web("updatetenantlocation"), R"({"locationid":)" + num(s) + R"(,"city":"Dharwad"})");
  EXPECT_EQ(failed.status, 200);
  EXPECT_EQ(failed.json().at("code"), 409);
  // Hubli was set by the first update of this test. Dharwad would mean that the store's part was
  // committed without the users' part. The rename affects app_users alone, so the store's city can
  // still be read.
  EXPECT_EQ(seed.store_col(s, "city"), "Hubli");
}

// ---- staff ----

TEST_F(TenantStoresTest, StaffListShowsUsersOfExistingStoresWithoutSecrets) {
  int64_t t = seed.tenant("Staffed");
  int64_t s = seed.store(t, "Front");
  int64_t a = seed.user(t, s, "Ravi", "tok-r");
  int64_t b = seed.user(t, s, "Uma");
  seed.user(t, 0, "Storeless");
  seed.user(t, 999999, "Gone store");
  // This user is at the listed store but belongs to another tenant. The expected count of two
  // leaves it out, so a member is selected by the user's own tenant.
  seed.user(seed.tenant("Not this one"), s, "Foreign");

  auto r = server().get(mob("getstaffs?tenantid=" + num(t)));
  ASSERT_EQ(r.status, 200);
  auto staff = r.json().at("details").as_array();
  ASSERT_EQ(staff.size(), 2u);
  for (const auto& m : staff) {
    // Matched by id in either order, as the list's order is not fixed by this test.
    EXPECT_TRUE(m.at("userid") == a || m.at("userid") == b);
    // The rows hold Secret1, 4321, an authname and configid 1, so the empty and zero values below
    // show that the server blanks them and not that they were unset.
    EXPECT_EQ(m.at("password"), "");
    EXPECT_EQ(m.at("pin"), 0);
    EXPECT_EQ(m.at("authname"), "");
    EXPECT_EQ(m.at("configid"), 0);
    EXPECT_EQ(m.at("roleid"), 2);
    EXPECT_EQ(m.at("locationname"), "Front");
    EXPECT_EQ(std::string(m.at("fullname").as_string()), std::string(m.at("firstname").as_string()) + " K");
  }
  // Without a match details is null here, whereas the store list answers with an empty array.
  // Clients see the difference, so neither may be changed to suit the other.
  for (const char* query : {"?tenantid=abc", "?tenantid=424242", ""}) {
    auto none = server().get(mob("getstaffs") + query);
    EXPECT_EQ(none.body, R"({"code":200,"details":null,"message":"Success","status":true})");
  }
}

TEST_F(TenantStoresTest, StaffCreationHashesThePasswordAndNeverShowsIt) {
  auto r =
      server().post(mob("createstaff"), R"({"authname":"new-staff@x","password":"Hidden-77","pin":7319846,)"
                                        R"("roleid":3,"locationid":4,"tenantid":2,"status":"Active"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, envelope(201, "Staff created successfully", true));
  std::string where = "authname = 'new-staff@x'";
  // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
  // that the stored text begins with the Argon2id marker.
  EXPECT_EQ(seed.column("app_users", "password", where).rfind("$argon2id$", 0), 0u);
  // The three columns are joined by commas to check them in one read. Unlike the password, the pin
  // is stored as sent.
  EXPECT_EQ(seed.column("app_users", "pin || ',' || roleid || ',' || locationid", where), "7319846,3,4");

  // A blank password is kept as it is, so the account asks for one at its first sign-in.
  auto blank = server().post(mob("createstaff"), R"({"authname":"blank-staff@x","password":"  "})");
  EXPECT_EQ(blank.status, 200);
  // Both blanks must survive: the value is neither trimmed nor hashed. A hash of blanks would look
  // like a real password.
  EXPECT_EQ(seed.column("app_users", "password", "authname = 'blank-staff@x'"), "  ");

  auto bad = server().post(mob("createstaff"), R"({"roleid":"3"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, envelope(400, "Invalid request body", false));

  // Sending a userid that is taken forces the insert to fail after the request was accepted, which
  // is the case where a statement's values could reach the log.
  std::string existing = seed.column("app_users", "userid", where);
  auto dup =
      server().post(mob("createstaff"), R"({"userid":)" + existing +
                                            R"(,"authname":"dup@x","password":"Hidden-88","pin":7319847})");
  // HTTP 500 around code 409 is particular to this route; createlocation uses 409 for both.
  EXPECT_EQ(dup.status, 500);
  auto j = dup.json();
  EXPECT_EQ(j.at("code"), 409);
  EXPECT_NE(std::string(j.at("message").as_string()).find("(SQLSTATE 23505)"), std::string::npos);
  // Read after the last request, so the output of the successful and of the failed creation is
  // searched. The second pin was sent just with the failed one, and its seven digits are unlikely
  // to turn up by chance.
  std::string logs = server().stdout_text() + server().stderr_text();
  for (const char* secret : {"Hidden-77", "Hidden-88", "$argon2id$", "7319847"}) {
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
  }
}

// ---- pricing and slots ----

TEST_F(TenantStoresTest, PricingIsTheNewestRowOfTheLatestDate) {
  // Hides the fixture's seed member in this test, because pricing rows are inserted through the
  // fixtures type itself.
  fixtures::Seed seed{db()};
  struct Price {
    int64_t id;
    const char* date;
    double base, perkm, other;
    const char* slab;
    int minkm, maxkm;
  };
  // Trace: the latest date is 2024-06-01, shared by 502 and 503, and the higher id 503 wins. Row
  // 499 is inserted last but has an older date, so picking the last row inserted would fail.
  for (const Price& p :
       {Price{501, "2024-05-01", 9, 9, 9, "old", 0, 0}, Price{502, "2024-06-01", 20, 1.5, 0.1, "first", 1, 5},
        Price{503, "2024-06-01", 25, 2.5, 0.1, "second", 2, 8},
        Price{499, "2024-05-15", 1, 1, 1, "older", 0, 0}}) {
    seed.pricing({.tenantpricingid = p.id,
                  .tenantid = 77,
                  .pricingdate = p.date,
                  .baseprice = p.base,
                  .priceperkm = p.perkm,
                  .othercharges = p.other,
                  .slab = p.slab,
                  .minkm = p.minkm,
                  .maxkm = p.maxkm});
  }
  // The area in the query does not narrow the search: the chosen row has applocationid 0 and is
  // found with applocationid=3.
  auto r = server().get(mob("gettenantpricing?tenantid=77&applocationid=3"));
  EXPECT_EQ(r.status, 200);
  // The exact text also fixes how numbers and dates are written: 25 without decimals, 0.1 without
  // rounding noise, and the plain date as midnight with a Z.
  EXPECT_EQ(r.body,
            R"({"code":200,"details":{"tenantpricingid":503,"pricingid":0,"tenantid":77,"applocationid":0,)"
            R"("pricingtypeid":0,"slab":"second","configid":0,"pricingdate":"2024-06-01T00:00:00Z",)"
            R"("baseprice":25,"priceperkm":2.5,"minkm":2,"maxkm":8,"orders":0,"othercharges":0.1},)"
            R"("message":"Success","status":true})");

  // A tenant without pricing is no error: details is still an object, with id 0 to mark that
  // nothing was found.
  auto none = server().get(mob("gettenantpricing?tenantid=78"));
  EXPECT_EQ(none.json().at("details").at("tenantpricingid"), 0);
  // Zero and unreadable ids are treated like a missing one. The answer is HTTP 200 with code 500
  // in the body.
  for (const char* query : {"", "?tenantid=abc", "?tenantid=0"}) {
    SCOPED_TRACE(query);
    auto missing = server().get(mob("gettenantpricing") + query);
    EXPECT_EQ(missing.status, 200);
    EXPECT_EQ(missing.body, envelope(500, "tenantid is required", false));
  }
}

// The table has the three slot texts and nothing else (no key to order by): the first row as stored.
TEST_F(TenantStoresTest, SlotsAreTheFirstRowOrEmpty) {
  // Has to run before the insert below, as it needs the table empty. No row gives an object with
  // three empty texts, not null.
  auto empty = server().get(mob("gettenantslot"));
  EXPECT_EQ(empty.body,
            R"({"code":200,"details":{"slot1":"","slot2":"","slot3":""},"message":"Success","status":true})");
  db().exec(
      "INSERT INTO tenantslot (slot1, slot2, slot3) VALUES ('9-12', '12-3', '3-6'), ('late', 'x', 'y')");
  auto r = server().get(mob("gettenantslot"));
  EXPECT_EQ(
      r.body,
      R"({"code":200,"details":{"slot1":"9-12","slot2":"12-3","slot3":"3-6"},"message":"Success","status":true})");
  Broken moved(db(), "tenantslot");
  auto failed = server().get(mob("gettenantslot"));
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(
      failed.body,
      R"x({"code":500,"message":"Error getting tenant slots: ERROR: relation \"tenantslot\" does not exist (SQLSTATE 42P01)","status":false})x");
}

// ---- customer links ----

TEST_F(TenantStoresTest, LinkIsCreatedOncePerCustomerAndStore) {
  // moduleid 7 is sent so that the 0 expected in the answer and in the table shows that the server
  // does not take it from the request.
  auto r =
      server().post(web("createtenantcustomer"), R"({"moduleid":7,"tenantid":3,"locationid":31,)"
                                                 R"("customerid":500,"customerlocationid":12,"status":1})");
  EXPECT_EQ(r.status, 200);
  auto j = r.json();
  EXPECT_EQ(j.at("code"), 200);
  EXPECT_EQ(j.at("message"), "Tenant customer created successfully");
  const auto& link = j.at("data");
  int64_t id = link.at("tenantcustomerid").as_int64();
  EXPECT_GT(id, 0);
  EXPECT_EQ(link.at("moduleid"), 0);
  EXPECT_EQ(link.at("customerlocationid"), 12);
  EXPECT_EQ(link.at("created"), link.at("updated"));
  // The columns are compared as PostgreSQL text, where t stands for true. The last two check that
  // created is filled and that updated starts out equal to it.
  EXPECT_EQ(db().query("SELECT moduleid, tenantid, locationid, customerid, status, created IS NOT NULL, "
                       "created = updated FROM tenantcustomers WHERE tenantcustomerid = " +
                       num(id))[0],
            (std::vector<std::string>{"0", "3", "31", "500", "1", "t", "t"}));

  // The same customer and store again, whichever tenant the request names.
  for (const std::string& route : {web("createtenantcustomer"), mob("createtenantcustomer")}) {
    // Tenant 4 replaces tenant 3 while store and customer stay the same. The refusal shows that
    // the tenant is not part of what makes a link a duplicate.
    auto again = server().post(route, R"({"tenantid":4,"locationid":31,"customerid":500})");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(
        again.body,
        R"({"code":409,"data":{},"message":"Customer already assigned to this location","status":false})");
  }
  auto bad = server().post(mob("createtenantcustomer"), R"({"customerid":"500"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, R"({"code":400,"data":{},"message":"Invalid request body","status":false})");

  // A refused insert is only logged. (A constraint, not a renamed column: the link's look-up
  // reads every column and must keep its shape.)
  db().exec("ALTER TABLE tenantcustomers ADD CONSTRAINT no_store_32 CHECK (locationid <> 32) NOT VALID");
  auto failed = server().post(mob("createtenantcustomer"), R"({"locationid":32,"customerid":500})");
  // Dropped straight after the request, before any check, so the constraint does not linger for
  // other tests that use the table.
  db().exec("ALTER TABLE tenantcustomers DROP CONSTRAINT no_store_32");
  EXPECT_EQ(failed.status, 200);
  EXPECT_EQ(failed.body,
            R"({"code":500,"data":{},"message":"Failed to create tenant customer","status":false})");
  // The client gets a general message; the database's own text, with the constraint's name, is
  // expected in the server's error output.
  EXPECT_NE(server().stderr_text().find(" Error inserting tenant customer: ERROR: new row for relation "
                                        "\"tenantcustomers\" violates check constraint \"no_store_32\""),
            std::string::npos);
}

TEST_F(TenantStoresTest, SimultaneousLinkRequestsStoreOneLink) {
  constexpr int kRequests = 8;
  // Sized before the threads start: each thread writes to its own element and the vector does not
  // grow, so no lock is needed.
  std::vector<HttpResponse> answers(kRequests);
  std::vector<std::thread> clients;
  for (int i = 0; i < kRequests; ++i) {
    clients.emplace_back([&answers, i] {
      answers[i] = testing_support::http(server().port(), "POST", web("createtenantcustomer"),
                                         R"({"tenantid":5,"locationid":51,"customerid":600})");
    });
  }
  // All threads must be joined before answers is read, and before it goes out of scope, since they
  // hold a reference to it.
  for (auto& c : clients) {
    c.join();
  }
  int created = 0, refused = 0;
  for (const auto& a : answers) {
    EXPECT_EQ(a.status, 200);
    auto code = a.json().at("code");
    // A comparison adds 1 or 0. With eight requests the totals have to be 1 and 7; a look-up
    // followed by an unprotected insert could let two requests through.
    created += code == 200;
    refused += code == 409;
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(refused, kRequests - 1);
  // The answers could be right and the table wrong, so the rows are counted too. Customer 600 and
  // store 51 belong to this test.
  EXPECT_EQ(seed.column("tenantcustomers", "count(*)", "customerid = 600 AND locationid = 51"), "1");
}

// ---- the customer's shop list ----

class ShopListTest : public TenantStoresTest {
 protected:
  // The orders and the request URLs write 700 as a literal, so this constant cannot be changed
  // alone.
  static constexpr int64_t kCustomer = 700;
  struct Shops {
    int64_t grocer = 0, grocer_store = 0, pharmacy = 0, pharmacy_store = 0;
  };
  // GoogleTest makes a new fixture object for each test, so ids found in the suite's setup are
  // kept in a static and not in a member. The setup must have run before a test reads them.
  static Shops& shops() {
    static Shops s;
    return s;
  }
  static void SetUpTestSuite() {
    TenantStoresTest::SetUpTestSuite();
    Seed seed{db()};
    Shops& s = shops();
    // The categories 2 and 5 differ so that the filter categoryid=5 can separate the two tenants.
    s.grocer = seed.tenant("Grocer", 2);
    s.grocer_store = seed.store(s.grocer, "Grocer Main");
    s.pharmacy = seed.tenant("Pharmacy", 5);
    s.pharmacy_store = seed.store(s.pharmacy, "Pharmacy One");
    // Tenant 999 is given no row of its own. The store and its link exist, which leaves the
    // missing tenant as the reason for dropping it from the list.
    int64_t lost = seed.store(999, "Store of no tenant");
    // The shop list shows one token per shop. The expected tok-z is both the later and the greater
    // of the two, and tok-a must not appear.
    seed.user(s.grocer, s.grocer_store, "A", "tok-a");
    seed.user(s.grocer, s.grocer_store, "B", "tok-z");
    // int64_t{999} is spelled out because the elements of the braced list must all have the same
    // pair type.
    for (auto [tenant, store] : {std::pair{s.grocer, s.grocer_store}, std::pair{s.pharmacy, s.pharmacy_store},
                                 std::pair{int64_t{999}, lost}}) {
      seed.rows.tenant_customer({.tenantid = tenant, .locationid = store, .customerid = kCustomer});
    }
    // Two orders with the grocer (from any store, in any status); one of another customer.
    seed.rows.order(
        {.tenantid = s.grocer, .locationid = s.grocer_store, .customerid = 700, .orderstatus = "delivered"});
    // Cancelled and without a store, yet counted: together with the delivered order it makes the 2
    // expected for the grocer.
    seed.rows.order({.tenantid = s.grocer, .locationid = 0, .customerid = 700, .orderstatus = "cancelled"});
    // Placed by customer 701, so the pharmacy's count for customer 700 has to stay 0. A count over
    // all customers would give 1.
    seed.rows.order({.tenantid = s.pharmacy,
                     .locationid = s.pharmacy_store,
                     .customerid = 701,
                     .orderstatus = "pending"});
    // Six rows in mixed order against an expected list of five, 10 to 50: this shows both the
    // sorting by id and the cut after the fifth, with 60 left out.
    for (int id : {40, 10, 30, 60, 20, 50}) {
      seed.rows.product_subcategory({.subcatid = id,
                                     .categoryid = 1,
                                     .subcatname = "Sub " + num(id),
                                     .created = "2024-05-01 10:15:00"});
    }
  }
  // Sorting makes the comparison independent of the order in the answer. Expected lists must
  // therefore be in ascending id order, which is why the grocer, created first, stands before the
  // pharmacy.
  static std::vector<int64_t> tenants_of(const boost::json::value& details) {
    std::vector<int64_t> out;
    for (const auto& t : details.as_array()) {
      out.push_back(t.at("tenantid").as_int64());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ShopListTest, ListsLinkedTenantsWithOrderCountsTokensAndSubcategories) {
  const Shops& s = shops();
  auto r = server().get(mob("getcustomertenants?customerid=700"));
  ASSERT_EQ(r.status, 200);
  auto j = r.json();
  EXPECT_EQ(j.at("message"), "Success");
  const auto& list = j.at("details").as_array();
  ASSERT_EQ(list.size(), 2u);  // the store whose tenant does not exist is left out
  for (const auto& shop : list) {
    // Decides which shop's values to expect, so the two entries may come in either order.
    bool grocer = shop.at("tenantid") == s.grocer;
    EXPECT_EQ(shop.at("orderscount"), grocer ? 2 : 0);
    EXPECT_EQ(shop.at("userfcmtoken"), grocer ? "tok-z" : "");
    EXPECT_EQ(shop.at("locationid"), grocer ? s.grocer_store : s.pharmacy_store);
    EXPECT_EQ(shop.at("locationname"), grocer ? "Grocer Main" : "Pharmacy One");
    EXPECT_EQ(shop.at("licenseno"), "LIC-1");
    EXPECT_EQ(shop.at("pickuplocationid"), 0);
    const auto& subs = shop.at("productsubcategory").as_array();
    ASSERT_EQ(subs.size(), 5u);
    for (size_t i = 0; i < subs.size(); ++i) {
      // Index 0 expects id 10 and index 4 expects 50, so the position is checked as well as the
      // content.
      EXPECT_EQ(subs[i].at("subcatid"), 10 * int64_t(i + 1));
    }
    EXPECT_EQ(subs[0].at("created"), "2024-05-01T10:15:00Z");
    // The seed sets created but not updated; a missing time is answered as the year 1 and not as
    // null or empty text.
    EXPECT_EQ(subs[0].at("updated"), "0001-01-01T00:00:00Z");
  }
  // The server logs the length of the list it found, 2 here. The capacity after it is left open
  // because the test does not fix its value.
  EXPECT_NE(server().stderr_text().find("len=2 cap="), std::string::npos);

  // Filters add up: in the last case the grocer passes tenant=1 but not category 5, and the
  // pharmacy the other way round, so nothing is left. Values that are not numbers switch their
  // filter off instead of failing the request.
  struct Case {
    std::string query;
    std::vector<int64_t> tenants;
  } cases[] = {
      {"&tenant=1", {s.grocer}},       {"&tenant=2", {s.grocer, s.pharmacy}},
      {"&categoryid=5", {s.pharmacy}}, {"&categoryid=abc&tenant=x", {s.grocer, s.pharmacy}},
      {"&categoryid=5&tenant=1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto filtered = server().get(mob("getcustomertenants?customerid=700") + c.query);
    ASSERT_EQ(filtered.status, 200);
    EXPECT_EQ(tenants_of(filtered.json().at("details")), c.tenants);
  }
}

TEST_F(ShopListTest, RefusesAMissingCustomerAndAnswersEmptyListsOtherwise) {
  // Zero is what an absent or unreadable id amounts to, so all five are refused alike. 1.5 is not
  // cut down to 1.
  for (const char* query : {"", "?customerid=", "?customerid=0", "?customerid=abc", "?customerid=1.5"}) {
    SCOPED_TRACE(query);
    auto r = server().get(mob("getcustomertenants") + query);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, R"({"code":400,"details":[],"message":"Invalid customerid","status":false})");
  }
  // A negative id passes the check, which refuses zero but not numbers below it, and like an
  // unknown customer it simply finds no links.
  for (const char* query : {"?customerid=-4", "?customerid=424242"}) {
    SCOPED_TRACE(query);
    auto r = server().get(mob("getcustomertenants") + query);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"code":200,"details":[],"message":"Success","status":true})");
  }
  // Customer 700 has linked shops, so the request needs the subcategories and fails on them. Even
  // then details is an empty array, which spares the client a separate case.
  Broken moved(db(), "productsubcategories");
  auto failed = server().get(mob("getcustomertenants?customerid=700"));
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(
      failed.body,
      R"x({"code":500,"details":[],"message":"ERROR: relation \"productsubcategories\" does not exist (SQLSTATE 42P01)","status":false})x");
}
