// Access control through the real server (AUTH=on): tokens from the token route, the check
// before the handler, refusals counted and logged, refresh, sign-out and a password change.
#include <boost/json.hpp>

#include <regex>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "integration/users_fixture.hpp"
#include "support/fixtures.hpp"
#include "support/harness.hpp"
#include "support/stand_in.hpp"

using testing_support::free_port;
using testing_support::http;
using testing_support::HttpResponse;
using testing_support::ServerTest;
using testing_support::TestServer;

namespace {

constexpr const char* kToken = "/live/api/v1/auth/token";
// The query string is already begun here, so further parameters are appended with "&", as
// orders_of does.
constexpr const char* kOrders =
    "/live/api/v1/web/orders/tenant/getorders?fromdate=2024-01-01&todate=2024-12-31";
// Given to the secured server and to the two further instances of the revocation test, so that a
// token issued by one of them verifies on the others.
const std::string kKeys = "k1:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// One database and one server with AUTH=on serve the whole suite, so what a test changes stays for
// the tests after it. RefreshSignOutAndPasswordChangeEndTokens gives owner@alpha a new password
// for good: tests that sign in with the old one have to stand before it, and the later ones use
// fleet@alpha or owner@beta. The server() of the base class runs on the same data with access
// control off.
class AccessTest : public ServerTest {
 protected:
  static void SetUpTestSuite() {
    users_fixture::common_seed seed{db()};
    seed.area(1, "Central");
    tenant = seed.rows.tenant({.tenantname = "Alpha", .applocationid = 1});
    other = seed.rows.tenant({.tenantname = "Beta", .applocationid = 1});
    owner = seed.rows.user({.authname = "owner@alpha",
                            .password = "pw-alpha",
                            .configid = 1,
                            .roleid = 1,
                            .tenantid = tenant,
                            .applocationid = 1,
                            .status = "Active"});
    // The account closed@alpha below is itself active but bound to this inactive store, which is
    // enough for its sign-in to be refused with 403.
    int64_t closed = seed.rows.store({.tenantid = tenant, .locationname = "Closed", .status = "InActive"});
    // This account is not signed in by the tests. It is the record that
    // AUserReachedByItsIdIsLookedUp asks for by id.
    staff = seed.rows.user({.authname = "staff@alpha",
                            .password = "pw-staff",
                            .configid = 1,
                            .roleid = 0,
                            .tenantid = tenant,
                            .applocationid = 1,
                            .status = "Active"});
    seed.rows.user({.authname = "owner@beta",
                    .password = "pw-beta",
                    .configid = 1,
                    .roleid = 1,
                    .tenantid = other,
                    .applocationid = 1,
                    .status = "Active"});
    seed.rows.user({.authname = "closed@alpha",
                    .password = "pw-closed",
                    .configid = 1,
                    .roleid = 0,
                    .tenantid = tenant,
                    .locationid = closed,
                    .applocationid = 1,
                    .status = "Active"});
    // A second owner of tenant Alpha with an account of its own, so a sign-out or password change
    // of owner@alpha does not end its tokens, nor the other way round.
    seed.rows.user({.authname = "fleet@alpha",
                    .password = "pw-fleet",
                    .configid = 1,
                    .roleid = 1,
                    .tenantid = tenant,
                    .applocationid = 1,
                    .status = "Active"});
    // The password given for this account in the tests is right, so the 403 it gets comes from its
    // status and not from the credentials.
    seed.rows.user({.authname = "gone@alpha",
                    .password = "pw-gone",
                    .configid = 1,
                    .roleid = 1,
                    .tenantid = tenant,
                    .applocationid = 1,
                    .status = "InActive"});
    fixtures::Seed rows(db());
    customer = rows.customer({.contactno = "9000000001", .configid = 2});
    other_customer = rows.customer({.contactno = "9000000002", .configid = 2});
    rows.sms_provider({.providerid = 1, .providerapi = sms().base() + "/send", .providerkey = "sms-key-1"});
    rows.app_config({.configid = 2, .appname = "Shop", .smsproviderid = 1});
    // Links the first customer to tenant Alpha. The customer's token is still refused for that
    // tenant's orders later on.
    rows.tenant_customer({.tenantid = tenant, .customerid = customer});
    admin_port = free_port();
    // ACCESS_LOG makes the server write the request lines that the tests look for in its stderr,
    // and the admin port is where /metrics is fetched, apart from the API's port.
    secured = std::make_unique<TestServer>(
        db().name(), std::map<std::string, std::string>{{"AUTH", "on"},
                                                        {"AUTH_KEYS", kKeys},
                                                        {"ADMIN_PORT", std::to_string(admin_port)},
                                                        {"ACCESS_LOG", "1"}});
  }
  static void TearDownTestSuite() {
    // The secured server works on the database of the base class, so it has to be gone before the
    // base class tears its own things down.
    secured.reset();
    ServerTest::TearDownTestSuite();
  }

  // Sends to the secured server, not to server(). An empty token leaves the Authorization header
  // out altogether instead of sending "Bearer " with nothing behind it, which is how the anonymous
  // requests are made.
  static HttpResponse call(const std::string& method, const std::string& target, const std::string& token,
                           const std::string& body = {}) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!token.empty()) {
      headers.emplace_back("Authorization", "Bearer " + token);
    }
    return http(secured->port(), method, target, body, "application/json", headers);
  }
  // For tenant 7 the target ends in "todate=2024-12-31&tenantid=7".
  static std::string orders_of(int64_t tenantid) {
    return std::string(kOrders) + "&tenantid=" + std::to_string(tenantid);
  }
  // Returns the token, or an empty string for any status but 200, so callers can assert both
  // success and refusal. The arguments go into the JSON text unescaped and must hold no quote or
  // backslash. A 200 without details.token makes at() throw, which fails the test.
  static std::string sign_in(const std::string& authname, const std::string& password) {
    auto r = call("POST", kToken, "",
                  R"({"authname":")" + authname + R"(","password":")" + password + R"(","configid":1})");
    if (r.status != 200) {
      return {};
    }
    return std::string(boost::json::parse(r.body).at("details").at("token").as_string());
  }

  // Created on the first call, which is in the suite's setup when the provider row needs its
  // address, and kept until the program ends.
  static testing_support::StandIn& sms() {
    static testing_support::StandIn s;
    return s;
  }
  // The six digits of the last message the SMS stand-in received.
  static std::string last_code() {
    // Gives an empty string when no message has arrived or its text has no six digits in a row.
    // The first such run counts, so a longer number ahead of the code in the message would be
    // picked up instead.
    auto seen = sms().seen();
    std::smatch m;
    std::string text = seen.empty() ? "" : testing_support::form_value(seen.back().body, "text");
    return std::regex_search(text, m, std::regex("[0-9]{6}")) ? m.str() : "";
  }

  static inline int64_t tenant = 0, other = 0, owner = 0, staff = 0, customer = 0, other_customer = 0;
  static inline int admin_port = 0;
  static inline std::unique_ptr<TestServer> secured;
};

TEST_F(AccessTest, TokenRouteTakesTheSignInCredentials) {
  auto r = call("POST", kToken, "", R"({"authname":"owner@alpha","password":"pw-alpha","configid":1})");
  ASSERT_EQ(r.status, 200) << r.body;
  auto details = boost::json::parse(r.body).at("details").as_object();
  EXPECT_EQ(details.at("tokentype"), "Bearer");
  EXPECT_EQ(details.at("role"), "owner");
  EXPECT_EQ(details.at("userid").as_int64(), owner);
  EXPECT_EQ(r.header("cache-control"), "no-store");

  struct Case {
    const char* body;
    int status;
  };
  testing_support::BadInput bad;
  // Wrong password, unknown name and wrong configid all give 401, so the status does not tell
  // which part was wrong. Right credentials of an inactive account or a closed store give 403, and
  // a body that names no account gives 400.
  for (const Case& c : {Case{R"({"authname":"owner@alpha","password":"nope","configid":1})", 401},
                        Case{R"({"authname":"nobody","password":"pw-alpha","configid":1})", 401},
                        Case{R"({"authname":"owner@alpha","password":"pw-alpha","configid":2})", 401},
                        Case{R"({"authname":"gone@alpha","password":"pw-gone","configid":1})", 403},
                        Case{R"({"authname":"closed@alpha","password":"pw-closed","configid":1})", 403},
                        Case{R"({"password":"pw-alpha","configid":1})", 400},
                        // a code never sent
                        Case{R"({"contactno":"9000000001","configid":2,"code":"123456"})", 401}}) {
    auto refused = call("POST", kToken, "", c.body);
    EXPECT_EQ(refused.status, c.status) << c.body << " " << refused.body;
    // The closing quote is part of the search, so it finds a JSON key such as "token" but not a
    // message that merely mentions the word.
    EXPECT_EQ(refused.body.find("token\""), std::string::npos) << refused.body;
  }
}

TEST_F(AccessTest, RequestsReachOnlyTheCallersTenant) {
  std::string token = sign_in("owner@alpha", "pw-alpha");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(call("GET", orders_of(tenant), token).status, 200);
  // No token is sent here: a route for reference data answers without one even with access control
  // on.
  EXPECT_EQ(call("GET", "/live/api/v1/web/utils/getappcategories", "").status, 200);  // reference data

  testing_support::BadInput bad;
  auto mine_without = call("GET", orders_of(tenant), "");
  EXPECT_EQ(mine_without.status, 401);
  EXPECT_EQ(mine_without.body, R"({"code":401,"message":"A valid bearer token is required","status":false})");
  EXPECT_EQ(mine_without.header("www-authenticate"), "Bearer");
  auto theirs = call("GET", orders_of(other), token);
  EXPECT_EQ(theirs.status, 403);
  EXPECT_EQ(theirs.body, R"({"code":403,"message":"Not allowed for this account","status":false})");
  // A refusal needs the CORS header too, or a browser would keep the 403 and its message from a
  // page of another origin.
  EXPECT_EQ(theirs.header("access-control-allow-origin"), "*");
  // One character added to a valid token makes it unreadable as a token, so the answer is 401. A
  // 403 means the caller is known but not allowed.
  EXPECT_EQ(call("GET", orders_of(tenant), token + "x").status, 401);
  // The token is valid and names an owner, yet the list of all tenants is beyond that role.
  EXPECT_EQ(call("GET", "/live/api/v1/web/tenants/getalltenants", token).status, 403);

  // Counted against the route, and logged without the token.
  auto metrics = http(admin_port, "GET", "/metrics").body;
  // The route label is the path without its query string, so requests for different tenants count
  // under one route. The 403 comes from the request for the other tenant, the 401 below from the
  // missing and the altered token.
  EXPECT_NE(metrics.find("route=\"/live/api/v1/web/orders/tenant/getorders\",status=\"403\"}"),
            std::string::npos);
  EXPECT_NE(metrics.find("route=\"/live/api/v1/web/orders/tenant/getorders\",status=\"401\"}"),
            std::string::npos);
  std::string log;
  // The log is read from the server's stderr and may trail the response, so it is polled for up to
  // 100 times 20 ms, about two seconds.
  for (int i = 0; i < 100 && log.find("getorders status=403") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = secured->stderr_text();
  }
  EXPECT_NE(
      log.find(
          "path=/live/api/v1/web/orders/tenant/getorders?fromdate=2024-01-01&todate=2024-12-31&tenantid=" +
          std::to_string(other) + " status=403"),
      std::string::npos)
      << log;
  // Looks for the part after the last dot, the signature, without which the token is of no use. If
  // the token had no dot, npos + 1 would wrap to 0 and the whole token would be searched for.
  EXPECT_EQ(log.find(token.substr(token.rfind('.') + 1)), std::string::npos);
}

TEST_F(AccessTest, PreflightAllowsTheAuthorizationHeader) {
  // A browser sends the preflight without the token itself, so it has to be answered without one.
  // It goes through http directly because call adds no Origin or Access-Control headers.
  auto r = http(secured->port(), "OPTIONS", kToken, "", "application/json",
                {{"Origin", "https://console.example"},
                 {"Access-Control-Request-Method", "POST"},
                 {"Access-Control-Request-Headers", "authorization,content-type"}});
  EXPECT_EQ(r.status, 204);
  EXPECT_NE(r.header("access-control-allow-headers").find("Authorization"), std::string::npos);
}

TEST_F(AccessTest, RefreshSignOutAndPasswordChangeEndTokens) {
  std::string first = sign_in("owner@alpha", "pw-alpha");
  ASSERT_FALSE(first.empty());
  auto refreshed = call("POST", "/live/api/v1/auth/refresh", first);
  ASSERT_EQ(refreshed.status, 200) << refreshed.body;
  std::string second(boost::json::parse(refreshed.body).at("details").at("token").as_string());
  EXPECT_EQ(call("GET", orders_of(tenant), second).status, 200);

  // Signing out ends every token of the account.
  EXPECT_EQ(call("POST", "/live/api/v1/auth/signout", second).status, 200);
  {
    testing_support::BadInput bad;
    // The sign-out was sent with the second token, yet the first, from which that one was
    // refreshed, is refused as well.
    EXPECT_EQ(call("GET", orders_of(tenant), first).status, 401);
    EXPECT_EQ(call("GET", orders_of(tenant), second).status, 401);
    // A revoked token must not be exchangeable for a new one, or signing out could be undone.
    EXPECT_EQ(call("POST", "/live/api/v1/auth/refresh", second).status, 401);
  }

  // So does a new password; the new one signs in.
  std::string third = sign_in("owner@alpha", "pw-alpha");
  ASSERT_FALSE(third.empty());
  auto changed = call("PUT", "/live/api/v1/web/users/update", third,
                      R"({"userid":)" + std::to_string(owner) + R"(,"tenantid":)" + std::to_string(tenant) +
                          R"(,"password":"pw-new"})");
  // The change is accepted with a token issued after the sign-out, so a revocation ends the tokens
  // issued before it and does not lock the account.
  ASSERT_EQ(changed.status, 200) << changed.body;
  {
    testing_support::BadInput bad;
    // This is the very token that authorised the password change.
    EXPECT_EQ(call("GET", orders_of(tenant), third).status, 401);
    EXPECT_TRUE(sign_in("owner@alpha", "pw-alpha").empty());
  }
  EXPECT_FALSE(sign_in("owner@alpha", "pw-new").empty());
}

TEST_F(AccessTest, AUserReachedByItsIdIsLookedUp) {
  // The address names a user but no tenant, so the check cannot compare the request with the
  // caller's tenant directly. It has to find out which tenant the user belongs to: Alpha here, so
  // fleet@alpha gets the record and owner@beta a 403.
  std::string users = "/live/api/v1/web/users/getusers?userid=" + std::to_string(staff);
  std::string owners = sign_in("fleet@alpha", "pw-fleet");  // an owner of tenant Alpha
  std::string theirs = sign_in("owner@beta", "pw-beta");
  ASSERT_FALSE(owners.empty());
  ASSERT_FALSE(theirs.empty());
  auto own = call("GET", users, owners);
  EXPECT_EQ(own.status, 200) << own.body;
  EXPECT_NE(own.body.find("staff@alpha"), std::string::npos) << own.body;
  testing_support::BadInput bad;
  auto refused = call("GET", users, theirs);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, R"({"code":403,"message":"Not allowed for this account","status":false})");
  EXPECT_EQ(refused.header("access-control-allow-origin"), "*");
}

TEST_F(AccessTest, ARevocationReachesTheOtherInstances) {
  // A second instance on the same database and keys, reading revocations every second.
  TestServer peer(db().name(), {{"AUTH", "on"}, {"AUTH_KEYS", kKeys}, {"AUTH_REVOCATION_REFRESH", "1"}});
  auto on_peer = [&](const std::string& token) {
    return http(peer.port(), "GET", orders_of(tenant), "", "application/json",
                {{"Authorization", "Bearer " + token}})
        .status;
  };
  std::string token = sign_in("fleet@alpha", "pw-fleet");
  ASSERT_FALSE(token.empty());
  // The peer accepts a token it did not issue, because the keys are shared. It has to be running
  // before the sign-out, so that it learns of the revocation by reading again and not at its
  // start.
  ASSERT_EQ(on_peer(token), 200);

  ASSERT_EQ(call("POST", "/live/api/v1/auth/signout", token).status, 200);
  testing_support::BadInput bad;
  int status = 200;
  // Asks every 200 ms until the status changes. The peer reads once a second, so 15 seconds leave
  // ample room on a slow machine. The loop ends on any status but 200, and the check after it
  // insists on 401.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
       status == 200 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    status = on_peer(token);
  }
  EXPECT_EQ(status, 401);
  // A token issued after the revocation works everywhere.
  std::string fresh = sign_in("fleet@alpha", "pw-fleet");
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(on_peer(fresh), 200);

  // A peer starting later reads the live revocations from the table at once.
  TestServer late(db().name(), {{"AUTH", "on"}, {"AUTH_KEYS", kKeys}});
  // One request without polling: the revocation has to be known by the time this instance answers.
  EXPECT_EQ(http(late.port(), "GET", orders_of(tenant), "", "application/json",
                 {{"Authorization", "Bearer " + token}})
                .status,
            401);
}

TEST_F(AccessTest, ACustomerSignsInWithACodeAndReachesOnlyItself) {
  ASSERT_EQ(
      call("POST", "/live/api/v1/mob/customers/auth/code", "", R"({"contactno":"9000000001","configid":2})")
          .status,
      200);
  std::string code = last_code();
  // last_code gives an empty string when no message came, so this stops the test before a body
  // without a code is sent.
  ASSERT_EQ(code.size(), 6u);
  std::string body = R"({"contactno":"9000000001","configid":2,"code":")" + code + R"("})";
  auto r = call("POST", kToken, "", body);
  ASSERT_EQ(r.status, 200) << r.body;
  auto details = boost::json::parse(r.body).at("details").as_object();
  EXPECT_EQ(details.at("role"), "customer");
  EXPECT_EQ(details.at("customerid").as_int64(), customer);
  std::string token(details.at("token").as_string());

  const std::string addresses = "/live/api/v1/mob/customers/getcustomerlocation?customerid=";
  EXPECT_EQ(call("GET", addresses + std::to_string(customer), token).status, 200);
  testing_support::BadInput bad;
  // The role alone does not open the route: the customerid in the query has to be the caller's
  // own. The tenant's orders below are refused although this customer is linked to that tenant.
  EXPECT_EQ(call("GET", addresses + std::to_string(other_customer), token).status, 403);
  EXPECT_EQ(call("GET", orders_of(tenant), token).status, 403);
  // The code is used up.
  EXPECT_EQ(call("POST", kToken, "", body).status, 401);
}

TEST_F(AccessTest, SettingsThatCannotBeUsedStopTheStart) {
  // The settings for a start, complete but for the access control, so that the exit can be put
  // down to the case's own values.
  std::map<std::string, std::string> env{{"DB_HOST", testing_support::TestDatabase::host()},
                                         {"DB_PORT", testing_support::TestDatabase::port()},
                                         {"DB_USER", "postgres"},
                                         {"DB_PASSWORD", "test-secret-pw"},
                                         {"DB_NAME", db().name()},
                                         {"LISTEN_PORT", std::to_string(free_port())}};
  struct Case {
    std::map<std::string, std::string> vars;
    const char* says;
  };
  for (const Case& c :
       std::vector<Case>{{{{"AUTH", "on"}, {"AUTH_KEYS", "k1:c2hvcnQtc2VjcmV0"}}, "the secret must be"}}) {
    auto vars = env;
    // insert keeps an entry that is already there, so a case can add settings but not replace one
    // of those above.
    vars.insert(c.vars.begin(), c.vars.end());
    auto f = testing_support::run_server_to_exit(vars, "/tmp", 30);
    EXPECT_NE(f.status, 0) << c.says;
    EXPECT_NE((f.out + f.err).find(c.says), std::string::npos) << f.out << f.err;
    // The message has to explain the problem without repeating the configured secret.
    EXPECT_EQ((f.out + f.err).find("c2hvcnQtc2VjcmV0"), std::string::npos);
  }
}

// With AUTH=off (the default server) the token routes do not exist and nothing is checked.
TEST_F(AccessTest, OffChangesNothing) {
  {
    testing_support::BadInput bad;
    auto r = server().post(kToken, R"({"authname":"owner@alpha","password":"pw-alpha","configid":1})");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "Cannot POST /live/api/v1/auth/token");
  }
  // The same listing without a token is refused when access control is on. Here it even reads the
  // other tenant's orders.
  EXPECT_EQ(server().get(orders_of(other)).status, 200);
}

}  // namespace
