#pragma once
// What a handler sees of a request and gives back, and the answers all handlers share.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"
#include "platform/json/json.hpp"
#include "platform/json/numbers.hpp"
#include "platform/json/record.hpp"

namespace platform::http {

struct Request {
  std::string method;  // upper case, as received
  std::string path;    // the path as received, without the query string
  std::string query_string;
  std::vector<std::pair<std::string, std::string>> headers;  // in order received
  std::string body;

  // Header value by name (any letter case); empty when absent.
  std::string header(std::string_view name) const;

  // A query parameter: URL-decoded ("+" is a space), first occurrence; empty when absent.
  std::string query(std::string_view name) const;
  // As query(), with `fallback` when the parameter is absent or empty.
  std::string query_or(std::string_view name, std::string_view fallback) const;
  // A signed 64-bit parameter: 0 when absent or not a number, saturated when out of range.
  int64_t query_int(std::string_view name) const;
  // As query_int(), reporting whether it parsed (absent and empty do not parse).
  ParsedInt query_int_checked(std::string_view name) const;

  // True when the body is declared as JSON ("application/json", any letter case, parameters allowed).
  bool is_json() const;

  // Reads the JSON body into `out`. False for a body that is not JSON, is malformed or has a
  // value of the wrong type for its field.
  template <class T>
  bool parse_body(T& out) const {
    return is_json() && decode(body, out) == Decoded::ok;
  }
  // Reads what it can: a value of the wrong type is left at zero and reading goes on.
  // Returns how the document decoded (malformed leaves `out` untouched).
  template <class T>
  Decoded parse_body_lenient(T& out) const {
    if (!is_json()) {
      return Decoded::malformed;
    }
    return decode(body, out);
  }
};

struct Response {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// A JSON answer of any value (an envelope map, a record, a list).
Response json(unsigned status, const json::Value& body);
// A plain-text answer ("text/plain; charset=utf-8").
Response text(unsigned status, std::string body);

// The usual envelope: {"code":code,"details":details,"message":message,"status":ok}.
Response envelope(unsigned status, int code, std::string_view message, bool ok, json::Value details);
// The envelope without `details`: {"code":code,"message":message,"status":ok}.
Response envelope(unsigned status, int code, std::string_view message, bool ok);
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
  return std::string(decode_error_text(decode(req.body, out), req.body));
}
// 501 for a route whose handler is not built yet.
Response not_implemented();

// The answer of a read: 500 with the error's text when it failed, else the envelope
// {"code":200,"details":value,"message":"Success","status":true}.
template <class T>
Response answer(const Result<T>& result) {
  if (!result) {
    return failure(500, result.error().text());
  }
  return envelope(200, 200, "Success", true, *result);
}

// Paging of a listing: page number from 1, rows per page, and the row offset (page_offset).
struct Page {
  int64_t pageno = 0;
  int64_t pagesize = 0;
  int64_t offset() const { return page_offset(pageno, pagesize); }
};
// `pageno` and `pagesize` as sent (0 when absent or not a number).
Page page_of(const Request& req);
// As page_of(), with non-positive values replaced by 1 and `default_size`.
Page page_or_default(const Request& req, int64_t default_size = 10);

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
