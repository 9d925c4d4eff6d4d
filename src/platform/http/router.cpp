/*
 * Matches a request to its handler and answers by itself what needs none. Registration fills a map
 * keyed by normalised path and then method, beside two lists, and one index ties a route's entries
 * in all three together. A request passes through begin, which gives either an answer or a handler
 * with its route index, and then through invoke or call. CORS headers are added once on each of
 * these paths: preflight writes its own, and finish adds them to the other answers except the 400
 * for an unknown method. Routes must be registered before requests are served, since nothing here
 * locks and requests hold pointers into the tables.
 */
#include "platform/http/router.hpp"

#include <array>
#include <exception>

#include "platform/json/text.hpp"

namespace platform::http {
namespace {
constexpr std::array<std::string_view, 9> kKnownMethods = {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                                           "CONNECT", "OPTIONS", "TRACE", "PATCH"};
constexpr std::string_view kAllowMethods = "GET,POST,HEAD,PUT,DELETE,PATCH,OPTIONS";
constexpr std::string_view kAllowHeaders =
    "Origin,Content-Type,Accept,Content-Length,Accept-Language,Accept-Encoding,Connection,"
    "Access-Control-Allow-Origin";
// Added to the list only for a preflight that asks for it, so every other preflight answer keeps
// the list above.
constexpr std::string_view kIdempotencyKey = "Idempotency-Key";

// True when the preflight's Access-Control-Request-Headers names `name` (any letter case).
bool requests_header(const Request& req, std::string_view name) {
  std::string asked = req.header("Access-Control-Request-Headers");
  std::string_view rest = asked;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    // For "Content-Type, idempotency-key" the first pass compares "Content-Type" and the second
    // "idempotency-key" without its leading space. In the last item comma is npos, so substr takes
    // all that is left.
    if (iequals(trimmed(rest.substr(0, comma), kSpacesAndTabs), name)) {
      return true;
    }
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return false;
}

// Extends a Vary header already present, so the three calls in preflight give one header with
// three comma-separated names.
void add_vary(Response& res, std::string_view value) {
  for (auto& [k, v] : res.headers) {
    if (k == "Vary") {
      v += ", ";
      v += value;
      return;
    }
  }
  res.headers.emplace_back("Vary", std::string(value));
}

Response preflight(const Request& req, bool authorization) {
  Response r;
  r.status = 204;
  add_vary(r, "Origin");
  add_vary(r, "Access-Control-Request-Method");
  add_vary(r, "Access-Control-Request-Headers");
  r.headers.emplace_back("Access-Control-Allow-Origin", "*");
  r.headers.emplace_back("Access-Control-Allow-Methods", std::string(kAllowMethods));
  r.headers.emplace_back("Access-Control-Allow-Credentials", "true");
  std::string allow(kAllowHeaders);
  if (requests_header(req, kIdempotencyKey)) {
    allow += ',';
    allow += kIdempotencyKey;
  }
  if (authorization) {
    allow += ",Authorization";
  }
  r.headers.emplace_back("Access-Control-Allow-Headers", std::move(allow));
  return r;
}
}  // namespace

std::string Router::normalise(std::string_view path) {
  std::string out = ascii_lower(path);
  // "/V1/Orders/" becomes "/v1/orders"; the size test keeps the root "/" from becoming empty.
  if (out.size() > 1 && out.back() == '/') {
    out.pop_back();
  }
  return out;
}

void Router::add(std::string_view method, std::string_view path, Handler h, Doc doc) {
  if (!doc.owned_by.empty()) {
    // The index is the place this doc takes in the push_back below. The doc is looked up on each
    // call, because docs_ may move its elements as it grows. Capturing this means the Router must
    // stay at its address once such a route is added.
    h = [this, route = docs_.size(), inner = std::move(h)](const Request& req) {
      if (owner_check_) {
        if (auto refused = owner_check_(req, docs_[route])) {
          return std::move(*refused);
        }
      }
      return inner(req);
    };
  }
  // order_.size() is read before the pair is appended, so it is this route's own index.
  by_path_[normalise(path)][std::string(method)] = Entry{std::move(h), static_cast<int>(order_.size())};
  order_.emplace_back(std::string(method), std::string(path));
  docs_.push_back(std::move(doc));
}

Router::Match Router::find(std::string_view method, std::string_view path) const {
  Match m;
  auto it = by_path_.find(normalise(path));
  if (it == by_path_.end()) {
    return m;
  }
  m.path_known = true;
  std::string key(method == "HEAD" ? "GET" : method);
  auto h = it->second.find(key);
  if (h != it->second.end()) {
    // Points into the map's node, which stays put when other routes are added.
    m.handler = &h->second.handler;
    m.route = h->second.route;
  }
  return m;
}

Dispatcher::Step Dispatcher::begin(Request& req) const {
  Step s;
  bool known = false;
  for (auto m : kKnownMethods) {
    known = known || m == req.method;
  }
  if (!known) {
    s.answer = text(400, "Invalid http method");  // before any middleware: no CORS headers
    return s;
  }
  if (req.method == "OPTIONS") {
    s.answer = preflight(req, static_cast<bool>(router_.guard()));
    return s;
  }
  auto match = router_.find(req.method, req.path);
  if (match.handler != nullptr) {
    s.handler = match.handler;
    s.route = match.route;
    const Doc& doc = router_.docs()[static_cast<size_t>(match.route)];
    // Set before the guard runs, so the guard can already read declared parameters.
    req.declared = &doc.query;
    if (router_.guard()) {
      s.answer = router_.guard()(req, doc);
    }
    // An attempt the guard refused does not reach the throttle.
    if (!s.answer && throttle_ != nullptr && doc.signin) {
      s.answer = throttle_->check(req);
    }
    if (s.answer) {
      // The route index is kept, so a refusal is still recorded under its route.
      s.handler = nullptr;
      finish(*s.answer);
    }
    return s;
  }
  s.answer = match.path_known ? text(405, "Method Not Allowed")
                              : text(404, "Cannot " + req.method + " " + html_escape(req.path));
  finish(*s.answer);
  return s;
}

Response Dispatcher::invoke(const Handler& h, const Request& req) {
  Response res = call(h, req);
  finish(res);
  return res;
}

namespace {
Response run(const Handler& h, const Request& req) {
  try {
    return h(req);
  } catch (const std::exception& e) {
    return text(500, e.what());
  } catch (...) {
    return text(500, "Internal Server Error");
  }
}
}  // namespace

Response Dispatcher::call(const Handler& h, const Request& req) {
  // run turns exceptions into a 500 answer, so a throttled sign-in is settled even when its
  // handler throws.
  Response res = run(h, req);
  if (req.signin) {
    req.signin->gate->settle(*req.signin, res);
  }
  return res;
}

void Dispatcher::finish(Response& res) {
  add_vary(res, "Origin");
  res.headers.emplace_back("Access-Control-Allow-Origin", "*");
  res.headers.emplace_back("Access-Control-Allow-Credentials", "true");
}

// Takes its own copy of the request because begin writes to it.
Response Dispatcher::handle(Request req) const {
  Step s = begin(req);
  if (s.answer) {
    return *s.answer;
  }
  return invoke(*s.handler, req);
}

}  // namespace platform::http
