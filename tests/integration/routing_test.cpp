// What routing looks like through the real server and its request reader: the query string is
// not part of the path, HEAD answers carry the GET answer's length, and the body limit's exact
// edge. Matching, CORS and the method answers themselves are the dispatcher's (unit/router_test.cpp).
#include "support/harness.hpp"

using testing_support::http;
using testing_support::ServerTest;

class RoutingTest : public ServerTest {};

TEST_F(RoutingTest, UnknownPathAnswersCannotMethodPath) {
  auto r = server().get("/live/api/v1/web/users/nosuch?x=1");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "Cannot GET /live/api/v1/web/users/nosuch");
  EXPECT_EQ(r.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.header("access-control-allow-origin"), "*");
  EXPECT_EQ(r.header("access-control-allow-credentials"), "true");
  EXPECT_EQ(r.header("vary"), "Origin");

  auto escaped = server().get("/a<b>&\"'");
  EXPECT_EQ(escaped.body, "Cannot GET /a&lt;b&gt;&amp;&#34;&#39;");
}

TEST_F(RoutingTest, HeadRunsTheGetHandlerWithoutABody) {
  auto get = server().get("/live/api/v1/web/users/getallusers");
  auto head = http(server().port(), "HEAD", "/live/api/v1/web/users/getallusers");
  EXPECT_EQ(head.status, get.status);
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.header("content-length"), std::to_string(get.body.size()));
  EXPECT_EQ(head.header("content-type"), get.header("content-type"));
}

TEST_F(RoutingTest, BodiesOverFourMebibytesAreRefused) {
  std::string big(4 * 1024 * 1024 + 1, 'x');
  auto r = server().post("/live/api/v1/web/orders/createorder", big);
  EXPECT_EQ(r.status, 413);
}
