#pragma once
// The route table: method + path -> handler. Paths match without regard to letter case and
// ignore one trailing "/"; HEAD is served by the GET route.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/http.hpp"

namespace platform::http {

using Handler = std::function<Response(const Request&)>;

class Router {
 public:
  void add(std::string_view method, std::string_view path, Handler h);

  struct Match {
    const Handler* handler = nullptr;  // null when nothing matches
    bool path_known = false;           // the path exists under another method
  };
  Match find(std::string_view method, std::string_view path) const;

  // Registered (method, path) pairs in registration order.
  const std::vector<std::pair<std::string, std::string>>& routes() const { return order_; }

  // The key a path is matched by: lower case, one trailing "/" removed.
  static std::string normalise(std::string_view path);

 private:
  std::unordered_map<std::string, std::unordered_map<std::string, Handler>> by_path_;
  std::vector<std::pair<std::string, std::string>> order_;
};

// A path prefix for registering routes: group("/v1/web/orders").get("tenant/getorders", c, &C::GetOrders).
class Group {
 public:
  Group(Router& r, std::string prefix) : router_(r), prefix_(std::move(prefix)) {}

  Group group(std::string_view path) const { return Group(router_, join(path)); }

  template <class C>
  using Method = Response (C::*)(const Request&);

  template <class C>
  void get(std::string_view path, C& c, Method<C> m) const {
    add("GET", path, c, m);
  }
  template <class C>
  void post(std::string_view path, C& c, Method<C> m) const {
    add("POST", path, c, m);
  }
  template <class C>
  void put(std::string_view path, C& c, Method<C> m) const {
    add("PUT", path, c, m);
  }
  template <class C>
  void del(std::string_view path, C& c, Method<C> m) const {
    add("DELETE", path, c, m);
  }

 private:
  template <class C>
  void add(std::string_view method, std::string_view path, C& c, Method<C> m) const {
    router_.add(method, join(path), [&c, m](const Request& req) { return (c.*m)(req); });
  }
  // A path written without a leading "/" gets one.
  std::string join(std::string_view path) const {
    std::string out = prefix_;
    if (path.empty() || path.front() != '/') {
      out += '/';
    }
    out += path;
    return out;
  }

  Router& router_;
  std::string prefix_;
};

// Everything a request goes through outside its handler: the method check, the CORS
// middleware, routing with its 404/405 answers, and the plain-text 500 for a handler that
// throws or an answer that cannot be written.
class Dispatcher {
 public:
  explicit Dispatcher(const Router& r) : router_(r) {}

  // An answer that needs no handler (400, 204 preflight, 404, 405), or the handler to run.
  struct Step {
    std::optional<Response> answer;
    const Handler* handler = nullptr;
  };
  Step begin(const Request& req) const;

  // Runs the handler, turning exceptions into the plain-text 500.
  static Response invoke(const Handler& h, const Request& req);

  // Adds the CORS headers every non-preflight answer carries.
  static void finish(Response& res);

  // begin + invoke + finish on the calling thread.
  Response handle(const Request& req) const;

 private:
  const Router& router_;
};

}  // namespace platform::http
