#include <gtest/gtest.h>

#include "platform/numbers.hpp"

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
