#pragma once
// A request's headers as a trace line shows them, with credentials masked.
#include <string>
#include <string_view>

#include "platform/http/http.hpp"

namespace platform::http {

// A header name in its canonical form ("content-type" -> "Content-Type").
std::string canonical_header(std::string_view name);

// True for headers whose values are credentials: cookies, and any whose name says it holds an
// authorization, key, token, secret, session or password.
bool carries_credential(std::string_view name);

// The request's headers as "map[Name1:[value1 value2] Name2:[value]]": names canonical and
// ascending, the values of one name in the order received, credentials shown as "***".
std::string masked_headers(const Request& req);

}  // namespace platform::http
