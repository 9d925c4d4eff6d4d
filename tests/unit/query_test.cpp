// Query parameters and paging as handlers read them.
#include <gtest/gtest.h>

#include <limits>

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
    Request r = with_query(c.query);
    EXPECT_EQ(r.query_int("id"), c.value) << c.query;
    auto checked = r.query_int_checked("id");
    EXPECT_EQ(checked.value, c.value) << c.query;
    EXPECT_EQ(checked.ok, c.ok) << c.query;
  }
}

TEST(Query, PagingDefaultsAndOffsetsWrapLikeTwosComplement) {
  auto p = platform::http::page_or_default(with_query("pageno=0&pagesize=-5"));
  EXPECT_EQ(p.pageno, 1);
  EXPECT_EQ(p.pagesize, 10);
  EXPECT_EQ(p.offset(), 0);

  auto q = platform::http::page_or_default(with_query("pageno=3&pagesize=20"), 50);
  EXPECT_EQ(q.offset(), 40);
  EXPECT_EQ(platform::http::page_or_default(with_query(""), 50).pagesize, 50);

  auto raw = platform::http::page_of(with_query("pageno=abc"));
  EXPECT_EQ(raw.pageno, 0);
  EXPECT_EQ(raw.pagesize, 0);
  EXPECT_EQ((platform::http::Page{0, 10}.offset()), -10);

  // Saturated inputs must not be undefined behaviour: (2^63 - 1) * (2^63 - 2) wraps modulo 2^64
  // to 2^63 + 2, which reads back as INT64_MIN + 2.
  platform::http::Page huge{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max()};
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
