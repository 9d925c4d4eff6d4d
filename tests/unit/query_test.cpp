// Query parameters and paging as handlers read them.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "platform/http/http.hpp"

namespace {

using platform::http::Request;

Request with_query(std::string q) {
  Request r;
  r.method = "GET";
  r.path = "/x";
  r.query_string = std::move(q);
  return r;
}

TEST(Query, TextParametersAreFormDecodedAndTheFirstOccurrenceCounts) {
  struct Case {
    const char* query;
    const char* name;
    const char* value;
  } cases[] = {
      {"a=1&a=2", "a", "1"},
      {"b=2&a=", "a", ""},
      {"a&b=2", "a", ""},
      {"b=2", "a", ""},
      {"", "a", ""},
      {"a=x+y", "a", "x y"},
      {"a=%2B5%20%41%c3%a9", "a", "+5 A\xc3\xa9"},
      {"a=100%", "a", "100%"},
      {"a=%zz%4", "a", "%zz%4"},
      {"%61=decoded+key", "a", "decoded key"},
      {"ab=1&a=2", "a", "2"},
      {"a=1=2", "a", "1=2"},
      {"&&a=3&", "a", "3"},
      {"A=1&a=2", "a", "2"},
      {"a=%20padded%20", "a", " padded "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_query(c.query).query(c.name), c.value) << c.query;
  }
}

TEST(Query, AbsentAndEmptyTakeTheFallback) {
  EXPECT_EQ(with_query("").query_or("pageno", "1"), "1");
  EXPECT_EQ(with_query("pageno=").query_or("pageno", "1"), "1");
  EXPECT_EQ(with_query("pageno=3").query_or("pageno", "1"), "3");
}

TEST(Query, IntegersAreSignedDecimalsThatSaturate) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* query;
    int64_t value;
    bool ok;
  } cases[] = {
      {"id=42", 42, true},
      {"id=-42", -42, true},
      {"id=%2B42", 42, true},
      {"id=+42", 0, false},  // "+" is a space, and blanks are not digits
      {"id=abc", 0, false},
      {"id=4x", 0, false},
      {"id=1.0", 0, false},
      {"id=", 0, false},
      {"", 0, false},
      {"id=99999999999999999999", kMax, false},
      {"id=-99999999999999999999", kMin, false},
      {"id=007", 7, true},
  };
  for (const auto& c : cases) {
    auto id = with_query(c.query).query_int("id");
    EXPECT_EQ(id.value, c.value) << c.query;
    EXPECT_EQ(int64_t{id}, c.value) << c.query;
    EXPECT_EQ(id.ok, c.ok) << c.query;
  }
}

TEST(Query, IntegerOptionsGiveAFallbackTrimAndReadHeaders) {
  using platform::http::IntOptions;
  using platform::http::kSpacesAndTabs;
  using platform::http::kWhiteSpace;
  struct Case {
    const char* query;
    const char* header;  // an "id" header, when not empty
    IntOptions options;
    int64_t value;
    bool ok;
    bool sent;
  } cases[] = {
      {"", "", {.fallback = 1}, 1, false, false},
      {"id=", "", {.fallback = 50}, 50, false, false},
      {"id=abc", "", {.fallback = 1}, 0, false, true},
      {"id=-3", "", {.fallback = 1}, -3, true, true},
      {"id=%207%09", "", {}, 0, false, true},
      {"id=%207%09", "", {.trim = kSpacesAndTabs}, 7, true, true},
      {"id=%207%0A", "", {.trim = kSpacesAndTabs}, 0, false, true},
      {"id=%207%0A", "", {.trim = kWhiteSpace}, 7, true, true},
      {"id=%20", "", {.trim = kWhiteSpace}, 0, false, true},
      {"", " 9 ", {.trim = kSpacesAndTabs, .headers = true}, 9, true, true},
      {"", "9", {}, 0, false, false},
      {"id=4", "9", {.headers = true}, 4, true, true},
  };
  for (const auto& c : cases) {
    Request r = with_query(c.query);
    if (*c.header) {
      r.headers.emplace_back("ID", c.header);
    }
    auto id = r.query_int("id", c.options);
    EXPECT_EQ(id.value, c.value) << c.query << " | " << c.header;
    EXPECT_EQ(id.ok, c.ok) << c.query << " | " << c.header;
    EXPECT_EQ(id.sent, c.sent) << c.query << " | " << c.header;
  }
}

TEST(Query, ADeclaredRouteReadsOnlyItsNamesAndTheirSpellingsInOrder) {
  platform::http::QueryParams declared("tenantid|tenantId|tenant_id keyword:private");
  struct Case {
    const char* query;
    int64_t tenantid;
  } cases[] = {
      {"tenantid=1&tenantId=2", 1},  {"tenantId=2&tenantid=1", 1}, {"tenantid=&tenantId=2", 2},
      {"tenant_id=3&tenantId=2", 2}, {"tenant_id=3", 3},           {"TENANTID=4", 0},
  };
  for (const auto& c : cases) {
    Request r = with_query(c.query);
    r.declared = &declared;
    EXPECT_EQ(r.query_int("tenantid").value, c.tenantid) << c.query;
    EXPECT_EQ(r.query_int("tenant_id").value, c.tenantid) << c.query;
  }
  Request r = with_query("keyword=x&userid=5");
  r.declared = &declared;
  EXPECT_EQ(r.query("keyword"), "x");
  EXPECT_THROW(r.query("userid"), std::logic_error);
  EXPECT_THROW(r.query_int("pageno"), std::logic_error);
  EXPECT_THROW(platform::http::page(r, {.size = 10}), std::logic_error);
  // Headers are read under the declared spellings too.
  Request h = with_query("");
  h.declared = &declared;
  h.headers.emplace_back("Tenant_ID", "8");
  EXPECT_EQ(h.query_int("tenantid", {.headers = true}).value, 8);
}

TEST(Query, PagesTakeTheirDefaultsAsNamedOptions) {
  using platform::http::PageOptions;
  struct Case {
    const char* query;
    PageOptions options;
    int64_t pageno, pagesize, offset;
  } cases[] = {
      // Defaults replace what is absent, not a number, or not positive.
      {"", {.size = 10}, 1, 10, 0},
      {"pageno=0&pagesize=-5", {.size = 10}, 1, 10, 0},
      {"pageno=abc&pagesize=", {.size = 50}, 1, 50, 0},
      {"pageno=3&pagesize=20", {.size = 50}, 3, 20, 40},
      // As sent: defaults only for what is absent or empty; not a number is 0.
      {"", {.pageno = 1, .size = 50, .as_sent = true}, 1, 50, 0},
      {"pageno=&pagesize=", {.pageno = 1, .size = 0, .as_sent = true}, 1, 0, 0},
      {"pageno=abc&pagesize=x", {.pageno = 1, .size = 50, .as_sent = true}, 0, 0, 0},
      {"pageno=-1&pagesize=10", {.pageno = 1, .size = 10, .as_sent = true}, -1, 10, -20},
      {"pageno=0&pagesize=10", {.pageno = 0, .size = 0, .as_sent = true}, 0, 10, -10},
      {"pageno=2&pagesize=-5", {.pageno = 0, .size = 0, .as_sent = true}, 2, -5, -5},
  };
  for (const auto& c : cases) {
    auto p = platform::http::page(with_query(c.query), c.options);
    EXPECT_EQ(p.pageno, c.pageno) << c.query;
    EXPECT_EQ(p.pagesize, c.pagesize) << c.query;
    EXPECT_EQ(p.offset(), c.offset) << c.query;
  }
  // Saturated inputs must not be undefined behaviour: the product wraps.
  auto huge = platform::http::page(with_query("pageno=99999999999999999999&pagesize=99999999999999999999"),
                                   {.size = 10});
  // (2^63 - 1) * (2^63 - 2) wraps modulo 2^64 to 2^63 + 2, which reads back as INT64_MIN + 2.
  EXPECT_EQ(huge.offset(), -9223372036854775806);
}

TEST(Query, BodiesAreJsonOnlyWithAJsonContentType) {
  struct Case {
    const char* content_type;
    bool json;
  } cases[] = {
      {"application/json", true},
      {"Application/JSON; charset=utf-8", true},
      {"application/json;charset=UTF-8", true},
      {"text/plain", false},
      {"application/x-www-form-urlencoded", false},
      {"", false},
  };
  for (const auto& c : cases) {
    Request r;
    r.body = "{}";
    if (*c.content_type) {
      r.headers.emplace_back("content-type", c.content_type);
    }
    EXPECT_EQ(r.is_json(), c.json) << c.content_type;
  }
}

}  // namespace
