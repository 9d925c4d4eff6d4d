/*
 * Turns HTTP bytes into a Request, or a failed read into its refusal. A parser gets its limits
 * before any bytes, and its version is checked once the header is in. receive() takes those steps
 * over a buffer in memory and leaves both results empty when the message is incomplete.
 */
#include "platform/http/request_reader.hpp"

namespace platform::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

void limit(request_parser& parser, const ServerLimits& limits) {
  parser.body_limit(limits.body_bytes);
  parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
}

// HTTP versions other than 1.0 and 1.1 are refused like broken framing.
beast::error_code check_version(const request_parser& parser) {
  auto v = parser.get().version();
  // Beast packs the version as major * 10 + minor, so HTTP/1.1 reads as 11.
  return v == 10 || v == 11 ? beast::error_code{} : beast::error_code(bhttp::error::bad_version);
}

Request to_request(const bhttp::request<bhttp::string_body>& msg) {
  Request req = head_of(msg);
  req.body = msg.body();
  return req;
}

Request head_of(const bhttp::request<bhttp::string_body>& msg) {
  Request req;
  req.method = std::string(msg.method_string());
  std::string_view target = msg.target();
  auto q = target.find('?');
  // Without a "?", q is npos and the whole target becomes the path. "/a?b=1?c" splits at the first
  // one: path "/a", query "b=1?c".
  req.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) {
    req.query_string = std::string(target.substr(q + 1));
  }
  for (const auto& f : msg) {
    req.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
  }
  return req;
}

// Framing the parser rejects, and HTTP versions other than 1.0 and 1.1, answer 400; a peer
// that goes away or stalls is left without an answer.
std::optional<Response> refusal(const beast::error_code& ec) {
  if (ec == bhttp::error::body_limit) {
    return text(413, "Request Entity Too Large");
  }
  if (ec == bhttp::error::header_limit) {
    return text(431, "Request Header Fields Too Large");
  }
  if (ec == bhttp::error::bad_method) {
    return text(400, "Invalid http method");
  }
  // Socket errors and timeouts belong to other categories and get no answer. The two exceptions
  // share the parser's category but mean the peer closed the connection.
  if (ec.category() == bhttp::make_error_code(bhttp::error::bad_version).category() &&
      ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message) {
    return text(400, "Bad Request");
  }
  return std::nullopt;
}

Received receive(std::string_view bytes, const ServerLimits& limits) {
  Received out;
  request_parser parser;
  limit(parser, limits);
  parser.eager(true);
  beast::error_code ec;
  while (!ec && !bytes.empty() && !parser.is_done()) {
    size_t used = parser.put(asio::buffer(bytes.data(), bytes.size()), ec);
    if (ec == bhttp::error::need_more) {
      // Running out of bytes is no refusal, so the error is cleared before the result is chosen.
      ec = {};
      break;
    }
    bytes.remove_prefix(used);
    if (!ec && parser.is_header_done() && used > 0) {
      ec = check_version(parser);
    }
    // A pass that consumes nothing would repeat forever on the same bytes.
    if (used == 0) {
      break;
    }
  }
  if (ec) {
    out.refusal = refusal(ec);
  } else if (parser.is_done()) {
    out.request = to_request(parser.get());
  }
  return out;
}

}  // namespace platform::http
