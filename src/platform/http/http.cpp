#include "platform/http/http.hpp"

#include "platform/json/text.hpp"

namespace platform::http {
namespace {
int hex(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}
}  // namespace

std::string url_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() + 0 && i + 2 <= s.size() - 1 + 0 && hex(s[i + 1]) >= 0 &&
               hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string html_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) {
      return v;
    }
  }
  return {};
}

std::string Request::query(std::string_view name) const {
  std::string found;
  for_each_query_pair(query_string, [&](std::string_view pair) {
    auto eq = pair.find('=');
    if (url_decode(pair.substr(0, eq)) != name) {
      return true;
    }
    if (eq != std::string_view::npos) {
      found = url_decode(pair.substr(eq + 1));
    }
    return false;
  });
  return found;
}

std::string Request::query_or(std::string_view name, std::string_view fallback) const {
  std::string v = query(name);
  return v.empty() ? std::string(fallback) : v;
}

int64_t Request::query_int(std::string_view name) const {
  return parse_int64(query(name)).value;
}

ParsedInt Request::query_int_checked(std::string_view name) const {
  return parse_int64(query(name));
}

bool Request::is_json() const {
  std::string ct = header("Content-Type");
  std::string_view v = ct;
  while (!v.empty() && v.front() == ' ') {
    v.remove_prefix(1);
  }
  constexpr std::string_view kJson = "application/json";
  return v.size() >= kJson.size() && iequals(v.substr(0, kJson.size()), kJson);
}

Response json(unsigned status, const json::Value& body) {
  Response r;
  r.status = status;
  r.content_type = "application/json";
  body.write(r.body);
  return r;
}

Response text(unsigned status, std::string body) {
  Response r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::move(body);
  return r;
}

Response envelope(unsigned status, int code, std::string_view message, bool ok, json::Value details) {
  return json(
      status,
      json::Object{{"code", code}, {"details", std::move(details)}, {"message", message}, {"status", ok}});
}

Response envelope(unsigned status, int code, std::string_view message, bool ok) {
  return json(status, json::Object{{"code", code}, {"message", message}, {"status", ok}});
}

Response failure(int code, std::string_view message) {
  return envelope(static_cast<unsigned>(code), code, message, false);
}

Response invalid_body() {
  return failure(400, "Invalid request body");
}

Response not_implemented() {
  return failure(501, "Not implemented");
}

Page page_of(const Request& req) {
  return Page{req.query_int("pageno"), req.query_int("pagesize")};
}

Page page_or_default(const Request& req, int64_t default_size) {
  Page p = page_of(req);
  if (p.pageno <= 0) {
    p.pageno = 1;
  }
  if (p.pagesize <= 0) {
    p.pagesize = default_size;
  }
  return p;
}

}  // namespace platform::http
