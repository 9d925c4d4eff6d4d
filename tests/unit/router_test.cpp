// The route table and everything a request meets outside its handler.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/http/router.hpp"

namespace {

using platform::http::Dispatcher;
using platform::http::Group;
using platform::http::Request;
using platform::http::Response;
using platform::http::Router;

struct Probe {
  Response Get(const Request& r) {
    return platform::http::json(200, platform::json::Object{{"get", r.path}});
  }
  Response Post(const Request&) { return platform::http::text(201, "posted"); }
  Response Throws(const Request&) { throw std::runtime_error("boom"); }
  Response ReadsX(const Request& r) { return platform::http::text(200, r.query("x")); }
  // NaN has no JSON form, so this handler gives the dispatcher an answer that cannot be written as
  // JSON.
  Response NotFinite(const Request&) {
    return platform::http::envelope({.message = "Success"}, platform::json::Value(std::nan("")));
  }
};

// Every test gets a fresh router holding the same six routes. Tests check the count and the first
// two positions, so add new routes at the end and update the expected size.
class RouterTest : public ::testing::Test {
 protected:
  RouterTest() {
    // Both groups are gone when the constructor ends, yet the tests still reach the routes,
    // because registration stores them in router. The prefixes add up: /live/api, then
    // /v1/web/orders, then the route's own path.
    Group api(router, "/live/api");
    Group web = api.group("/v1/web/orders");
    web.get("tenant/getorders", probe, &Probe::Get);
    web.post("/createorder", probe, &Probe::Post);
    web.get("/throws", probe, &Probe::Throws);
    web.get("/nan", probe, &Probe::NotFinite);
    // Both routes run the same handler, which reads x; they differ only in the parameter they
    // declare.
    web.get("/declares-x", probe, &Probe::ReadsX, {.query = "x"});
    web.get("/declares-y", probe, &Probe::ReadsX, {.query = "y"});
  }

  // Builds a request without headers or body and runs it through a new Dispatcher. A target such
  // as /a?x=1 becomes path /a and query string x=1; without a question mark the query string stays
  // empty.
  Response send(std::string method, std::string path) const {
    Request r;
    r.method = std::move(method);
    if (auto q = path.find('?'); q != std::string::npos) {
      // The query must be copied out before the path is cut, since resize drops everything from
      // the question mark on.
      r.query_string = path.substr(q + 1);
      path.resize(q);
    }
    r.path = std::move(path);
    return Dispatcher(router).handle(r);
  }

  // Compares names exactly, case included, and returns the first match. A missing header gives an
  // empty string, so callers cannot tell it from a header with an empty value.
  static std::string header(const Response& r, std::string_view name) {
    for (const auto& [k, v] : r.headers) {
      if (k == name) {
        return v;
      }
    }
    return {};
  }

  Probe probe;
  Router router;
};

TEST_F(RouterTest, GroupsJoinPathsAndAddTheMissingSlash) {
  const auto& routes = router.routes();
  ASSERT_EQ(routes.size(), 6u);
  EXPECT_EQ(routes[0].first, "GET");
  EXPECT_EQ(routes[0].second, "/live/api/v1/web/orders/tenant/getorders");
  EXPECT_EQ(routes[1].second, "/live/api/v1/web/orders/createorder");
}

TEST_F(RouterTest, PathsMatchWithoutCaseAndIgnoreOneTrailingSlash) {
  // The rows separate 404 from 405: a path that matches no route gives 404, while one registered
  // only under another method gives 405. HEAD counts as GET, so it gets 200 on getorders but 405
  // on the POST route. One trailing slash is dropped, but a second leaves a path that matches
  // nothing.
  struct Case {
    const char* method;
    const char* path;
    unsigned status;
  } cases[] = {
      {"GET", "/live/api/v1/web/orders/tenant/getorders", 200},
      {"GET", "/LIVE/Api/V1/WEB/orders/Tenant/GetOrders", 200},
      {"GET", "/live/api/v1/web/orders/tenant/getorders/", 200},
      {"GET", "/live/api/v1/web/orders/tenant/getorders//", 404},
      {"GET", "/live/api/v1/web/orders/tenant/getorders/x", 404},
      {"GET", "/live/api/v1/web/orders/tenant", 404},
      {"HEAD", "/live/api/v1/web/orders/tenant/getorders", 200},
      {"POST", "/live/api/v1/web/orders/CreateOrder/", 201},
      {"GET", "/live/api/v1/web/orders/createorder", 405},
      {"HEAD", "/live/api/v1/web/orders/createorder", 405},
      {"PUT", "/live/api/v1/web/orders/tenant/getorders", 405},
      {"PATCH", "/live/api/v1/web/orders/createorder", 405},
      {"DELETE", "/nowhere", 404},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(send(c.method, c.path).status, c.status) << c.method << " " << c.path;
  }
}

TEST_F(RouterTest, HeadRunsTheGetHandler) {
  // The dispatcher still returns the full body for HEAD, so leaving it out of the reply is not
  // done at this level.
  Response r = send("HEAD", "/live/api/v1/web/orders/tenant/getorders");
  EXPECT_EQ(r.body, R"({"get":"/live/api/v1/web/orders/tenant/getorders"})");
  EXPECT_EQ(r.content_type, "application/json");
}

TEST_F(RouterTest, UnmatchedPathsAnswerCannotMethodPathWithCors) {
  // The body repeats the path with its capital L, so the lower-casing used for matching must not
  // reach the message. The five HTML special characters come back as entities, with the quotes in
  // numeric form.
  Response r = send("GET", "/Live/x<y>&\"'");
  EXPECT_EQ(r.status, 404u);
  EXPECT_EQ(r.body, "Cannot GET /Live/x&lt;y&gt;&amp;&#34;&#39;");
  EXPECT_EQ(r.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header(r, "Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(header(r, "Vary"), "Origin");

  // A known path under the wrong method gets a fixed text instead of the echoed path, but the same
  // CORS headers.
  Response m = send("GET", "/live/api/v1/web/orders/createorder");
  EXPECT_EQ(m.status, 405u);
  EXPECT_EQ(m.body, "Method Not Allowed");
  EXPECT_EQ(header(m, "Access-Control-Allow-Origin"), "*");
}

TEST_F(RouterTest, UnknownMethodsAnswer400BeforeCors) {
  // Methods are compared with case, unlike paths, so "get" is as unknown as FOO. The empty header
  // list shows that this check ends the request before any CORS header is added.
  for (const char* method : {"FOO", "get", "PROPFIND"}) {
    Response r = send(method, "/live/api/v1/web/orders/tenant/getorders");
    EXPECT_EQ(r.status, 400u) << method;
    EXPECT_EQ(r.body, "Invalid http method");
    EXPECT_TRUE(r.headers.empty());
  }
  // TRACE and CONNECT are known methods that no route here uses, so they pass the method check and
  // get the usual 405 or 404 from route matching.
  EXPECT_EQ(send("TRACE", "/live/api/v1/web/orders/tenant/getorders").status, 405u);
  EXPECT_EQ(send("CONNECT", "/nowhere").status, 404u);
}

TEST_F(RouterTest, PreflightAnswers204OnEveryPath) {
  // OPTIONS is answered before routes are looked up, so even a path with no route gets 204 instead
  // of 404.
  for (const char* path : {"/live/api/v1/web/orders/createorder", "/nowhere", "/"}) {
    Response r = send("OPTIONS", path);
    EXPECT_EQ(r.status, 204u) << path;
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(header(r, "Vary"), "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(r, "Access-Control-Allow-Methods"), "GET,POST,HEAD,PUT,DELETE,PATCH,OPTIONS");
    EXPECT_EQ(header(r, "Access-Control-Allow-Headers"),
              "Origin,Content-Type,Accept,Content-Length,Accept-Language,Accept-Encoding,Connection,"
              "Access-Control-Allow-Origin");
    EXPECT_EQ(header(r, "Access-Control-Allow-Credentials"), "true");
    // Passes when the header is absent as well as when it is empty, because the helper returns an
    // empty string for both.
    EXPECT_EQ(header(r, "Access-Control-Max-Age"), "");
  }
}

TEST_F(RouterTest, PreflightAllowsTheIdempotencyKeyOnlyWhenAskedFor) {
  // The key must appear as a whole name in the comma-separated list, in any case. The last row
  // contains the same letters inside a longer name and must not match.
  struct Case {
    const char* requested;
    bool allowed;
  } cases[] = {
      {"", false},
      {"content-type", false},
      {"Content-Type, idempotency-key", true},
      {"IDEMPOTENCY-KEY", true},
      {"x-idempotency-key-2", false},
  };
  for (const auto& c : cases) {
    // Built by hand because send() has no way to add a header.
    Request r;
    r.method = "OPTIONS";
    r.path = "/live/api/v1/web/orders/createorder";
    r.headers.emplace_back("Access-Control-Request-Headers", c.requested);
    std::string expected =
        "Origin,Content-Type,Accept,Content-Length,Accept-Language,Accept-Encoding,Connection,"
        "Access-Control-Allow-Origin";
    if (c.allowed) {
      expected += ",Idempotency-Key";
    }
    EXPECT_EQ(header(Dispatcher(router).handle(r), "Access-Control-Allow-Headers"), expected) << c.requested;
  }
}

TEST_F(RouterTest, HandlerAnswersCarryCorsAndFailuresBecomePlainText500) {
  Response ok = send("POST", "/live/api/v1/web/orders/createorder");
  EXPECT_EQ(header(ok, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header(ok, "Vary"), "Origin");

  // The exception's own message becomes the body, so clients see the what() text of whatever a
  // handler throws.
  Response thrown = send("GET", "/live/api/v1/web/orders/throws");
  EXPECT_EQ(thrown.status, 500u);
  EXPECT_EQ(thrown.body, "boom");
  EXPECT_EQ(thrown.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(header(thrown, "Access-Control-Allow-Origin"), "*");

  Response nan = send("GET", "/live/api/v1/web/orders/nan");
  EXPECT_EQ(nan.status, 500u);
  EXPECT_EQ(nan.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(nan.body, "json: unsupported value: NaN");
}

TEST_F(RouterTest, AHandlerReadsOnlyWhatItsRouteDeclares) {
  // The undeclared y=2 does no harm here: extra parameters in the request are accepted as long as
  // the handler does not read them.
  Response declared = send("GET", "/live/api/v1/web/orders/declares-x?x=1&y=2");
  EXPECT_EQ(declared.status, 200u);
  EXPECT_EQ(declared.body, "1");
  // x=1 is present in the request, yet reading it fails because the route declares only y. The
  // message names the parameter and the route, and it arrives as a 500 like any other handler
  // failure.
  Response undeclared = send("GET", "/live/api/v1/web/orders/declares-y?x=1&y=2");
  EXPECT_EQ(undeclared.status, 500u);
  EXPECT_EQ(undeclared.body,
            "query parameter \"x\" is not declared on the route /live/api/v1/web/orders/declares-y");
}

}  // namespace
