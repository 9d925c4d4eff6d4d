// What an Idempotency-Key is unique within: the route and the ids the request names.
#include <gtest/gtest.h>

#include "platform/http/idempotency.hpp"

namespace {

using platform::http::idempotency_scope;
using platform::http::Request;

// The type is a parameter because the same body names ids or none depending on its declared
// content type.
Request post(std::string query, std::string body, std::string type = "application/json") {
  Request r;
  r.method = "POST";
  r.path = "/x";
  r.query_string = std::move(query);
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", std::move(type));
  return r;
}

TEST(IdempotencyScope, NamesTheRouteAndTheOwnerIdsOfQueryAndTopLevelBody) {
  struct Case {
    const char* what;
    Request req;
    std::string scope;
  };
  // Each id is written as source, name, value length and value, with q for the query and b for the
  // body. The length keeps values apart: the userid text "1 b:tenantid=1:2" has 16 characters, so
  // it reads as one value and not as a userid followed by a tenantid. Ids come in a fixed order,
  // tenantid before customerid even where the body has them reversed, and pageno and locationid
  // are left out.
  const Case cases[] = {
      {"no ids", post("", R"({"name":"a"})"), "POST /x"},
      {"query id", post("tenantid=7&pageno=2", ""), "POST /x q:tenantid=1:7"},
      {"body ids, numbers and texts alike, any letter case, last duplicate wins",
       post("", R"({"TenantId":1,"customerid":"100","tenantid":17,"locationid":3})"),
       "POST /x b:tenantid=2:17 b:customerid=3:100"},
      {"nested ids are not the request's own", post("", R"({"items":[{"tenantid":9}],"partnerid":4})"),
       "POST /x b:partnerid=1:4"},
      {"a value cannot pass for two", post("", R"({"userid":"1 b:tenantid=1:2"})"),
       "POST /x b:userid=16:1 b:tenantid=1:2"},
      {"a body that is not a JSON object names none", post("", R"([{"tenantid":1}])"), "POST /x"},
      {"malformed", post("", R"({"tenantid":1,)"), "POST /x"},
      {"not declared as JSON", post("", R"({"tenantid":1})", "text/plain"), "POST /x"},
  };
  Request signed_in = post("tenantid=7", "");
  // Set directly, with no token involved; the query matches the "query id" case apart from pageno,
  // so the principal alone changes the scope.
  signed_in.principal = "u:10";
  for (const auto& c : cases) {
    EXPECT_EQ(idempotency_scope(c.req, "POST /x"), c.scope) << c.what;
  }
  // With access control, callers naming the same ids do not share keys.
  EXPECT_EQ(idempotency_scope(signed_in, "POST /x"), "POST /x principal=4:u:10 q:tenantid=1:7");
}

}  // namespace
