// The JSON writer and the reader into described records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json/json.hpp"
#include "platform/json/record.hpp"
#include "platform/json/streamed.hpp"

namespace {

using platform::decode;
using platform::Decoded;
using platform::json::Array;
using platform::json::encode;
using platform::json::Object;
using platform::json::to_string;
using platform::json::Value;

// The small record used as a list element, a nested child and a streamed item; its keys are
// "itemid" and "name".
struct Item {
  int64_t Itemid = 0;
  std::string Name;
  PLATFORM_RECORD(Item, "items", FIELD(Itemid), FIELD(Name))
};

// One field for each rule the writer and reader follow, so a single object can show how they
// combine.
struct Sample {
  int64_t Zeta = 0;
  std::string Alpha;
  std::string Declared;  // no JSON key: written under its member name
  // With omitempty, a zero, an empty text or a false is left out when writing; reading is not
  // affected.
  int64_t Count = 0;
  std::string Note;
  bool Flag = false;
  // Marked never, so it is neither written nor filled from a body that carries it.
  std::string Password;
  double Amount = 0;
  float Small = 0;
  // For an optional, omitempty looks at presence and not at the value: an engaged 0 is written, an
  // empty optional is left out.
  std::optional<int64_t> Maybe;
  // Without omitempty an absent list is written as null and a present but empty one as [], unlike
  // Always, which has no absent state and writes [] when empty.
  std::optional<std::vector<Item>> Nullable;
  std::vector<Item> Always;
  Item Child;
  // The order of the fields here is the order of the keys in the output.
  PLATFORM_RECORD(Sample, "samples", FIELD(Zeta), FIELD(Alpha), FIELD(Declared, "Declared"),
                  FIELD(Count, platform::omitempty), FIELD(Note, platform::omitempty),
                  FIELD(Flag, platform::omitempty), FIELD(Password, platform::never), FIELD(Amount),
                  FIELD(Small), FIELD(Maybe, platform::omitempty), FIELD(Nullable), FIELD(Always),
                  FIELD(Child))
};

std::string num(double v) {
  std::string out;
  platform::json::append_number(out, v);
  return out;
}
// A separate helper for float, since passing one through num would widen it first, and 0.1f would
// then print as 0.10000000149011612.
std::string num32(float v) {
  std::string out;
  platform::json::append_number(out, v);
  return out;
}

TEST(JsonWriter, MapKeysComeOutInAscendingByteOrderAndASecondSetWins) {
  Object o{{"status", true}, {"total", 3}, {"code", 200}, {"message", "ok"}, {"details", nullptr}};
  // The second "code" replaces 200 rather than adding a key. "Zed" comes first in the output
  // because upper-case letters have lower byte values than lower-case ones.
  o.set("Zed", 1).set("code", 201);
  EXPECT_EQ(to_string(o), R"({"Zed":1,"code":201,"details":null,"message":"ok","status":true,"total":3})");
  EXPECT_EQ(to_string(Object{}), "{}");
  EXPECT_EQ(to_string(Array{}), "[]");
}

TEST(JsonWriter, RecordsKeepDeclarationOrderAndTheirFieldRules) {
  Sample s;
  s.Zeta = 1;
  s.Alpha = "a";
  s.Password = "hunter2";
  // Count, Note, Flag and Maybe are missing because they are empty, and Password is missing
  // although it holds a value.
  EXPECT_EQ(encode(s),
            R"({"zeta":1,"alpha":"a","Declared":"","amount":0,"small":0,"nullable":null,"always":[],)"
            R"("child":{"itemid":0,"name":""}})");

  s.Count = 2;
  s.Note = "n";
  s.Flag = true;
  s.Maybe = 0;  // present, so written although zero
  // Engages the optional with an empty list, which turns the earlier null into [].
  s.Nullable.emplace();
  s.Always.push_back(Item{7, "x"});
  EXPECT_EQ(encode(s),
            R"({"zeta":1,"alpha":"a","Declared":"","count":2,"note":"n","flag":true,"amount":0,"small":0,)"
            R"("maybe":0,"nullable":[],"always":[{"itemid":7,"name":"x"}],"child":{"itemid":0,"name":""}})");
}

// Turning a list or record into a Value keeps the rules that encode applies: an absent list
// becomes null, an empty one [], and texts inside a record are still escaped.
TEST(JsonWriter, RecordsListsAndAbsentListsConvertToValues) {
  std::optional<std::vector<Item>> none;
  std::vector<Item> empty;
  Object o{{"a", Value(none)}, {"b", Value(empty)}, {"c", Value(Item{1, "<b>"})}};
  EXPECT_EQ(to_string(o), R"({"a":null,"b":[],"c":{"itemid":1,"name":"\u003cb\u003e"}})");
}

TEST(JsonWriter, StringsEscapeHtmlCharactersControlsAndInvalidUtf8) {
  struct Case {
    // A std::string and not a plain pointer, because one input contains a zero byte that would
    // otherwise end it.
    std::string in;
    std::string out;
  } cases[] = {
      {"<a href=\"x\">&amp;</a>", R"("\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e")"},
      {"back\\slash", R"("back\\slash")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x00\x01\x08\x0c\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"\x7f/", "\"\x7f/\""},
      {"é € 😀 \u2028", "\"é € 😀 \u2028\""},
      {"a\xff"
       "b",
       R"("a\ufffdb")"},
      {"\xe2\x82", R"("\ufffd\ufffd")"},                      // truncated sequence
      {"\xc0\x80", R"("\ufffd\ufffd")"},                      // overlong
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // UTF-16 surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // beyond U+10FFFF
      {"é\xe2\x82<z\"", R"("é\ufffd\ufffd\u003cz\"")"},       // escapes between and at the end of runs
      {std::string(300, 'a') + "\"\xff" + std::string(300, 'b') + "€",
       "\"" + std::string(300, 'a') + R"(\"\ufffd)" + std::string(300, 'b') + "€\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(Value(c.in)), c.out) << c.in;
  }
}

// Plain decimals are used from 1e-6 up to below 1e21 and exponent form outside that range, so 1e20
// is written in full and 1e21 as 1e+21. The digits are the fewest that read back to the same
// double, which is why 0.1 + 0.2 shows all seventeen. Negative zero keeps its sign.
TEST(JsonWriter, DoublesUseTheShortestRoundTripForm) {
  struct Case {
    double v;
    const char* out;
  } cases[] = {
      {0.1, "0.1"},
      {12.0, "12"},
      {-12.5, "-12.5"},
      {0, "0"},
      {-0.0, "-0"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {-2.5e-10, "-2.5e-10"},
      {123456789.125, "123456789.125"},
      {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(num(c.v), c.out) << c.out;
  }
}

// The exponent limits are the same as for doubles, but the digits need only identify the value
// among floats, so 12.1f prints as 12.1.
TEST(JsonWriter, FloatsUseTheShortestFormOfTheirOwnWidth) {
  struct Case {
    float v;
    const char* out;
  } cases[] = {
      {0.1f, "0.1"},    {12.1f, "12.1"}, {16777216.0f, "16777216"},        {-0.0f, "-0"},
      {1e21f, "1e+21"}, {1e-7f, "1e-7"}, {3.4028235e38f, "3.4028235e+38"}, {1e-45f, "1e-45"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(num32(c.v), c.out) << c.out;
  }
  // An Object must remember that a member was a float; had it been stored as a double, "f" would
  // print with extra digits.
  EXPECT_EQ(to_string(Object{{"f", 0.1f}, {"d", 0.1}}), R"({"d":0.1,"f":0.1})");
}

// Both ends of the 64-bit range come out digit for digit, which would fail if integers passed
// through a double, exact only up to 2^53.
TEST(JsonWriter, IntegersArePlainDecimals) {
  EXPECT_EQ(to_string(Array{int64_t(0), std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min(), -1}),
            "[0,9223372036854775807,-9223372036854775808,-1]");
}

// JSON has no spelling for NaN or infinity, so the writer throws instead of producing a body that
// no parser accepts. Callers of encode and to_string have to expect this exception for any
// floating-point field.
TEST(JsonWriter, NonFiniteNumbersCannotBeWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(to_string(Value(nan)), platform::json::NonFiniteNumber);
  EXPECT_THROW(to_string(Value(-inf)), platform::json::NonFiniteNumber);
  EXPECT_THROW(to_string(Value(static_cast<float>(inf))), platform::json::NonFiniteNumber);
  Sample s;
  s.Small = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW(encode(s), platform::json::NonFiniteNumber);
  // Building the Value and writing the Object both happen inside the checked expression, so the
  // exception is caught whichever step raises it.
  EXPECT_THROW(to_string(Object{{"details", Value(s)}}), platform::json::NonFiniteNumber);
}

// ---- reading ----

TEST(JsonReader, KeysMatchWithoutCaseUnknownKeysAreIgnoredAndTheLastDuplicateWins) {
  Sample s;
  // "declared" finds the field whose key is "Declared", the unknown list is skipped with its
  // nested object, and "alpha" overwrites what "Alpha" had set.
  ASSERT_EQ(decode(R"({"ZETA":5,"Alpha":"x","declared":"d","unknown":[1,{"a":2}],"alpha":"y"})", s),
            Decoded::ok);
  EXPECT_EQ(s.Zeta, 5);
  EXPECT_EQ(s.Alpha, "y");
  EXPECT_EQ(s.Declared, "d");

  // Spellings that differ only in case count as duplicates of one key, so the last, "ZeTa",
  // decides.
  Sample t;
  ASSERT_EQ(decode(R"({"zeta":1,"zeta":2,"ZeTa":3})", t), Decoded::ok);
  EXPECT_EQ(t.Zeta, 3);
}

TEST(JsonReader, DecimalsReadToTheNearestDoubleAndWriteBackUnchanged) {
  struct Case {
    const char* text;
    double nearest;
    const char* written;
  };
  // The second text lies between the largest subnormal double and the smallest normal one, and the
  // nearest is the subnormal. The first has more digits than a double can hold and comes back
  // shortened.
  const Case cases[] = {
      {"123456789.123456789", 123456789.12345679, "123456789.12345679"},
      {"2.2250738585072011e-308", 2.2250738585072009e-308, "2.225073858507201e-308"},
      {"77.5946", 77.5946, "77.5946"},
      {"-0.30000000000000004", -0.30000000000000004, "-0.30000000000000004"},
      {"1e23", 1e23, "1e+23"},
  };
  for (const Case& c : cases) {
    Sample s;
    // The text is placed in the body without quotes, since a quoted number would be a wrong type
    // for a double field.
    ASSERT_EQ(decode(std::string(R"({"amount":)") + c.text + "}", s), Decoded::ok) << c.text;
    // Exact equality is intended: a result one step away from the nearest double must fail.
    EXPECT_EQ(s.Amount, c.nearest) << c.text;
    EXPECT_EQ(num(s.Amount), c.written) << c.text;
    // What the server writes reads back as the same number.
    Sample again;
    ASSERT_EQ(decode(R"({"amount":)" + num(s.Amount) + "}", again), Decoded::ok);
    EXPECT_EQ(again.Amount, s.Amount) << c.text;
  }
  // Integers beyond 64 bits and a number in a nested value are still numbers; trailing text is not.
  Sample big;
  // 18446744073709551616 is 2^64, one more than the largest unsigned 64-bit integer, yet a double
  // holds it exactly.
  EXPECT_EQ(decode(R"({"amount":18446744073709551616,"unknown":[1.5e-7]})", big), Decoded::ok);
  EXPECT_EQ(big.Amount, 18446744073709551616.0);
  EXPECT_EQ(decode(R"({"amount":1} x)", big), Decoded::malformed);
}

TEST(JsonReader, NullLeavesTheZeroValueAndNeverFieldsAreNotRead) {
  // Null is accepted for every kind of field, numbers and nested records included, and does not
  // count as a wrong type.
  Sample s;
  ASSERT_EQ(decode(R"({"zeta":null,"alpha":null,"amount":null,"flag":null,"always":null,"child":null,)"
                   R"("nullable":null,"maybe":null,"password":"hunter2"})",
                   s),
            Decoded::ok);
  EXPECT_EQ(s.Zeta, 0);
  EXPECT_EQ(s.Alpha, "");
  EXPECT_EQ(s.Amount, 0);
  EXPECT_FALSE(s.Flag);
  EXPECT_TRUE(s.Always.empty());
  EXPECT_FALSE(s.Nullable.has_value());
  EXPECT_FALSE(s.Maybe.has_value());
  // The body did carry a password, so an empty text here shows that the reader passed over it.
  EXPECT_EQ(s.Password, "");
}

TEST(JsonReader, AValueOfTheWrongTypeFailsTheBody) {
  // Each of these is well-formed JSON, which is why the answer is wrong_type and not malformed. An
  // integer field rejects 5.0 and 1e2 although their values are whole, so the spelling matters as
  // well as the value. 9223372036854775808 is one past the largest int64_t, and 1e39 is above the
  // float maximum of about 3.4e38.
  const char* bodies[] = {
      R"({"zeta":"5"})",                  // string into an integer
      R"({"zeta":1.5})",                  // fraction into an integer
      R"({"zeta":5.0})",                  // a number with a fraction part is not an integer
      R"({"zeta":1e2})",                  // nor is one with an exponent
      R"({"zeta":9223372036854775808})",  // beyond 64 bits
      R"({"zeta":true})",                 //
      R"({"alpha":5})",                   // number into text
      R"({"flag":1})",                    // number into a boolean
      R"({"amount":"1.5"})",              // string into a float
      R"({"small":1e39})",                // beyond the 32-bit range
      R"({"amount":1e400})",              // beyond the 64-bit range
      R"({"always":{"itemid":1}})",       // object into a list
      R"({"child":[1]})",                 // list into a record
      R"({"always":[{"itemid":"x"}]})",   // wrong type inside a list
      R"({"child":{"name":1}})",          // wrong type inside a nested record
      R"([1,2])",                         // a list where a record is expected
  };
  for (const char* body : bodies) {
    Sample s;
    EXPECT_EQ(decode(body, s), Decoded::wrong_type) << body;
  }
}

// Reading goes on after a mismatch, so the record is partly filled when wrong_type comes back:
// "zeta" keeps its 0, while "count", which follows it, is stored. A caller must check the result
// before using the record.
TEST(JsonReader, WellTypedValuesAreStillReadNextToAWrongOne) {
  Sample s;
  EXPECT_EQ(decode(R"({"zeta":"5","alpha":"kept","count":3})", s), Decoded::wrong_type);
  EXPECT_EQ(s.Zeta, 0);
  EXPECT_EQ(s.Alpha, "kept");
  EXPECT_EQ(s.Count, 3);
}

TEST(JsonReader, MalformedDocumentsAreMalformed) {
  for (const char* body : {"", "{", "{\"zeta\":}", "{} x", "{'zeta':1}", "nul"}) {
    Sample s;
    EXPECT_EQ(decode(body, s), Decoded::malformed) << body;
  }
  // Deep nesting that is never closed has to end as an ordinary malformed result too.
  std::string deep(200, '[');
  Sample s;
  EXPECT_EQ(decode(deep, s), Decoded::malformed);
}

TEST(JsonReader, NumbersFillIntegerAndFloatFieldsWithinTheirRange) {
  Sample s;
  ASSERT_EQ(decode(R"({"zeta":-9223372036854775808,"amount":3,"small":0.1,"count":9223372036854775807})", s),
            Decoded::ok);
  EXPECT_EQ(s.Zeta, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(s.Count, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(s.Amount, 3.0);
  // The float literal matters: 0.1 as a double differs from 0.1f, so a comparison with 0.1 would
  // fail.
  EXPECT_EQ(s.Small, 0.1f);
}

// Fields missing from a list element keep their defaults, and an empty list or a 0 still engages
// its optional, unlike null.
TEST(JsonReader, NestedRecordsAndListsAreRead) {
  Sample s;
  ASSERT_EQ(decode(R"({"child":{"ITEMID":4,"name":"c"},"always":[{"itemid":1},{"name":"b"}],)"
                   R"("nullable":[],"maybe":0})",
                   s),
            Decoded::ok);
  EXPECT_EQ(s.Child.Itemid, 4);
  EXPECT_EQ(s.Child.Name, "c");
  // ASSERT and not EXPECT, because the next lines index the list and must not run if it is too
  // short.
  ASSERT_EQ(s.Always.size(), 2u);
  EXPECT_EQ(s.Always[0].Itemid, 1);
  EXPECT_EQ(s.Always[1].Name, "b");
  ASSERT_TRUE(s.Nullable.has_value());
  EXPECT_TRUE(s.Nullable->empty());
  ASSERT_TRUE(s.Maybe.has_value());

  // A list of records may also be the whole document, not only a field inside a record.
  std::vector<Item> items;
  ASSERT_EQ(decode(R"([{"itemid":1},{"itemid":2}])", items), Decoded::ok);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].Itemid, 2);
}

// The two records are compared through their encoded texts, so only fields that the writer emits
// are covered.
TEST(JsonReader, WrittenRecordsReadBackUnchanged) {
  Sample s;
  s.Zeta = -3;
  s.Alpha = "<&> \"q\" \n é";
  s.Amount = 0.30000000000000004;
  s.Small = 12.1f;
  s.Always = {Item{1, "a"}};
  Sample back;
  ASSERT_EQ(decode(encode(s), back), Decoded::ok);
  EXPECT_EQ(encode(back), encode(s));
}

// A record whose last field is a list, written while the list arrives in chunks.
struct Basket {
  int64_t Basketid = 0;
  std::optional<std::vector<Item>> Items;
  // Items has to be the last field listed, since the streamed form writes everything before it
  // first and then appends the list.
  PLATFORM_RECORD(Basket, "baskets", FIELD(Basketid), FIELD(Items))
};

// The calls run in a fixed order: open with the head record, add once per chunk, then close or
// close_as_null. Commas between chunks are supplied by the writer, so the result equals encoding
// the whole record at once.
TEST(StreamedRecord, ChunksJoinIntoTheRecordsListOrTheListBecomesNull) {
  std::vector<Item> first{{1, "a"}, {2, "<b>"}}, second{{3, "c"}};
  Basket head{7, first};  // the head's own list is not written
  // The text already in the buffer shows that the writer appends and leaves what was there before.
  std::string out = "prefix:";
  {
    // The second argument is a size estimate for the first chunk; the later uses pass 0 and still
    // produce complete output.
    platform::json::StreamedRecord<Basket, Item> answer(out, platform::json::encoded_size_bound(first));
    answer.open(head);
    answer.add(first);
    answer.add(second);
    answer.close();
  }
  EXPECT_EQ(out, encode(Basket{7, std::vector<Item>{{1, "a"}, {2, "<b>"}, {3, "c"}}}).insert(0, "prefix:"));

  out = "prefix:";
  platform::json::StreamedRecord<Basket, Item> empty(out, 0);
  // With no add between open and close the list is empty and not null, even though the head holds
  // two items.
  empty.open(head);
  empty.close();
  EXPECT_EQ(out, R"(prefix:{"basketid":7,"items":[]})");

  out = "prefix:";
  platform::json::StreamedRecord<Basket, Item> broken(out, 0);
  broken.open(head);
  broken.add(first);
  // The items already written are taken back and replaced by null, so a read that fails halfway
  // still leaves valid JSON.
  broken.close_as_null();
  EXPECT_EQ(out, R"(prefix:{"basketid":7,"items":null})");
  // Removes everything written since open, even after closing, and returns the buffer to its
  // earlier content.
  broken.discard();
  EXPECT_EQ(out, "prefix:");

  // A record whose last field is not a list cannot be streamed.
  platform::json::StreamedRecord<Item, Item> wrong(out, 0);
  EXPECT_THROW(wrong.open(Item{1, "a"}), std::logic_error);
}

TEST(StreamedRecord, TheSizeBoundCoversTheEncodedListWhateverItsTexts) {
  // The smallest int64_t, the longest integer to print, is written as a subtraction because
  // 9223372036854775808 does not fit a signed 64-bit literal.
  std::vector<Item> items{{1, std::string(50, '\x01')}, {-9223372036854775807 - 1, "plain"}};
  EXPECT_GE(platform::json::encoded_size_bound(items), encode(items).size() + 16384);
}

// The wording of a malformed body depends on its text: one holding only whitespace is reported as
// ended too early, while any start of content, even a lone brace, is called invalid. For the other
// two results the same "{}" is passed, so there the result decides the text.
TEST(JsonReader, DecodeFailuresAreWordedAsTheBodyParserWordsThem) {
  EXPECT_EQ(platform::decode_error_text(Decoded::ok, "{}"), "");
  EXPECT_EQ(platform::decode_error_text(Decoded::malformed, " \n"), "unexpected end of JSON input");
  EXPECT_EQ(platform::decode_error_text(Decoded::malformed, "{"), "invalid JSON input");
  EXPECT_EQ(platform::decode_error_text(Decoded::wrong_type, "{}"),
            "JSON value of the wrong type for a field");
}

}  // namespace
