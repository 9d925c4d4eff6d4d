/*
 * Builds the access log line for an answered request. The method, path and query text taken from
 * the request pass through append_safe, which escapes what could break the line, while the request
 * id is held to a fixed set of characters instead. Query values are masked unless the route's
 * declared parameters mark them as logged.
 */
#include "platform/ops/access_log.hpp"

#include <cstdio>
#include <random>

namespace platform::access_log {
namespace {
constexpr size_t kMaxIdLength = 64;
constexpr size_t kMaxValueLength = 64;

bool id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':';
}

// Escapes byte by byte: a line feed becomes "%0A" and a space "%20". A percent sign passes
// unchanged, so escapes already in the target are not doubled.
void append_safe(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\\') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += ch;
    }
  }
}

// A value the request's route declares safe to write.
bool plain_value(const Request& req, std::string_view name) {
  // The name is decoded before the lookup, so "page%6Eo" finds "pageno". Without declared
  // parameters no value counts as plain.
  const http::QueryParam* p = req.declared != nullptr ? req.declared->find(http::url_decode(name)) : nullptr;
  return p != nullptr && p->logged;
}

// Sixteen hex digits from a generator each thread owns, so no lock is needed.
std::string new_id() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
  return buf;
}
}  // namespace

// Without a usable header each call makes a different id, so a caller needing the same id twice
// must keep the first.
std::string request_id(const Request& req) {
  std::string id = req.header("X-Request-Id");
  bool sane = !id.empty() && id.size() <= kMaxIdLength;
  for (char c : id) {
    sane = sane && id_char(c);
  }
  return sane ? id : new_id();
}

std::string loggable_target(const Request& req) {
  std::string out;
  append_safe(out, req.path);
  if (req.query_string.empty()) {
    return out;
  }
  out += '?';
  bool first = true;
  http::for_each_query_pair(req.query_string, [&](std::string_view pair) {
    if (!first) {
      out += '&';
    }
    first = false;
    auto eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    // The cut to 64 bytes comes before escaping, so the written name can reach 192 characters. The
    // lookup below still uses the full name.
    append_safe(out, name.substr(0, kMaxValueLength));
    if (eq == std::string_view::npos) {
      return true;
    }
    out += '=';
    std::string_view value = pair.substr(eq + 1);
    if (!plain_value(req, name)) {
      out += '*';
    } else {
      append_safe(out, value.substr(0, kMaxValueLength));
    }
    return true;
  });
  return out;
}

std::string line(const Request& req, unsigned status, std::chrono::nanoseconds elapsed, bool replayed) {
  std::string out = "access method=";
  append_safe(out, req.method);
  out += " path=";
  out += loggable_target(req);
  out += " status=" + std::to_string(status);
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.3f", std::chrono::duration<double, std::milli>(elapsed).count());
  out += " duration_ms=";
  out += ms;
  out += " request_id=";
  out += request_id(req);
  if (replayed) {
    out += " replayed=true";
  }
  return out;
}

}  // namespace platform::access_log
