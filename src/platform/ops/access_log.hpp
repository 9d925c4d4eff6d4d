#pragma once
// The access log (off unless ACCESS_LOG is set): one line per answered request on standard
// error, never a body, a header value other than the request id, or a query value that could
// carry a secret.
#include <chrono>
#include <string>
#include <string_view>

#include "platform/http/http.hpp"

namespace platform::access_log {
using http::Request;

// The request's X-Request-Id when it is sane (1 to 64 characters of letters, digits and
// "-_.:"), else a new random id.
std::string request_id(const Request& req);

// The path with its query string reduced to what is safe to log: every parameter name is
// kept; a value is kept where the request's route declares it safe to write (ids, paging,
// dates, status filters), and replaced by "*" for every other name (free text, phone numbers,
// any name the route does not read, such as a token sent by mistake, and every name of a request
// no route took). Bytes outside printable ASCII, quotes and backslashes are written as %XX, so a
// line cannot be split or forged.
std::string loggable_target(const Request& req);

// `access method=GET path=/x?pageno=1&keyword=* status=200 duration_ms=1.234 request_id=...`, with
// ` replayed=true` at the end for an answer served again for a repeated Idempotency-Key.
std::string line(const Request& req, unsigned status, std::chrono::nanoseconds elapsed,
                 bool replayed = false);

}  // namespace platform::access_log
