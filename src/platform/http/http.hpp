#pragma once
// What a handler sees of a request and gives back, and the answers all handlers share.
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/http/query_params.hpp"
#include "platform/json/json.hpp"
#include "platform/json/numbers.hpp"
#include "platform/json/record.hpp"
#include "platform/page.hpp"
#include "platform/suspend.hpp"

namespace platform::http {

using platform::Page;

// How query_int reads a parameter.
struct IntOptions {
  // The value when the parameter is absent or empty.
  int64_t fallback = 0;
  // Characters removed at both ends of the value before it is read (none: the value must be the
  // number alone).
  std::string_view trim = {};
  // When no spelling of it has a value in the query string: the first header of the same names
  // (any letter case) that has one.
  bool headers = false;
};
inline constexpr std::string_view kSpacesAndTabs = " \t";
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
// `s` without the leading and trailing characters that are in `chars`.
std::string_view trimmed(std::string_view s, std::string_view chars);

// A signed 64-bit parameter: its value (the fallback when absent or empty, 0 when not a number,
// saturated when out of range), whether a number was sent, and whether anything was. Reads as
// its value.
struct QueryInt {
  int64_t value = 0;
  bool ok = false;
  bool sent = false;
  operator int64_t() const { return value; }
};

class SigninThrottle;
// A sign-in let through by the throttle (throttle.hpp), counted when its answer is known.
struct SigninAttempt {
  SigninThrottle* gate = nullptr;
  std::string account;  // the route family and the name it signs in, "" when it names none
  std::string address;  // the client's address
};

struct Request {
  std::string method;  // upper case, as received
  std::string path;    // the path as received, without the query string
  std::string query_string;
  std::vector<std::pair<std::string, std::string>> headers;  // in order received
  std::string body;
  std::string peer;  // the connection's remote address, "" when not served from a socket

  // Header value by name (any letter case); empty when absent.
  std::string header(std::string_view name) const;

  // The query parameters its route declares, set when the request is routed; a read of any
  // other name throws std::logic_error (a handler and its route line that disagree fail at once,
  // in every test of the route). None (a request not routed): every name may be read.
  const QueryParams* declared = nullptr;
  // Set on a sign-in the throttle let through.
  std::optional<SigninAttempt> signin;

  // Who the access check found the caller to be ("u:10", "c:500"); empty without access control.
  std::string principal;

  // A query parameter: URL-decoded ("+" is a space), first occurrence; empty when absent. One
  // declared with other spellings: the first of them that has a value.
  std::string query(std::string_view name) const;
  // As query(), with `fallback` when the parameter is absent or empty.
  std::string query_or(std::string_view name, std::string_view fallback) const;
  // The first value of `name` as sent, whether or not the route declares it: for the platform's
  // own use (idempotency scopes), never for a handler.
  std::string undeclared_query(std::string_view name) const;
  // An id or other integer: query_int("tenantid"), query_int("pageno", {.fallback = 1}).
  QueryInt query_int(std::string_view name, IntOptions options = {}) const;

  // True when the body is declared as JSON ("application/json", any letter case, parameters allowed).
  bool is_json() const;

  // Reads the JSON body into `out`. False for a body that is not JSON, is malformed or has a
  // value of the wrong type for its field.
  template <class T>
  bool parse_body(T& out) const {
    return is_json() && decode_body(out) == Decoded::ok;
  }
  // Reads what it can: a value of the wrong type is left at zero and reading goes on.
  // Returns how the document decoded (malformed leaves `out` untouched).
  template <class T>
  Decoded parse_body_lenient(T& out) const {
    if (!is_json()) {
      return Decoded::malformed;
    }
    return decode_body(out);
  }

  // A body of this size or more is read on the pool for long work: the I/O thread serves its
  // other connections meanwhile.
  static constexpr size_t kDecodedApart = 128 * 1024;
  // Reads the body into `out` as decode() does, whatever its declared type.
  template <class T>
  Decoded decode_body(T& out) const {
    if (body.size() < kDecodedApart) {
      return decode(body, out);
    }
    Decoded decoded = Decoded::malformed;
    run_apart([&] { decoded = decode(body, out); });
    return decoded;
  }
};

struct Response {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Sent while it was written (a long listing, streamed_answer()): the status, the headers and the
  // start of the body went out already; `body` is the rest.
  bool streamed = false;
  // Broke off after it started going out: the connection is closed without ending the answer.
  bool broken = false;
  // The answer to a HEAD request that was streamed: bytes of the body counted (for its length) but
  // not kept.
  size_t counted = 0;
};

// Where the server sends a long answer while a worker is still writing it (chunked transfer
// coding): set for the request the calling thread handles, when its client can take one.
class AnswerStream {
 public:
  virtual ~AnswerStream() = default;
  // Sends `head`'s status and headers (on the first call) and then `bytes`, which it empties, as
  // the answer's next part; waits while the client is behind. Throws json::WriteFailed once the
  // client no longer takes the answer.
  virtual void send(const Response& head, std::string& bytes) = 0;
};
// The calling thread's answer stream, or null.
AnswerStream* answer_stream();
// Replaces the calling thread's answer stream, returning the one it had (for code that switches
// between requests on one thread).
AnswerStream* swap_answer_stream(AnswerStream* s);
// Sets the calling thread's answer stream for as long as it lives.
class ScopedAnswerStream {
 public:
  explicit ScopedAnswerStream(AnswerStream* s);
  ~ScopedAnswerStream();
  ScopedAnswerStream(const ScopedAnswerStream&) = delete;
  ScopedAnswerStream& operator=(const ScopedAnswerStream&) = delete;

 private:
  AnswerStream* previous_;
};

// A JSON answer of any value (an envelope map, a record, a list).
Response json(unsigned status, const json::Value& body);
// A plain-text answer ("text/plain; charset=utf-8").
Response text(unsigned status, std::string body);

// The answer envelope, its members in key order: {"code":..,"details":..,"message":..,"status":..}.
// Its variants are named options: envelope({.code = 409, .message = text, .ok = false}),
// envelope({.message = "Success", .key = "data"}, rows).
struct Envelope {
  unsigned status = 200;  // the HTTP status
  int code = 200;         // the body's "code"
  std::string_view message = {};
  bool ok = true;                    // the body's "status"
  std::string_view key = "details";  // the member that carries the value
  std::string_view error = {};       // an "error" member, when not empty
  json::Object extra = {};           // members beside the value ("total", ...)
  bool with_code = true;             // false: no "code" member
};
Response envelope(const Envelope& e);
// With `value` (a record, a list, `null`, `[]`, ...) under `e.key`.
Response envelope(const Envelope& e, json::Value value);

// {"code":code,"message":message,"status":false} with HTTP status = code.
Response failure(int code, std::string_view message);
// 400 {"code":400,"message":"Invalid request body","status":false}.
Response invalid_body();

// Reads the JSON body into `out`; why it could not, in the body parser's words, or "" when it was
// read: "unsupported content type" for a body not declared as JSON, else decode_error_text().
template <class T>
std::string body_error(const Request& req, T& out) {
  if (!req.is_json()) {
    return "unsupported content type";
  }
  return std::string(decode_error_text(req.decode_body(out), req.body));
}
// 501 for a route whose handler is not built yet.
Response not_implemented();

// The envelope `done` around a value that may be written while it is read (a listing's `ref()`,
// which reads on a chunk at a time). Once the answer outgrows json::kDrainAt it goes out while
// the rest is written, through the request's answer stream; a smaller one, and any without a
// stream, is answered whole. A read that fails before anything went out is answered with
// `failed` (its empty message the error's text); one that fails later breaks the answer off.
// envelope(e, value) is this with a plain 500 as `failed`.
Response streamed_answer(const Envelope& done, json::Value value, Envelope failed);

// A value written while it is read (a db::Listing).
template <class T>
concept Streamable = requires(const T& v) {
  { v.ref() } -> std::same_as<json::Ref>;
};
template <Streamable T>
Response envelope(const Envelope& e, const T& value) {
  return envelope(e, json::Value(value.ref()));
}
// A value as it stands in an answer: a Streamable one written while it is read.
template <class T>
json::Value answer_value(const T& value) {
  if constexpr (Streamable<T>) {
    return json::Value(value.ref());
  } else {
    return json::Value(value);
  }
}

// A read's value, or `null` when it failed: for the reads that answer a failure as no rows.
template <class T>
json::Value or_null(const Result<T>& result) {
  return result ? answer_value(*result) : json::Value(nullptr);
}

// The answer of a read: the envelope `done` with the value, or, when it failed, the envelope
// `failed` (whose empty message is the error's text). By default 200 "Success" with "details",
// and 500 with the error's text: answer(rows), answer(rows, {.message = "Successful"},
// {.code = 500, .ok = false}).
template <class T>
Response answer(const Result<T>& result, const Envelope& done = {.message = "Success"},
                Envelope failed = {.status = 500, .code = 500, .ok = false}) {
  if (!result) {
    if (failed.message.empty()) {
      failed.message = result.error().text();
    }
    return envelope(failed);
  }
  return streamed_answer(done, answer_value(*result), failed);
}

// The largest page a listing gives (0: no bound); set once at start-up from MAX_PAGE_SIZE.
void set_max_page_size(int64_t rows);

// How page() reads `pageno` and `pagesize`: the values it takes when they are not sent, and
// whether a value that is sent but not a positive number is kept as sent (0 when not a number)
// or replaced by the default too.
struct PageOptions {
  int64_t pageno = 1;
  int64_t size = 10;
  bool as_sent = false;
};
// The page a listing asks for: page(req, {.size = 50}). A `pagesize` above the largest page
// (set_max_page_size) is taken as that size.
Page page(const Request& req, PageOptions options);

std::string url_decode(std::string_view s);

// Calls fn on each non-empty "name[=value]" pair of a query string, in order, until fn returns false.
template <class Fn>
void for_each_query_pair(std::string_view q, Fn&& fn) {
  while (!q.empty()) {
    auto amp = q.find('&');
    std::string_view pair = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view{} : q.substr(amp + 1);
    if (!pair.empty() && !fn(pair)) {
      return;
    }
  }
}
std::string html_escape(std::string_view s);

}  // namespace platform::http
