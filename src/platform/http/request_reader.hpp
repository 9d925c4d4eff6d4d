#pragma once
// Reading a request off the wire: the parser's limits, the version check, the framing refusals,
// and the Request a handler sees. The server reads with these; receive() runs them on bytes at hand.
#include <boost/beast/http.hpp>
#include <optional>

#include "platform/http/http.hpp"
#include "platform/http/server.hpp"

namespace platform::http {

using request_parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

void limit(request_parser& parser, const ServerLimits& limits);
// HTTP versions other than 1.0 and 1.1 are refused like broken framing.
boost::beast::error_code check_version(const request_parser& parser);
Request to_request(const boost::beast::http::request<boost::beast::http::string_body>& msg);
// The same without the body: what the access log and the metrics need of a refused request.
Request head_of(const boost::beast::http::request<boost::beast::http::string_body>& msg);
// The answer to a read that failed: 413, 431, or 400 for broken framing; none when the peer went
// away or stalled.
std::optional<Response> refusal(const boost::beast::error_code& ec);

}  // namespace platform::http
