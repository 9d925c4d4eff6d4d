// With AUTH=on, every route of the real table against every kind of caller, naming its own ids,
// another's, or none: the dispatcher lets the request through to its handler or refuses it
// (401 without a valid token, 403 for what the caller does not own), before any handler runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/http/router.hpp"
#include "services/access.hpp"
#include "services/auth_service.hpp"
#include "wiring/routes.hpp"

namespace {

using platform::http::Dispatcher;
using platform::http::Doc;
using platform::http::Request;
using platform::http::Router;
using platform::http::Touches;

// The callers. Tenant 7 has store 70; tenant 8 another owner; rider 31 rides for partner 30.
enum Who { nobody, store, owner, other_owner, rider, customer, other_customer, op };
const char* name_of(Who w) {
  const char* names[] = {"none",  "store",    "owner",          "other owner",
                         "rider", "customer", "other customer", "operator"};
  return names[w];
}
app::token::Claims claims_of(Who w) {
  struct Row {
    bool customer;
    int64_t subject;
    const char* role;
    int64_t tenantid, locationid, partnerid;
  };
  const Row rows[] = {{false, 0, "", 0, 0, 0},          {false, 11, "store", 7, 70, 0},
                      {false, 10, "owner", 7, 0, 0},    {false, 20, "owner", 8, 0, 0},
                      {false, 31, "rider", 0, 0, 30},   {true, 500, "customer", 0, 0, 0},
                      {true, 501, "customer", 0, 0, 0}, {false, 1, "operator", 0, 0, 0}};
  const Row& r = rows[w];
  app::token::Claims c;
  c.customer = r.customer;
  c.subject = r.subject;
  c.role = r.role;
  c.configid = 1;
  c.tenantid = r.tenantid;
  c.locationid = r.locationid;
  c.partnerid = r.partnerid;
  return c;
}

// The ids a request names: those of tenant 7's world (A), of tenant 8's (B), or none.
enum Ids { world_a, world_b, no_ids };
struct World {
  int64_t tenant, location, customer, user, partner;
};
constexpr World kWorlds[] = {{7, 70, 500, 31, 30}, {8, 80, 501, 32, 40}};

// The ids that say whose data a route of this kind reaches.
std::vector<std::string> scope_names(Touches t) {
  switch (t) {
    case Touches::tenant:
      return {"tenantid"};
    case Touches::store:
      return {"tenantid", "locationid"};
    case Touches::customer:
    case Touches::purchase:
      return {"customerid"};
    case Touches::rider:
      return {"userid"};
    case Touches::partner:
      return {"partnerid"};
    default:
      return {};
  }
}

int64_t value_in(const World& w, const std::string& name) {
  return name == "tenantid"     ? w.tenant
         : name == "locationid" ? w.location
         : name == "customerid" ? w.customer
         : name == "userid"     ? w.user
                                : w.partner;
}

bool body_has(const Doc& doc, const std::string& name) {
  return doc.body.record != nullptr && doc.body.record().by_json(name) >= 0;
}

// Which of the scope's ids this route's requests can name (declared query or body members).
std::set<std::string> nameable(const Doc& doc) {
  std::set<std::string> out;
  for (const std::string& n : scope_names(doc.touches)) {
    if (doc.query.find(n) != nullptr || body_has(doc, n)) {
      out.insert(n);
    }
  }
  return out;
}

// The policy, written out: who reaches a route of each kind.
bool expected_allow(const Doc& doc, Who who, Ids ids, const std::set<std::string>& named) {
  Touches t = doc.touches;
  if (t == Touches::open || t == Touches::reference || who == op) {
    return true;
  }
  if (!doc.owned_by.empty() && who != nobody) {
    // A row reached by its own id: whose it is is looked up in the handler's call (below); here
    // only the other ids named are checked.
    std::set<std::string> beside = named;
    if (doc.owned_by == "users") {
      beside.erase("userid");
    }
    if (ids == no_ids || beside.empty()) {
      return true;
    }
  }
  bool a = ids == world_a && !named.empty();
  bool b = ids == world_b && !named.empty();
  switch (t) {
    case Touches::tenant:
      return (a && (who == owner || who == store)) || (b && who == other_owner);
    case Touches::store:
      // An owner names its tenant; a store account its tenant or its store.
      return (a && (who == store || (who == owner && named.count("tenantid")))) ||
             (b && who == other_owner && named.count("tenantid"));
    case Touches::customer:
    case Touches::purchase:
      return (a && who == customer) || (b && who == other_customer);
    case Touches::rider:
    case Touches::partner:
      return a && who == rider;
    default:
      return false;  // platform-wide, undeclared
  }
}

class AccessTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("AUTH", "on", 1);
    setenv("AUTH_KEYS", "k1:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=", 1);
    setenv("AUTH_OPERATOR_ROLE", "9", 1);
    facade = app::NewFacade(*db).release();
    unsetenv("AUTH_OPERATOR_ROLE");
    unsetenv("AUTH");
    unsetenv("AUTH_KEYS");
    router = new Router;
    app::RegisterRoutes(*router, *facade, {.auth = true});
  }
  static inline platform::db::Db* db = new platform::db::Db(platform::db::Settings{});
  static inline app::Facade* facade = nullptr;
  static inline Router* router = nullptr;
};

std::string body_for(const Doc& doc, const std::string& members) {
  if (doc.body.record == nullptr) {
    return "";
  }
  std::string object = "{" + members + "}";
  return doc.body.list ? "[" + object + "]" : object;
}

// A request for "path?query" with a JSON body, and a bearer token unless it is empty.
Request request_for(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& token) {
  Request r;
  r.method = method;
  size_t q = target.find('?');
  r.path = target.substr(0, q);
  r.query_string = q == std::string::npos ? "" : target.substr(q + 1);
  r.body = body;
  r.headers.emplace_back("Content-Type", "application/json");
  if (!token.empty()) {
    r.headers.emplace_back("Authorization", "Bearer " + token);
  }
  return r;
}

TEST_F(AccessTable, EveryRouteEveryCallerEveryScope) {
  ASSERT_TRUE(router->guard());
  Dispatcher dispatcher(*router);
  size_t checked = 0;
  for (size_t i = 0; i < router->routes().size(); ++i) {
    const auto& [method, path] = router->routes()[i];
    const Doc& doc = router->docs()[i];
    ASSERT_NE(doc.touches, Touches::unset) << method << " " << path << " declares no reach";
    std::set<std::string> named = nameable(doc);
    for (Ids ids : {world_a, world_b, no_ids}) {
      std::string query, members;
      for (const std::string& n : ids == no_ids ? std::set<std::string>{} : named) {
        std::string value = std::to_string(value_in(kWorlds[ids], n));
        if (doc.query.find(n) != nullptr) {
          query += (query.empty() ? "" : "&") + n + "=" + value;
        } else {
          members += (members.empty() ? "\"" : ",\"") + n + "\":" + value;
        }
      }
      for (Who who : {nobody, store, owner, other_owner, rider, customer, other_customer, op}) {
        Request r;
        r.method = method;
        r.path = path;
        r.query_string = query;
        r.body = body_for(doc, members);
        r.headers.emplace_back("Content-Type", "application/json");
        if (who != nobody) {
          r.headers.emplace_back("Authorization", "Bearer " + facade->access.issue(claims_of(who)));
        }
        auto step = dispatcher.begin(r);
        bool allow = expected_allow(doc, who, ids, named);
        std::string what = method + " " + path + "?" + query + " " + r.body + " as " + name_of(who);
        if (allow) {
          EXPECT_FALSE(step.answer) << what << ": refused " << step.answer->status;
        } else {
          ASSERT_TRUE(step.answer) << what << ": let through";
          EXPECT_EQ(step.answer->status, who == nobody ? 401u : 403u) << what;
          EXPECT_EQ(step.route, static_cast<int>(i)) << what;  // counted against its route
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0u);
}

// Ids the caller does not own, wherever the request puts them.
TEST_F(AccessTable, EveryPlaceAnIdCanBeNamed) {
  Dispatcher dispatcher(*router);
  std::string owner_token = facade->access.issue(claims_of(owner));
  struct Case {
    const char* method;
    const char* target;
    const char* body;
    unsigned status;  // 0: let through
  };
  for (const Case& c : std::vector<Case>{
           {"GET", "/live/api/v1/web/orders/tenant/getorders?tenantid=7", "", 0},
           {"GET", "/live/api/v1/web/orders/tenant/getorders?tenantid=8", "", 403},
           // a first value that is the caller's does not hide a second that is not
           {"PUT", "/live/api/v1/web/products/update", R"({"tenantid":7,"TenantID":8})", 403},
           {"PUT", "/live/api/v1/web/products/update", R"({"tenantid":"8"})", 403},
           {"PUT", "/live/api/v1/web/products/update", R"({"tenantid":7.5})", 403},
           {"PUT", "/live/api/v1/web/products/update", R"({"tenantid":7})", 0},
           {"POST", "/live/api/v1/web/products/createproductstock", R"([{"tenantid":7},{"tenantid":8}])",
            403},
           // staff reach a customer's orders through their tenant, never the customer's own data
           {"POST", "/live/api/v1/web/orders/createorder", R"({"customerid":500,"tenantid":7})", 0},
           {"POST", "/live/api/v1/web/orders/createorder", R"({"customerid":500,"tenantid":8})", 403},
           {"PUT", "/live/api/v1/mob/customers/update", R"({"customerid":500,"tenantid":7})", 403},
           // a member the body's record does not read names nothing
           {"PUT", "/live/api/v1/web/products/update", R"({"tenantid":7,"customerid":501})", 0},
           // a header the handler may read the id from
           {"GET", "/live/api/v1/mob/tenants/gettenantinfo?tenantId=8", "", 403},
           {"GET", "/live/api/v1/mob/tenants/gettenantinfo?tenant_id=7", "", 0},
           // a user by its id: whose it is is looked up in the handler's call
           {"GET", "/live/api/v1/web/users/getusers?userid=12", "", 0},
           // other ids beside the row's are checked before it
           {"PUT", "/live/api/v1/web/users/update", R"({"userid":12,"tenantid":8})", 403},
           // a bad token counts as none
           {"GET", "/live/api/v1/web/orders/admin/getorders", "", 403},
       }) {
    Request r = request_for(c.method, c.target, c.body, owner_token);
    auto step = dispatcher.begin(r);
    EXPECT_EQ(step.answer ? step.answer->status : 0u, c.status)
        << c.method << " " << c.target << " " << c.body;
  }
  // The store info reads its ids from headers of the same names when the query has none.
  for (const auto& [header, status] : std::vector<std::pair<std::string, unsigned>>{{"8", 403}, {" 7", 0}}) {
    Request h;
    h.method = "GET";
    h.path = "/live/api/v1/mob/tenants/gettenantinfo";
    h.headers = {{"TenantID", header}, {"Authorization", "Bearer " + owner_token}};
    auto step = dispatcher.begin(h);
    EXPECT_EQ(step.answer ? step.answer->status : 0u, status) << header;
  }

  Request r;
  r.method = "GET";
  r.path = "/live/api/v1/web/orders/tenant/getorders";
  r.query_string = "tenantid=7";
  r.headers.emplace_back("Authorization", "Bearer " + owner_token + "x");
  auto step = dispatcher.begin(r);
  ASSERT_TRUE(step.answer);
  EXPECT_EQ(step.answer->status, 401u);
  EXPECT_EQ(step.answer->body, R"({"code":401,"message":"A valid bearer token is required","status":false})");
  bool cors = false;
  for (const auto& [k, v] : step.answer->headers) {
    cors = cors || (k == "Access-Control-Allow-Origin" && v == "*");
  }
  EXPECT_TRUE(cors);
}

// Rows reached by their own id: the owner check in the handler's call, over rows of both tenants.
TEST_F(AccessTable, RowsReachedByTheirOwnId) {
  // Order 1 is customer 500's at tenant 7, order 2 at tenant 8; product 3 is tenant 7's, 4 tenant
  // 8's; user 31 the rider, 12 a store account of tenant 7, 10 its owner, 20 tenant 8's owner.
  facade->access.rows = [](std::string_view kind,
                           int64_t id) -> platform::Result<std::optional<app::OwnedRow>> {
    const std::map<std::pair<std::string, int64_t>, app::OwnedRow> rows = {
        {{"orders", 1}, {.tenantid = 7, .customerid = 500}},
        {{"orders", 2}, {.tenantid = 8, .customerid = 501}},
        {{"products", 3}, {.tenantid = 7}},
        {{"products", 4}, {.tenantid = 8}},
        {{"users", 31}, {}},
        {{"users", 12}, {.tenantid = 7}},
        {{"users", 10}, {.tenantid = 7, .roleid = 1}},
        {{"users", 20}, {.tenantid = 8, .roleid = 1}}};
    auto it = rows.find({std::string(kind), id});
    return it == rows.end() ? std::nullopt : std::optional<app::OwnedRow>(it->second);
  };
  Dispatcher dispatcher(*router);
  struct Case {
    Who who;
    const char* method;
    const char* target;
    const char* body;
    unsigned status;  // 0: the handler runs
  };
  for (const Case& c : std::vector<Case>{
           {owner, "GET", "/live/api/v1/web/orders/getorderdetails?orderheaderid=1", "", 0},
           {store, "GET", "/live/api/v1/mob/orders/getorderdetails?orderheaderid=1", "", 0},
           {other_owner, "GET", "/live/api/v1/web/orders/getorderdetails?orderheaderid=1", "", 403},
           {customer, "GET", "/live/api/v1/web/orders/getorderdetails?orderheaderid=1", "", 0},
           {other_customer, "GET", "/live/api/v1/web/orders/getorderdetails?orderheaderid=1", "", 403},
           {rider, "GET", "/live/api/v1/web/orders/getorderdetails?orderheaderid=1", "", 403},
           {nobody, "GET", "/live/api/v1/web/orders/getorderdetails?orderheaderid=1", "", 401},
           {op, "GET", "/live/api/v1/web/orders/getorderdetails?orderheaderid=2", "", 0},
           // no such order: nothing to reach
           {owner, "GET", "/live/api/v1/web/orders/getorderdetails?orderheaderid=9", "", 403},
           // a customer reads its order, it does not change it
           {customer, "PUT", "/live/api/v1/web/orders/updateorder", R"({"orderheaderid":1})", 403},
           {owner, "PUT", "/live/api/v1/web/orders/updateorder", R"({"orderheaderid":1,"tenantid":7})", 0},
           {owner, "PUT", "/live/api/v1/web/orders/updateorder", R"({"orderheaderid":2,"tenantid":7})", 403},
           {owner, "PUT", "/live/api/v1/web/orders/updateorder", R"({"orderheaderid":1,"OrderHeaderId":2})",
            403},
           {owner, "DELETE", "/live/api/v1/web/products/delete?productid=3", "", 0},
           {owner, "DELETE", "/live/api/v1/web/products/delete?productid=4", "", 403},
           {owner, "PUT", "/live/api/v1/web/products/update", R"({"productid":4,"tenantid":7})", 403},
           {store, "PUT", "/live/api/v1/mob/products/update", R"({"productid":3,"tenantid":7})", 0},
           {customer, "DELETE", "/live/api/v1/web/products/delete?productid=3", "", 403},
           // an owner reaches its staff; a store account the tenant's other store accounts, never
           // its owner; a rider only itself
           {owner, "GET", "/live/api/v1/web/users/getusers?userid=12", "", 0},
           {owner, "PUT", "/live/api/v1/web/users/update", R"({"userid":12,"tenantid":7})", 0},
           {owner, "DELETE", "/live/api/v1/web/users/delete?userid=12", "", 0},
           {other_owner, "GET", "/live/api/v1/mob/users/getusers?userid=12", "", 403},
           {store, "PUT", "/live/api/v1/mob/users/update", R"({"userid":10,"tenantid":7,"password":"x"})",
            403},
           {store, "GET", "/live/api/v1/web/users/getusers?userid=12", "", 0},
           {rider, "GET", "/live/api/v1/web/users/getusers?userid=31", "", 0},
           {rider, "GET", "/live/api/v1/web/users/getusers?userid=12", "", 403},
           {customer, "GET", "/live/api/v1/web/users/getusers?userid=12", "", 403},
       }) {
    Request r = request_for(c.method, c.target, c.body,
                            c.who == nobody ? "" : facade->access.issue(claims_of(c.who)));
    auto step = dispatcher.begin(r);
    std::optional<platform::http::Response> refused = step.answer;
    if (!refused) {
      ASSERT_GE(step.route, 0);
      refused = facade->access.owner_check(r, router->docs()[static_cast<size_t>(step.route)]);
    }
    EXPECT_EQ(refused ? refused->status : 0u, c.status)
        << name_of(c.who) << " " << c.method << " " << c.target << " " << c.body;
  }
  facade->access.rows = nullptr;
}

// Who reaches a route of each kind, as docs/SECURITY.md states it.
const char* reach_of(Touches t) {
  switch (t) {
    case Touches::open:
      return "open | anyone, no token";
    case Touches::reference:
      return "reference | anyone, no token";
    case Touches::tenant:
      return "tenant | operator; the tenant's owner and store accounts";
    case Touches::store:
      return "store | operator; the tenant's owner; the store's account";
    case Touches::customer:
      return "customer | operator; the customer itself";
    case Touches::purchase:
      return "purchase | operator; the customer itself; the tenant's owner and store accounts";
    case Touches::rider:
      return "rider | operator; the app user itself";
    case Touches::partner:
      return "partner | operator; the partner's users";
    default:
      return "platform | operator only";
  }
}

// docs/SECURITY.md lists every route with its reach, as the route table declares it.
TEST_F(AccessTable, TheSecurityDocumentListsEveryRoute) {
  std::string table;
  for (size_t i = 0; i < router->routes().size(); ++i) {
    const auto& [method, path] = router->routes()[i];
    const Doc& doc = router->docs()[i];
    std::string by_id =
        doc.owned_by.empty() ? "" : "; " + std::string(doc.owned_by) + " by its id, looked up";
    table += "| `" + method + " " + path + "` | " + reach_of(doc.touches) + by_id + " |\n";
  }
  std::ifstream in(SOURCE_DIR "/docs/SECURITY.md");
  std::stringstream text;
  text << in.rdbuf();
  std::string doc = text.str();
  const std::string begin = "<!-- routes -->\n", end = "<!-- /routes -->";
  size_t from = doc.find(begin), to = doc.find(end);
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << "docs/SECURITY.md has no route table";
  from = doc.find("|---|---|---|\n", from);
  ASSERT_NE(from, std::string::npos);
  from += 14;
  EXPECT_EQ(doc.substr(from, to - from), table) << "the route table of docs/SECURITY.md should read:\n"
                                                << table;
}

// A caller creates or updates accounts only with a role not above its own.
TEST_F(AccessTable, NoAccountAboveTheCallersRole) {
  Dispatcher dispatcher(*router);
  app::token::Claims partner_admin = claims_of(rider);
  struct Case {
    app::token::Claims caller;
    const char* method;
    const char* target;
    const char* body;
    unsigned status;  // 0: let through
  };
  for (const Case& c : std::vector<Case>{
           {claims_of(store), "POST", "/live/api/v1/web/users/create", R"({"tenantid":7,"roleid":1})", 403},
           {claims_of(store), "POST", "/live/api/v1/mob/users/create", R"({"tenantid":7,"roleid":"1"})", 403},
           {claims_of(store), "POST", "/live/api/v1/web/users/create", R"({"tenantid":7,"roleid":2})", 0},
           {claims_of(store), "PUT", "/live/api/v1/web/users/update",
            R"({"userid":11,"locationid":70,"roleid":1})", 403},
           {claims_of(store), "PUT", "/live/api/v1/web/users/update", R"({"userid":11,"tenantid":7})", 0},
           // also when the body names nothing but the account itself
           {claims_of(store), "PUT", "/live/api/v1/mob/users/update", R"({"userid":11,"roleid":1})", 403},
           {claims_of(owner), "POST", "/live/api/v1/web/users/create", R"({"tenantid":7,"roleid":1})", 0},
           // within a tenant the operator role is only a roleid
           {claims_of(owner), "POST", "/live/api/v1/web/users/create", R"({"tenantid":7,"roleid":9})", 0},
           // a roleid in a listing's query only filters it
           {claims_of(store), "GET", "/live/api/v1/web/users/getallusers?tenantid=7&roleid=1", "", 0},
           {claims_of(op), "POST", "/live/api/v1/web/users/create", R"({"roleid":9})", 0},
       }) {
    Request r = request_for(c.method, c.target, c.body, facade->access.issue(c.caller));
    auto step = dispatcher.begin(r);
    EXPECT_EQ(step.answer ? step.answer->status : 0u, c.status)
        << c.caller.role << " " << c.method << " " << c.target << " " << c.body;
  }
  // Outside tenants the operator role makes an operator: nobody else hands it out.
  app::NamedIds ids;
  ids.partner = {30};
  ids.role = {9};
  EXPECT_FALSE(app::role_within(partner_admin, ids, 9));
  EXPECT_TRUE(app::role_within(partner_admin, ids, 0));
  ids.role = {1};
  EXPECT_TRUE(app::role_within(partner_admin, ids, 9));  // roleid 1 outside a tenant is no owner
}

}  // namespace

namespace {

app::AuthAccount account(int64_t userid, int64_t roleid, int64_t tenantid, int64_t locationid,
                         int64_t partnerid) {
  app::AuthAccount a;
  a.Userid = userid;
  a.Roleid = roleid;
  a.Tenantid = tenantid;
  a.Locationid = locationid;
  a.Partnerid = partnerid;
  return a;
}

TEST(AccessRoles, TheRoleATokenCarries) {
  app::AccessSettings s;
  s.operators = {3};
  s.operator_role = 9;
  struct Case {
    app::AuthAccount account;
    const char* role;
  };
  for (const Case& c : std::vector<Case>{
           {account(3, 0, 7, 0, 0), "operator"},
           {account(4, 9, 0, 0, 0), "operator"},
           // a tenant's staff can give a user any roleid: the operator role counts outside tenants only
           {account(5, 9, 7, 0, 0), "store"},
           {account(6, 1, 7, 0, 0), "owner"},
           {account(7, 0, 7, 70, 0), "store"},
           {account(8, 0, 0, 0, 30), "rider"},
           {account(9, 0, 0, 0, 0), ""},
       }) {
    EXPECT_EQ(app::role_of(c.account, s), c.role) << c.account.Userid;
  }
}

TEST(AccessRoles, APartnerIsReachedOnlyByItsOwnUsers) {
  app::token::Claims store;
  store.subject = 11;
  store.role = "store";
  store.tenantid = 7;
  store.partnerid = 5;  // a store account keeps its store's delivery partner
  app::NamedIds other, own;
  other.tenant = {7};
  other.partner = {9};
  own.partner = {5};
  EXPECT_EQ(app::decide(&store, Touches::partner, other), app::Decision::forbidden);
  EXPECT_EQ(app::decide(&store, Touches::partner, own), app::Decision::forbidden);  // only within its tenant
  own.tenant = {7};
  EXPECT_EQ(app::decide(&store, Touches::partner, own), app::Decision::allow);
}

}  // namespace
