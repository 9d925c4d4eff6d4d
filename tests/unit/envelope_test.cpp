// The answer envelope and its variants, as handlers build them.
#include <gtest/gtest.h>

#include <string>

#include "platform/http/http.hpp"

namespace {

namespace http = platform::http;
namespace json = platform::json;

// Leaving out the second argument leaves out the payload key altogether, whereas nullptr writes it
// as null and an empty list as []. The key is "details" unless .key renames it, and .extra adds
// further members beside it. The failure helpers put one number in both the HTTP status and the
// body's code.
TEST(Envelope, VariantsAreNamedOptions) {
  struct Case {
    http::Response answer;
    // The HTTP status, which is independent of "code" in the body: an envelope with only .code =
    // 409 is still sent as 200.
    unsigned status;
    // Compared byte for byte, so key order counts. Keys are sorted, which puts "error" between
    // "code" and "message" and the extra "total" after "status". The body's "status" is the .ok
    // flag, not the HTTP status.
    const char* body;
  } cases[] = {
      {http::envelope({.message = "Success"}, json::Array{1}), 200,
       R"({"code":200,"details":[1],"message":"Success","status":true})"},
      {http::envelope({.code = 409, .message = "failed", .ok = false}), 200,
       R"({"code":409,"message":"failed","status":false})"},
      {http::envelope({.status = 400, .code = 400, .message = "Invalid customerid", .ok = false},
                      json::empty_list()),
       400, R"({"code":400,"details":[],"message":"Invalid customerid","status":false})"},
      {http::envelope({.code = 201, .message = "Created", .key = "data"}, json::empty_object()), 200,
       R"({"code":201,"data":{},"message":"Created","status":true})"},
      {http::envelope({.message = "Success"}, nullptr), 200,
       R"({"code":200,"details":null,"message":"Success","status":true})"},
      {http::envelope(
           {.code = 400, .message = "Invalid request", .ok = false, .error = "invalid JSON input"}),
       200, R"({"code":400,"error":"invalid JSON input","message":"Invalid request","status":false})"},
      {http::envelope({.status = 500, .message = "Failed", .ok = false, .error = "boom", .with_code = false}),
       500, R"({"error":"boom","message":"Failed","status":false})"},
      {http::envelope({.message = "Fetched", .key = "data", .extra = json::Object{{"total", 3}}},
                      json::Array{}),
       200, R"({"code":200,"data":[],"message":"Fetched","status":true,"total":3})"},
      {http::envelope({.status = 201, .code = 201, .message = "Created"},
                      json::Object{{"userid", 5}, {"setup", false}}),
       201, R"({"code":201,"details":{"setup":false,"userid":5},"message":"Created","status":true})"},
      {http::failure(409, "a<b"), 409, R"({"code":409,"message":"a\u003cb","status":false})"},
      {http::not_implemented(), 501, R"({"code":501,"message":"Not implemented","status":false})"},
      {http::invalid_body(), 400, R"({"code":400,"message":"Invalid request body","status":false})"},
  };
  for (const auto& c : cases) {
    // The expected body is printed on a mismatch because it is what tells one case from another.
    EXPECT_EQ(c.answer.status, c.status) << c.body;
    EXPECT_EQ(c.answer.content_type, "application/json") << c.body;
    EXPECT_EQ(c.answer.body, c.body);
  }
}

// The second argument shapes the success answer and the third the failure answer. Without a third,
// a failed read gives 500 with the error's own text. With one, its HTTP status defaults to 200,
// and its message is used if set: "failed" replaces the error text, while an empty message lets
// "no such table" through. Wrapping the read in or_null drops the error, so the envelope reports
// success with null details.
TEST(Envelope, AReadIsAnsweredWithItsValueOrTheFailureEnvelope) {
  // A Result is made either from a plain value or from an error, and the same two are reused by
  // the cases below.
  platform::Result<int> ok = 5;
  platform::Result<int> failed = platform::make_error("no such table");
  struct Case {
    http::Response answer;
    unsigned status;
    const char* body;
  } cases[] = {
      {http::answer(ok), 200, R"({"code":200,"details":5,"message":"Success","status":true})"},
      {http::answer(failed), 500, R"({"code":500,"message":"no such table","status":false})"},
      {http::answer(ok, {.message = "Successful", .key = "data"}), 200,
       R"({"code":200,"data":5,"message":"Successful","status":true})"},
      {http::answer(failed, {.message = "Success"}, {.code = 409, .message = "failed", .ok = false}), 200,
       R"({"code":409,"message":"failed","status":false})"},
      {http::answer(failed, {.message = "Success"}, {.code = 500, .ok = false}), 200,
       R"({"code":500,"message":"no such table","status":false})"},
      {http::envelope({.message = "Success"}, http::or_null(failed)), 200,
       R"({"code":200,"details":null,"message":"Success","status":true})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.answer.status, c.status) << c.body;
    EXPECT_EQ(c.answer.body, c.body);
  }
}

}  // namespace
