// Query parameter declarations, and what the access log writes of a request from them.
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>

#include "platform/http/query_params.hpp"
#include "platform/ops/access_log.hpp"

namespace {

using platform::http::QueryParams;
using platform::http::Request;

TEST(QueryParams, EachWordIsANameWithItsSpellingsAndAttributes) {
  QueryParams q(
      "tenantid|tenantId:required keyword:private pageno date tenant:integer granularity:string:required");
  ASSERT_EQ(q.list().size(), 6u);
  struct Case {
    const char* name;
    const char* type;
    bool required;
    bool logged;
    size_t spellings;
  } cases[] = {
      {"tenantid", "integer", true, true, 1}, {"keyword", "string", false, false, 0},
      {"pageno", "integer", false, true, 0},  {"date", "string", false, true, 0},
      {"tenant", "integer", false, true, 0},  {"granularity", "string", true, true, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& p = q.list()[i];
    EXPECT_EQ(p.name, cases[i].name);
    EXPECT_EQ(p.type, cases[i].type) << p.name;
    EXPECT_EQ(p.required, cases[i].required) << p.name;
    EXPECT_EQ(p.logged, cases[i].logged) << p.name;
    EXPECT_EQ(p.spellings.size(), cases[i].spellings) << p.name;
  }
  EXPECT_EQ(q.find("tenantId"), &q.list()[0]);
  EXPECT_EQ(q.find("TENANTID"), nullptr);
  EXPECT_EQ(q.find("userid"), nullptr);
  EXPECT_TRUE(QueryParams("").list().empty());
}

TEST(QueryParams, AMalformedDeclarationDoesNotBuild) {
  for (const char* bad : {"tenantid:requird", "tenantid tenantid", "tenantid|tenantid", "a|b b", "tenant-id",
                          "keyword:", "|tenantid", "tenantid||x", ":required"}) {
    EXPECT_THROW(QueryParams{bad}, std::invalid_argument) << bad;
  }
}

TEST(AccessLog, OnlyValuesTheRouteDeclaresSafeAreWritten) {
  QueryParams declared("tenantid|tenantId pageno keyword:private contactno:private");
  struct Case {
    const char* query;
    bool routed;
    const char* logged;
  } cases[] = {
      {"tenantid=7&pageno=2&keyword=alice", true, "/x?tenantid=7&pageno=2&keyword=*"},
      {"tenantId=7&contactno=555&token=abc", true, "/x?tenantId=7&contactno=*&token=*"},
      {"TenantID=7&userid=3", true, "/x?TenantID=*&userid=*"},
      {"tenantid=7", false, "/x?tenantid=*"},
      {"pageno=2%0a&flag", true, "/x?pageno=2%0a&flag"},
      {"pageno=2\n\"", true, "/x?pageno=2%0A%22"},
      {"", true, "/x"},
  };
  for (const auto& c : cases) {
    Request r;
    r.path = "/x";
    r.query_string = c.query;
    if (c.routed) {
      r.declared = &declared;
    }
    EXPECT_EQ(platform::access_log::loggable_target(r), c.logged) << c.query;
  }
}

}  // namespace
