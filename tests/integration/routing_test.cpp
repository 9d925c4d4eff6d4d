// Routing, CORS and the plain-text answers, through the real server.
#include "support/harness.hpp"

using testing_support::http;
using testing_support::ServerTest;

// Seeds no rows of its own, so the tests check statuses, headers and fixed texts, or compare one
// answer with another.
class RoutingTest : public ServerTest {};

TEST_F(RoutingTest, PathsMatchWithoutCaseAndWithOneTrailingSlash) {
  // Only the two routing failures are ruled out, because what the handler makes of a request
  // without parameters does not matter here.
  auto r = server().get("/LIVE/API/V1/WEB/ORDERS/TENANT/GETORDERS/");
  EXPECT_NE(r.status, 404);
  EXPECT_NE(r.status, 405);
  // Just one trailing slash is forgiven; with two, the path matches no route.
  auto twice = server().get("/live/api/v1/web/orders/tenant/getorders//");
  EXPECT_EQ(twice.status, 404);
}

TEST_F(RoutingTest, UnknownPathAnswersCannotMethodPath) {
  // The query string is sent to show that the answer echoes the path alone.
  auto r = server().get("/live/api/v1/web/users/nosuch?x=1");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "Cannot GET /live/api/v1/web/users/nosuch");
  EXPECT_EQ(r.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.header("access-control-allow-origin"), "*");
  EXPECT_EQ(r.header("access-control-allow-credentials"), "true");
  EXPECT_EQ(r.header("vary"), "Origin");

  // The echoed path is HTML-escaped, with the quotes as numeric entities: " becomes &#34; and '
  // becomes &#39;.
  auto escaped = server().get("/a<b>&\"'");
  EXPECT_EQ(escaped.body, "Cannot GET /a&lt;b&gt;&amp;&#34;&#39;");
}

TEST_F(RoutingTest, KnownPathUnderAnotherMethodAnswers405) {
  // This path exists for GET, so a POST to it must give 405 rather than the 404 of an unknown
  // path.
  auto r = server().post("/live/api/v1/web/users/getallusers", "{}");
  EXPECT_EQ(r.status, 405);
  EXPECT_EQ(r.body, "Method Not Allowed");
  EXPECT_EQ(r.header("access-control-allow-origin"), "*");
}

TEST_F(RoutingTest, PreflightOnAnyPathAnswers204WithTheCorsLists) {
  // No route has this path, so the 204 cannot depend on a route match.
  auto r = http(server().port(), "OPTIONS", "/live/api/anything/at/all", "", "",
                {{"Origin", "https://console.example"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.header("access-control-allow-origin"), "*");
  EXPECT_EQ(r.header("access-control-allow-methods"), "GET,POST,HEAD,PUT,DELETE,PATCH,OPTIONS");
  EXPECT_EQ(r.header("access-control-allow-headers"),
            "Origin,Content-Type,Accept,Content-Length,Accept-Language,Accept-Encoding,Connection,"
            "Access-Control-Allow-Origin,Idempotency-Key");
  EXPECT_EQ(r.header("access-control-allow-credentials"), "true");
  EXPECT_EQ(r.header("vary"), "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
  EXPECT_EQ(r.header("access-control-max-age"), "");
}

TEST_F(RoutingTest, UnknownMethodAnswers400WithoutCors) {
  // The path is a known one, so the 400 comes from the method alone.
  auto r = http(server().port(), "FOO", "/live/api/v1/web/users/getallusers");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "Invalid http method");
  EXPECT_EQ(r.header("access-control-allow-origin"), "");
}

TEST_F(RoutingTest, HeadRunsTheGetHandlerWithoutABody) {
  auto get = server().get("/live/api/v1/web/users/getallusers");
  auto head = http(server().port(), "HEAD", "/live/api/v1/web/users/getallusers");
  EXPECT_EQ(head.status, get.status);
  EXPECT_EQ(head.body, "");
  // The length is that of the body GET would send, so the user list must not change between the
  // two requests.
  EXPECT_EQ(head.header("content-length"), std::to_string(get.body.size()));
  EXPECT_EQ(head.header("content-type"), get.header("content-type"));
}

TEST_F(RoutingTest, BodiesOverFourMebibytesAreRefused) {
  // 4 * 1024 * 1024 + 1 = 4194305 bytes, one past the limit.
  std::string big(4 * 1024 * 1024 + 1, 'x');
  auto r = server().post("/live/api/v1/web/orders/createorder", big);
  EXPECT_EQ(r.status, 413);
}
