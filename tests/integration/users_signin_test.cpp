// The three sign-ins through the real server: their decision ladders, push tokens, password
// hashing of legacy rows, and read failures during a web sign-in.
#include <optional>
#include <string>

#include "integration/users_fixture.hpp"
#include "support/harness.hpp"

using testing_support::HttpResponse;
using testing_support::ServerTest;

namespace {

// Posts sign-in requests to one mobile and two web routes of a running server, then checks the
// answers and what was written to the user's row. The suite seeds one tenant, an open and a closed
// store, and accounts that differ in the one point that decides their sign-in; tests find them
// through shared ids. Those rows last for the whole suite, and a successful web sign-in changes
// them: it replaces a plain-text password by its hash and stores a push token if one is sent.
// Tests that depend on an untouched password or token mostly add accounts of their own.
constexpr const char* kMobile = "/live/api/v1/mob/users/tenant/login";
constexpr const char* kApp = "/live/api/v1/web/users/applogin";
constexpr const char* kWeb = "/live/api/v1/web/users/tenant/weblogin";

// Seeds accounts the way other systems leave them: straight into the tables.
struct Seed : users_fixture::common_seed {
  // The area is stored on the tenant as well as on its users. Partner 7 is set here and not on the
  // users, so a sign-in answer that shows 7 took it from the tenant.
  int64_t tenant(const std::string& name, int64_t area) {
    return rows.tenant({.tenantname = name,
                        .address = "1 Main St",
                        .city = "Bengaluru",
                        .state = "KA",
                        .postcode = "560001",
                        .latitude = "12.9",
                        .longitude = "77.6",
                        .moduleid = 3,
                        .categoryid = 31,
                        .subcategoryid = 41,
                        .applocationid = area,
                        .partnerid = 7});
  }
  // The status goes in as given, so a test can store an odd spelling such as "inActive".
  int64_t store(int64_t tenantid, const std::string& name, const std::string& status) {
    return rows.store({.tenantid = tenantid, .locationname = name, .status = status});
  }

  // The accounts below are filled in by position, so the order of these fields matters: the last
  // five are all integers, and swapping two of them would still compile. An absent password
  // differs from a blank one, and the web sign-ins treat the two differently.
  struct Account {
    std::string authname;
    std::string contactno;
    std::optional<std::string> password;
    std::optional<std::string> status = "Active";
    int64_t roleid = 2;
    int64_t tenantid = 0;
    int64_t locationid = 0;
    int64_t applocationid = 0;
    int64_t configid = 1;
  };
  // Each account starts with "old-token", so a test can tell a token that was left alone from one
  // that was written.
  int64_t user(const Account& a) {
    // An absent password or status is stored as NULL.
    return rows.user({.authname = a.authname,
                      .firstname = "Asha",
                      .lastname = "Rao",
                      .contactno = a.contactno,
                      .password = testing_support::sql_value(a.password),
                      .pin = 4321,
                      .configid = a.configid,
                      .roleid = a.roleid,
                      .tenantid = a.tenantid,
                      .locationid = a.locationid,
                      .applocationid = a.applocationid,
                      .status = testing_support::sql_value(a.status),
                      .userfcmtoken = "old-token"});
  }
};

// The configuration is fixed at 1; cases for another one write their JSON by hand. An empty name
// or password is still sent as empty text, while an empty token or contact number is left out of
// the body. Serialising also escapes tabs and quotes in a password.
std::string login_body(const std::string& authname, const std::string& password, int64_t roleid = 2,
                       const std::string& token = "", const std::string& contactno = "") {
  boost::json::object o{{"authname", authname}, {"password", password}, {"configid", 1}, {"roleid", roleid}};
  if (!token.empty()) {
    o["userfcmtoken"] = token;
  }
  if (!contactno.empty()) {
    o["contactno"] = contactno;
  }
  return boost::json::serialize(o);
}

}  // namespace

class SignInTest : public ServerTest {
 protected:
  // Ids of the shared rows, filled in once by SetUpTestSuite and zero before that.
  struct Ids {
    int64_t tenant = 0, open_store = 0, closed_store = 0;
    int64_t owner = 0, plain = 0, blank = 0, null_password = 0, closed = 0, no_tenant = 0;
  };
  // The case tables build expected bodies from these ids, so they must be read inside a test,
  // after the suite has been seeded.
  static Ids& ids() {
    static Ids ids;
    return ids;
  }

  // The tenant comes first because stores and users need its id, and the stores come before the
  // users assigned to them.
  static void SetUpTestSuite() {
    Seed s{db()};
    s.area(1, "Central");
    Ids& i = ids();
    // The angle brackets let a later test see how the answer escapes them.
    i.tenant = s.tenant("Fresh <Mart>", 1);
    i.open_store = s.store(i.tenant, "Indiranagar", "Active");
    i.closed_store = s.store(i.tenant, "Koramangala", "inActive");
    i.owner = s.user({"owner@x", "9000000001", "Secret1", "Active", 2, i.tenant, i.open_store, 1});
    // The ladder test expects this password to be plain text still. The push-token test signs the
    // account in, which hashes it, so it has to run after the ladder test.
    i.plain = s.user({"plain@x", "9000000002", "Secret1", "Active", 2, i.tenant, i.open_store, 1});
    // Three blanks count as no password, which leads to the set-up answer.
    i.blank = s.user({"blank@x", "9000000003", "   ", "Active", 2, i.tenant, i.open_store, 1});
    // Both inactive and without a password, so the answer shows which of the two is met first.
    i.null_password = s.user({"nullpw@x", "9000000004", std::nullopt, "InActive", 2, i.tenant, 0, 1});
    // Its user is active and its password is good; the closed store alone refuses the sign-in.
    i.closed = s.user({"closed@x", "9000000005", "Secret1", "Active", 2, i.tenant, i.closed_store, 1});
    i.no_tenant = s.user({"solo@x", "9000000006", "Secret1", "Active", 2, 0, 0, 1});
    // The first three spellings count as inactive whatever their case. "In Active" has a blank
    // inside, is not recognised as inactive and signs in. The status is part of the name, as in
    // "status-INACTIVE@x", so a case can pick its row.
    for (const char* status : {"inactive", "INACTIVE", "InActive", "In Active"}) {
      s.user({std::string("status-") + status + "@x", "", "Secret1", status, 2, i.tenant, 0, 1});
    }
  }

  static HttpResponse post(const char* path, const std::string& body) { return server().post(path, body); }
};

// One row per step of the web ladders. Both web sign-ins get the same request; the tenant web
// sign-in answers with the body's code as HTTP status and, for an empty key, status true.
TEST_F(SignInTest, WebSignInLaddersAnswerEveryStep) {
  // A case shows which check wins when two could apply. The InActive account with the password
  // "wrong" gets 403, so status is tested before the password. The closed store needs the right
  // password to be reached, so it comes later. The role matters to the tenant web sign-in alone:
  // owner@x sent with role 5 succeeds on the app route and gets 403 on the other.
  struct Case {
    const char* name;
    std::string body;
    // Differs from web_http where the app route reports a refusal inside a 200 answer. A blank
    // stored password gives HTTP 200 with code 409 in the body there, and HTTP 409 with the same
    // body on the tenant web route.
    int app_http;
    std::string app_body;  // empty: a successful sign-in, checked below
    int web_http;
    std::string web_body;  // empty: as app_body
  } cases[] = {
      {"malformed body", "{\"authname\": 5}", 400,
       R"({"code":400,"message":"Invalid request body","status":false})", 400, ""},
      {"no key", login_body("", "Secret1"), 400,
       R"({"code":400,"message":"authname or contactno required","status":false})", 400,
       R"({"code":400,"message":"authname or contactno required","status":true})"},
      {"unknown name", login_body("nobody@x", "Secret1"), 409,
       R"({"code":409,"message":"Invalid Email","status":false,"tenantform":true})", 409, ""},
      {"other configuration", R"({"authname":"owner@x","password":"Secret1","configid":6,"roleid":2})", 409,
       R"({"code":409,"message":"Invalid Email","status":false,"tenantform":true})", 409, ""},
      {"inactive lower", login_body("status-inactive@x", "Secret1"), 403,
       R"({"code":403,"message":"Inactive Account. Contact admin.","status":false})", 403, ""},
      {"inactive upper", login_body("status-INACTIVE@x", "Secret1"), 403,
       R"({"code":403,"message":"Inactive Account. Contact admin.","status":false})", 403, ""},
      {"inactive mixed", login_body("status-InActive@x", "wrong"), 403,
       R"({"code":403,"message":"Inactive Account. Contact admin.","status":false})", 403, ""},
      {"role differs", login_body("owner@x", "Secret1", 5), 200, "", 403,
       R"({"code":403,"message":"Unauthorized email.","status":false})"},
      {"blank stored password", login_body("blank@x", "anything"), 200,
       R"({"code":409,"details":{"setup":true,"userid":)" + std::to_string(ids().blank) +
           R"(},"message":"Please setup a password.","status":true,"tenantform":true})",
       409, ""},
      // A NULL password ends the look-up before the status and the role: the inactive account is
      // asked to set up a password, and the tenant web sign-in sees role 0.
      {"null password, inactive", login_body("nullpw@x", "x"), 200,
       R"({"code":409,"details":{"setup":true,"userid":)" + std::to_string(ids().null_password) +
           R"(},"message":"Please setup a password.","status":true,"tenantform":true})",
       403, R"({"code":403,"message":"Unauthorized email.","status":false})"},
      {"empty given password", login_body("plain@x", ""), 200,
       R"({"code":401,"message":"Password is required","status":true,"tenantform":true})", 401, ""},
      {"blank given password", login_body("plain@x", " \t"), 200,
       R"({"code":401,"message":"Password is required","status":true,"tenantform":true})", 401, ""},
      {"non-breaking space given", login_body("plain@x", "\u00a0\u2003"), 200,
       R"({"code":401,"message":"Password is required","status":true,"tenantform":true})", 401, ""},
      {"wrong case", login_body("plain@x", "secret1"), 401,
       R"({"code":401,"message":"Incorrect password","status":false,"tenantform":true})", 401, ""},
      {"trailing blank", login_body("plain@x", "Secret1 "), 401,
       R"({"code":401,"message":"Incorrect password","status":false,"tenantform":true})", 401, ""},
      {"inactive store", login_body("closed@x", "Secret1"), 403,
       R"({"code":403,"message":"Assigned store is inactive. Contact admin.","status":false})", 403, ""},
      {"status with a blank", login_body("status-In Active@x", "Secret1"), 200, "", 200, ""},
      {"by contact number", login_body("", "Secret1", 2, "", "9000000001"), 200, "", 200, ""},
      {"name wins over number", login_body("owner@x", "Secret1", 2, "", "0000"), 200, "", 200, ""},
  };
  // The app route goes first, and its success hashes a plain password. For the "In Active" account
  // the web request that follows is therefore checked against the hash, so that row covers both
  // forms.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = post(kApp, c.body);
    auto web = post(kWeb, c.body);
    EXPECT_EQ(app.status, c.app_http);
    EXPECT_EQ(web.status, c.web_http);
    if (!c.app_body.empty()) {
      EXPECT_EQ(app.body, c.app_body);
    } else {
      EXPECT_EQ(app.json().at("message"), "Login successful");
    }
    // An empty web_body falls back to app_body, and if that is empty too, a successful sign-in is
    // expected. In "role differs" just app_body is empty, so the app route must succeed while the
    // web route must answer its own text.
    const std::string& web_body = c.web_body.empty() ? c.app_body : c.web_body;
    if (!web_body.empty()) {
      EXPECT_EQ(web.body, web_body);
    } else {
      EXPECT_EQ(web.json().at("message"), "Login successful");
    }
  }
  // The plain-text row was never signed in successfully: it is still stored as it was.
  EXPECT_EQ(Seed{db()}.column(ids().plain, "password"), "Secret1");
}

// Checks the record of a user with tenant, store and area, whose names come from those other rows.
TEST_F(SignInTest, SuccessfulWebSignInAnswersTheTenantUserWithoutSecrets) {
  auto r = post(kWeb, login_body("owner@x", "Secret1"));
  ASSERT_EQ(r.status, 200);
  auto j = r.json().as_object();
  EXPECT_EQ(j.at("code"), 200);
  EXPECT_EQ(j.at("status"), true);
  // The refusals that concern the name or the password carry this flag; a success must not have it
  // at all.
  EXPECT_FALSE(j.contains("tenantform"));
  auto d = j.at("details").as_object();
  EXPECT_EQ(d.at("userid"), ids().owner);
  EXPECT_EQ(d.at("password"), "");
  EXPECT_EQ(d.at("pin"), 0);
  EXPECT_EQ(d.at("fullname"), "Asha Rao");
  EXPECT_EQ(d.at("tenantname"), "Fresh <Mart>");
  EXPECT_EQ(d.at("locationname"), "Indiranagar");
  EXPECT_EQ(d.at("applocation"), "Central");
  EXPECT_EQ(d.at("applocationid"), 1);
  EXPECT_EQ(d.at("partnerid"), 7);
  EXPECT_EQ(d.at("appradius"), 15);
  // Empty although the tenant was seeded with an address.
  EXPECT_EQ(d.at("address"), "");
  // Parsing turns the escapes back into brackets, so this one looks at the raw body.
  EXPECT_NE(r.body.find("\"tenantname\":\"Fresh \\u003cMart\\u003e\""), std::string::npos);
  auto app = post(kApp, login_body("owner@x", "Secret1"));
  // Both web routes must give the same record for the same user.
  EXPECT_EQ(app.json().at("details"), r.json().at("details"));

  // A user without a tenant signs in with an empty record.
  auto solo = post(kWeb, login_body("solo@x", "Secret1"));
  EXPECT_EQ(solo.status, 200);
  // The user's own id is missing from the answer too, though the sign-in itself succeeded.
  EXPECT_EQ(solo.json().at("details").at("userid"), 0);
}

TEST_F(SignInTest, LegacyPlainPasswordIsReplacedByItsHashOnSuccess) {
  Seed s{db()};
  // The blank and the quote in the password show that it is neither trimmed nor broken on its way
  // into SQL. A separate account keeps the shared ones out of this change.
  int64_t id = s.user({"legacy@x", "9100000001", "Pa ss'1", "Active", 2, ids().tenant, 0, 1});
  // Matches against the plain text and, on success, replaces it in the row.
  EXPECT_EQ(post(kApp, login_body("legacy@x", "Pa ss'1")).status, 200);
  std::string stored = s.column(id, "password");
  EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
  EXPECT_EQ(stored.find("Pa ss'1"), std::string::npos);
  // The hash is checked as exactly as the plain text was.
  EXPECT_EQ(post(kWeb, login_body("legacy@x", "Pa ss'1")).status, 200);
  EXPECT_EQ(post(kWeb, login_body("legacy@x", "Pa ss'1 ")).status, 401);
  EXPECT_EQ(post(kApp, login_body("legacy@x", "pa ss'1")).status, 401);
  // Argon2 hashes normally carry a random salt, so hashing again would give other text. An equal
  // value shows that the second success and the two refusals left the hash alone.
  EXPECT_EQ(s.column(id, "password"), stored);
  // Searches for part of the password, so a cut or quoted form in the log would be found as well.
  EXPECT_EQ(server().stdout_text().find("Pa ss"), std::string::npos);
}

// Follows one account from creation through a password change to deactivation, so each step relies
// on the one before it.
TEST_F(SignInTest, AccountsCreatedThroughTheApiSignInWithTheirHashedPassword) {
  auto created = server().post("/live/api/v1/web/users/create",
                               R"({"authname":"new@x","password":"N3w pass","configid":1,"roleid":4,)"
                               R"("tenantid":)" +
                                   std::to_string(ids().tenant) + R"(,"applocationid":1,"status":"Active"})");
  ASSERT_EQ(created.status, 201);
  int64_t id = created.json().at("details").at("userid").as_int64();
  EXPECT_EQ(Seed{db()}.column(id, "password").rfind("$argon2id$", 0), 0u);

  // The account has role 4, so the tenant web sign-in must be sent that role; the app request
  // below uses the default 2 and still succeeds.
  EXPECT_EQ(post(kWeb, login_body("new@x", "N3w pass", 4)).status, 200);
  EXPECT_EQ(post(kApp, login_body("new@x", "N3w pass")).status, 200);
  EXPECT_EQ(post(kApp, login_body("new@x", "N3w pass ")).status, 401);
  // An empty password is refused even though the account has a valid hash.
  EXPECT_EQ(post(kWeb, login_body("new@x", "", 4)).status, 401);

  // A password changed through the update is hashed too; the old one stops working.
  auto upd = server().put("/live/api/v1/web/users/update",
                          R"({"userid":)" + std::to_string(id) + R"(,"password":"Changed"})");
  // Checks the body's code, because an update can report a failure inside an HTTP 200 answer.
  EXPECT_EQ(upd.json().at("code"), 202);
  EXPECT_EQ(Seed{db()}.column(id, "password").rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(post(kApp, login_body("new@x", "N3w pass")).status, 401);
  EXPECT_EQ(post(kApp, login_body("new@x", "Changed")).status, 200);

  // An update to InActive blocks the web sign-ins.
  server().put("/live/api/v1/web/users/update",
               R"({"userid":)" + std::to_string(id) + R"(,"status":"InActive"})");
  // The password is the right one, so the 403 comes from the status.
  EXPECT_EQ(post(kWeb, login_body("new@x", "Changed", 4)).status, 403);
}

// Wrong passwords and the set-up answer must leave the old token in place. The account of the
// closed store is refused in the end, yet its password matched, so its token changes.
TEST_F(SignInTest, WebSignInsStorePushTokensOnlyAfterThePasswordMatched) {
  struct Case {
    const char* name;
    const char* path;
    const char* authname;
    const char* password;
    bool stored;
  } cases[] = {
      {"app, wrong password", kApp, "owner@x", "nope", false},
      {"web, wrong password", kWeb, "owner@x", "nope", false},
      {"app, set-up answer", kApp, "blank@x", "x", false},
      {"app, success", kApp, "owner@x", "Secret1", true},
      {"web, success", kWeb, "plain@x", "Secret1", true},
      // The store test comes after the token is written.
      {"app, inactive store", kApp, "closed@x", "Secret1", true},
  };
  // Gives each case its own token, "tok-1" to "tok-6". Owner appears in several cases, and with a
  // shared token an earlier success could pass for a later one.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string token = "tok-" + std::to_string(++n);
    // The answer is ignored here, since the ladder test covers it; what counts is the stored
    // column.
    post(c.path, login_body(c.authname, c.password, 2, token));
    std::string stored = db().scalar("SELECT userfcmtoken FROM app_users WHERE authname = $1", c.authname);
    // Compares two truths, so one line covers both kinds of case: the token must be there exactly
    // when stored is true.
    EXPECT_EQ(stored == token, c.stored) << stored;
  }
}

// Uses accounts with configuration 6, each made for one outcome. They have no tenant, which the
// mobile sign-in does not need.
TEST_F(SignInTest, MobileSignInNeedsOnlyAnExistingAccount) {
  Seed s{db()};
  // Inactive on purpose: the mobile sign-in still lets it in, where the web ones would answer 403.
  int64_t rider = s.user({"rider@x", "9200000001", "Secret1", "InActive", 6, 0, 0, 1, 6});
  // Area 99 has no row, which leads to the zero record below.
  int64_t lost = s.user({"lost@x", "9200000002", "Secret1", "Active", 6, 0, 0, 99, 6});
  // Has neither name nor number, so a look-up that compared an empty key with the columns would
  // find this row.
  int64_t keyless = s.user({"", "", "Secret1", "Active", 6, 0, 0, 1, 6});

  // No password is checked; the token is stored as soon as the account is found.
  auto r = post(kMobile, R"({"contactno":"9200000001","configid":6,"userfcmtoken":"m-1"})");
  ASSERT_EQ(r.status, 200);
  auto j = r.json().as_object();
  EXPECT_EQ(j.at("message"), "Success");
  auto d = j.at("details").as_object();
  EXPECT_EQ(d.at("userid"), rider);
  EXPECT_EQ(d.at("status"), "inactive");
  EXPECT_EQ(d.at("shiftname"), " - ");
  EXPECT_EQ(d.at("password"), "");
  EXPECT_EQ(d.at("pin"), 0);
  // The answer already shows the new token and not "old-token", so it reflects the write made
  // during this request.
  EXPECT_EQ(d.at("userfcmtoken"), "m-1");
  EXPECT_EQ(d.at("applocation"), "Central");
  EXPECT_EQ(s.column(rider, "userfcmtoken"), "m-1");

  // A missing service area gives a zero record, still a success.
  auto zero = post(kMobile, R"({"authname":"lost@x","configid":6})");
  EXPECT_EQ(zero.status, 200);
  EXPECT_EQ(zero.json().at("details").at("userid"), 0);
  // The request carried no token, and the stored one is not overwritten with empty text.
  EXPECT_EQ(s.column(lost, "userfcmtoken"), "old-token");

  // The well-formed requests carry "m-2", a token that must not appear in either row checked
  // afterwards. Rider exists with configuration 6, so asking for it with 1 finds nobody. The
  // malformed one sends the configuration as text and is refused before any look-up.
  struct Case {
    const char* name;
    const char* body;
    int http;
  } failures[] = {
      {"unknown", R"({"authname":"ghost@x","configid":6,"userfcmtoken":"m-2"})", 409},
      {"other configuration", R"({"authname":"rider@x","configid":1,"userfcmtoken":"m-2"})", 409},
      // An empty key finds nobody, not the account that has no name or number.
      {"empty key", R"({"configid":6,"userfcmtoken":"m-2"})", 409},
      {"malformed", R"({"configid":"6"})", 400},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    auto f = post(kMobile, c.body);
    EXPECT_EQ(f.status, c.http);
    EXPECT_EQ(f.json().at("message"), c.http == 409 ? "User not found" : "Invalid request body");
  }
  // Neither the account without a key nor rider took "m-2" from the failed requests.
  EXPECT_EQ(s.column(keyless, "userfcmtoken"), "old-token");
  EXPECT_EQ(s.column(rider, "userfcmtoken"), "m-1");
}

// A store status or tenant user that cannot be read refuses the sign-in instead of letting the
// user in unchecked.
TEST_F(SignInTest, WebSignInReadFailuresAnswer500WithTheErrorText) {
  // Makes the read of the store's status fail while the user's own status column stays readable.
  // Owner is assigned to a store, so both web sign-ins reach that read.
  db().exec("ALTER TABLE tenantlocations RENAME COLUMN status TO status_moved");
  auto app = post(kApp, login_body("owner@x", "Secret1"));
  auto web = post(kWeb, login_body("owner@x", "Secret1"));
  // Put back before the checks, so the rest of the suite works on the usual schema.
  db().exec("ALTER TABLE tenantlocations RENAME COLUMN status_moved TO status");
  const std::string missing_column =
      R"x({"code":500,"message":"ERROR: column \"status\" does not exist (SQLSTATE 42703)","status":false})x";
  // The app route uses a real 500 here and does not wrap the failure in a 200 answer as it does
  // for password set-up.
  EXPECT_EQ(app.status, 500);
  EXPECT_EQ(app.body, missing_column);
  EXPECT_EQ(web.status, 500);
  EXPECT_EQ(web.body, missing_column);

  // The store can be read again, so the sign-in gets further and fails on the tenant user, whose
  // read needs this table.
  db().exec("ALTER TABLE app_category RENAME TO app_category_moved");
  app = post(kApp, login_body("owner@x", "Secret1"));
  web = post(kWeb, login_body("owner@x", "Secret1"));
  db().exec("ALTER TABLE app_category_moved RENAME TO app_category");
  EXPECT_EQ(app.status, 500);
  EXPECT_EQ(web.status, 500);
  EXPECT_EQ(web.json().at("message"), "ERROR: relation \"app_category\" does not exist (SQLSTATE 42P01)");

  // The same request succeeds once both names are restored, which ties the failures above to the
  // renames.
  EXPECT_EQ(post(kWeb, login_body("owner@x", "Secret1")).status, 200);
}
