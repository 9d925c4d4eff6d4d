// FlexibleString: a JSON string or number in, always a JSON string out.
#include <gtest/gtest.h>

#include "models/shared.hpp"

namespace {

using app::FlexibleString;
using platform::decode;
using platform::Decoded;
using platform::json::encode;

struct Point {
  FlexibleString Kms;
  std::string Name;
  // The JSON keys are the member names in lower case, so Kms is read and written as "kms".
  PLATFORM_RECORD(Point, "", FIELD(Kms), FIELD(Name))
};

// A number goes through its numeric value, so 12.50 loses its trailing zero, while the string
// "12.50" is kept as sent. Exponents are spelled out: 1e-7 becomes 0.0000001. A null gives "0",
// not the empty text of a fresh object.
TEST(FlexibleString, ReadsStringsAsSentAndNumbersAsPlainDecimals) {
  struct Case {
    const char* body;
    const char* text;
  } cases[] = {
      {R"({"kms":12.50})", "12.5"},
      {R"({"kms":"12.50"})", "12.50"},
      {R"({"kms":12})", "12"},
      {R"({"kms":null})", "0"},
      {R"({"kms":1e21})", "1000000000000000000000"},
      {R"({"kms":-0.0})", "-0"},
      {R"({"kms":0.000001})", "0.000001"},
      {R"({"kms":1e-7})", "0.0000001"},
      {R"({"kms":-3.25})", "-3.25"},
      {R"({"kms":"a\"b\u00e9"})", "a\"b\xc3\xa9"},
      {R"({"kms":""})", ""},
      {R"({"KMS":"7"})", "7"},
  };
  for (const auto& c : cases) {
    Point p;
    ASSERT_EQ(decode(c.body, p), Decoded::ok) << c.body;
    EXPECT_EQ(p.Kms.text, c.text) << c.body;
  }
}

TEST(FlexibleString, BooleansObjectsListsAndOutOfRangeNumbersFailTheBody) {
  // The last two are valid JSON numbers but exceed the range of a double, so they count as a wrong
  // type, not as malformed input.
  for (const char* body : {R"({"kms":true})", R"({"kms":false})", R"({"kms":{}})", R"({"kms":[1]})",
                           R"({"kms":1e400})", R"({"kms":-1e999})"}) {
    Point p;
    EXPECT_EQ(decode(body, p), Decoded::wrong_type) << body;
  }
}

TEST(FlexibleString, IsAlwaysWrittenAsAString) {
  Point p;
  EXPECT_EQ(encode(p), R"({"kms":"","name":""})");
  p.Kms = "7";
  EXPECT_EQ(encode(p), R"({"kms":"7","name":""})");
  p.Kms = "<1&2>";
  EXPECT_EQ(encode(p), R"({"kms":"\u003c1\u00262\u003e","name":""})");

  // A number does not survive a round trip as a number: 12.50 comes in and the string "12.5" goes
  // out.
  Point back;
  ASSERT_EQ(decode(R"({"kms":12.50})", back), Decoded::ok);
  EXPECT_EQ(encode(back), R"({"kms":"12.5","name":""})");
}

}  // namespace
