#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/json/numbers.hpp"

using platform::parse_int64;

TEST(ParseInt64, AcceptsSignedDecimalsOnly) {
  struct Case {
    const char* text;
    int64_t value;
    bool ok;
  } cases[] = {
      {"42", 42, true},
      {"+42", 42, true},
      {"-7", -7, true},
      {"", 0, false},
      {"abc", 0, false},
      {" 5", 0, false},
      {"5 ", 0, false},
      {"+", 0, false},
      {"1.5", 0, false},
      {"9223372036854775807", INT64_MAX, true},
      {"-9223372036854775808", INT64_MIN, true},
      {"9223372036854775808", INT64_MAX, false},
      {"-99999999999999999999", INT64_MIN, false},
  };
  for (const auto& c : cases) {
    auto r = parse_int64(c.text);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.ok, c.ok) << c.text;
  }
}

TEST(DatabaseNumbers, ValuesBeyondTheTargetRangeSaturate) {
  EXPECT_EQ(platform::db_int("12.7"), 12);
  EXPECT_EQ(platform::db_int("1.5e308"), INT64_MAX);
  EXPECT_EQ(platform::db_int("-1e30"), INT64_MIN);
  EXPECT_EQ(platform::db_int("NaN"), 0);
  EXPECT_EQ(platform::db_int("Infinity"), INT64_MAX);
  EXPECT_EQ(platform::db_float("1e39"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(platform::db_float("-1e300"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(platform::db_float("0.5"), 0.5f);
}
