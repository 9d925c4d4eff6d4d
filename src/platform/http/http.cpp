/*
 * Reads parameters, headers and the content type out of a request and builds the JSON and text
 * answers that handlers return. Query reads go through one search of the raw query string, which
 * decodes on each call and keeps no parsed copy. Answers carrying a value pass through
 * streamed_answer(), which sends parts through the calling thread's answer stream if there is one
 * and otherwise returns the whole body. That stream is thread-local, so it has to be set on the
 * thread that writes the answer. The page size bound is shared by all threads.
 */
#include "platform/http/http.hpp"

#include <atomic>
#include <stdexcept>
#include <utility>

#include "platform/json/text.hpp"
#include "platform/ops/memory.hpp"

namespace platform::http {
namespace {
// Gives -1 for a character that is no hex digit, which lets url_decode() test both digits before
// combining them.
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

// "a%2Fb+c" becomes "a/b c". A '%' without two hex digits after it is kept as it stands, so "%zz"
// and a trailing "%4" come out unchanged.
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

// Text that is already escaped is escaped again: "&lt;" becomes "&amp;lt;".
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

// The first match wins, and a header sent with an empty value looks the same as an absent one.
std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) {
      return v;
    }
  }
  return {};
}

namespace {
// The first occurrence of `name` in the query string, URL-decoded; empty when absent.
std::string first_value(std::string_view query_string, std::string_view name) {
  std::string found;
  for_each_query_pair(query_string, [&](std::string_view pair) {
    auto eq = pair.find('=');
    // Names are compared after decoding, so "user%69d=5" is found as "userid". Without a '=', the
    // whole pair is the name and the value stays empty.
    if (url_decode(pair.substr(0, eq)) != name) {
      return true;
    }
    if (eq != std::string_view::npos) {
      found = url_decode(pair.substr(eq + 1));
    }
    // Stops at the first match even when its value is empty: "a=&a=5" gives "" for a.
    return false;
  });
  return found;
}

}  // namespace

// The result is a view into `s` and must not outlive it. With no `chars`, `s` comes back whole.
std::string_view trimmed(std::string_view s, std::string_view chars) {
  size_t from = s.find_first_not_of(chars);
  if (from == std::string_view::npos) {
    return {};
  }
  return s.substr(from, s.find_last_not_of(chars) - from + 1);
}

std::string Request::query(std::string_view name) const {
  if (declared == nullptr) {
    return first_value(query_string, name);
  }
  const QueryParam* p = declared->find(name);
  if (p == nullptr) {
    throw std::logic_error("query parameter \"" + std::string(name) + "\" is not declared on the route " +
                           path);
  }
  std::string v = first_value(query_string, p->name);
  // An empty value counts as absent, so a later spelling can still supply one.
  for (size_t i = 0; v.empty() && i < p->spellings.size(); ++i) {
    v = first_value(query_string, p->spellings[i]);
  }
  return v;
}

std::string Request::undeclared_query(std::string_view name) const {
  return first_value(query_string, name);
}

std::string Request::query_or(std::string_view name, std::string_view fallback) const {
  std::string v = query(name);
  return v.empty() ? std::string(fallback) : v;
}

QueryInt Request::query_int(std::string_view name, IntOptions options) const {
  std::string v = query(name);
  if (v.empty() && options.headers) {
    // query() has already thrown for an undeclared name, so `p` is null only when the request has
    // no declared parameters.
    const QueryParam* p = declared != nullptr ? declared->find(name) : nullptr;
    v = header(p != nullptr ? std::string_view(p->name) : name);
    for (size_t i = 0; p != nullptr && v.empty() && i < p->spellings.size(); ++i) {
      v = header(p->spellings[i]);
    }
  }
  if (v.empty()) {
    return QueryInt{options.fallback, false, false};
  }
  // Trimming comes after the test for empty, so a value of blanks alone counts as sent and does
  // not take the fallback.
  ParsedInt parsed = parse_int64(trimmed(v, options.trim));
  return QueryInt{parsed.value, parsed.ok, true};
}

bool Request::is_json() const {
  std::string ct = header("Content-Type");
  std::string_view v = ct;
  while (!v.empty() && v.front() == ' ') {
    v.remove_prefix(1);
  }
  constexpr std::string_view kJson = "application/json";
  // Only the start is compared, which lets "application/json; charset=utf-8" pass.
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

Response envelope(const Envelope& e) {
  json::Object body = e.extra;
  if (e.with_code) {
    body.set("code", e.code);
  }
  if (!e.error.empty()) {
    body.set("error", e.error);
  }
  body.set("message", e.message);
  body.set("status", e.ok);
  return json(e.status, body);
}

Response envelope(const Envelope& e, json::Value value) {
  return streamed_answer(e, std::move(value), {.status = 500, .code = 500, .ok = false});
}

Response failure(int code, std::string_view message) {
  return envelope({.status = static_cast<unsigned>(code), .code = code, .message = message, .ok = false});
}

Response invalid_body() {
  return failure(400, "Invalid request body");
}

Response not_implemented() {
  return failure(501, "Not implemented");
}

namespace {
// Each thread starts without a stream, and answers written there are then built whole.
thread_local AnswerStream* t_stream = nullptr;
// Relaxed access is enough because the number stands alone: no other data is published with it.
std::atomic<int64_t> g_max_page_size{0};
}  // namespace

AnswerStream* answer_stream() {
  return t_stream;
}

AnswerStream* swap_answer_stream(AnswerStream* s) {
  return std::exchange(t_stream, s);
}

ScopedAnswerStream::ScopedAnswerStream(AnswerStream* s) : previous_(t_stream) {
  t_stream = s;
}

// Puts back the stream that was set before, so nested scopes unwind in order; it must run on the
// thread that constructed the object.
ScopedAnswerStream::~ScopedAnswerStream() {
  t_stream = previous_;
}

Response streamed_answer(const Envelope& done, json::Value value, Envelope failed) {
  json::Object body = done.extra;
  if (done.with_code) {
    body.set("code", done.code);
  }
  body.set(std::string(done.key), std::move(value));
  if (!done.error.empty()) {
    body.set("error", done.error);
  }
  body.set("message", done.message);
  body.set("status", done.ok);
  AnswerStream* stream = answer_stream();
  Response head;
  head.status = done.status;
  head.content_type = "application/json";
  bool began = false;
  json::Drain drain = [&](std::string& out) {
    // Set before sending, so a send that throws also counts as begun and no second answer is
    // attempted.
    began = true;
    stream->send(head, out);
  };
  std::string why;
  try {
    // Without a stream no drain is installed, and the body collects in the response.
    json::ScopedDrain scope(stream != nullptr ? &drain : nullptr);
    Response r = json(done.status, body);
    if (began) {
      // Earlier parts have left through the drain, so `r.body` holds only what was written after
      // the last of them.
      r.streamed = true;
      release_free_memory();
    }
    return r;
  } catch (const json::WriteFailed& e) {
    if (!began) {
      // Copied because the exception ends with this block, while `failed.message` is only a view
      // and needs the text until envelope() has built the body.
      why = e.what();
    }
  } catch (...) {
    // With nothing sent, the caller can still answer an unexpected exception; after that it is
    // swallowed here and the answer is marked broken.
    if (!began) {
      throw;
    }
  }
  if (began) {
    // Whatever failed, the status and part of the answer went out already.
    head.broken = true;
    release_free_memory();
    return head;
  }
  if (failed.message.empty()) {
    failed.message = why;
  }
  return envelope(failed);
}

void set_max_page_size(int64_t rows) {
  g_max_page_size.store(rows > 0 ? rows : 0, std::memory_order_relaxed);
}

Page page(const Request& req, PageOptions options) {
  auto read = [&](std::string_view name, int64_t fallback) {
    QueryInt v = req.query_int(name, {.fallback = fallback});
    // For "pagesize=-3" and a default of 10 this gives 10, or -3 with `as_sent`.
    return options.as_sent || v.value > 0 ? v.value : fallback;
  };
  Page p{read("pageno", options.pageno), read("pagesize", options.size)};
  // The bound also cuts a route's own default: a size of 50 under a bound of 20 gives 20.
  if (int64_t most = g_max_page_size.load(std::memory_order_relaxed); most > 0 && p.pagesize > most) {
    p.pagesize = most;
  }
  return p;
}

}  // namespace platform::http
