#pragma once
// The route table: method + path -> handler. Paths match without regard to letter case and
// ignore one trailing "/"; HEAD is served by the GET route.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/http/http.hpp"
#include "platform/http/throttle.hpp"

namespace platform::http {

using Handler = std::function<Response(const Request&)>;

// A JSON value in the API description: a record, a list of records, or a plain JSON type.
struct Schema {
  const RecordInfo& (*record)() = nullptr;
  bool list = false;
  const char* type = nullptr;  // "integer", "string", ... when not a record
};
template <Described T>
inline constexpr Schema one{&T::record_info, false, nullptr};
template <Described T>
inline constexpr Schema many{&T::record_info, true, nullptr};
inline constexpr Schema plain(const char* type) {
  return Schema{nullptr, false, type};
}

// What a route's data belongs to, for the access check made before its handler runs when
// access control is on (the check itself is the Router's guard).
enum class Touches {
  unset,      // not declared: only platform operators
  open,       // no token needed: sign-ins, registration
  reference,  // public reference data and shop fronts: no token needed
  tenant,     // one tenant's data (its owner, its store accounts)
  store,      // one store's data (its account, its tenant's owner)
  customer,   // one customer's own data: its profile, addresses, requests, shops (itself)
  purchase,   // between a customer and a tenant: orders, the customer's link to a shop (the customer
              // itself, or the tenant's staff naming their tenant)
  rider,      // an app user's own: a rider's queue and deliveries, a profile (itself)
  partner,    // one delivery partner's data (its users)
  platform,   // cross-tenant lists and reports: platform operators only
};

// What the API description says of a route beyond its method and path.
struct Doc {
  QueryParams query{};    // the query parameters it reads (query_params.hpp)
  Schema body{};          // its JSON body
  Schema answer{};        // the "details" of its answer's envelope
  unsigned status = 200;  // the HTTP status of a successful answer
  // The envelope's member that carries `answer`; empty: `answer` is the whole body.
  std::string_view key = "details";
  // The HTTP statuses of its refusals beside 400 and 500 ("401 403 409").
  std::string_view refusals = {};
  // The body's members the handler cannot do without ("Configid Roleid").
  std::string_view needs = {};
  // Its answers may leave out the envelope's "code".
  bool uncoded = false;
  // Another value the success's status may carry instead of `answer` (a refusal's).
  Schema refused{};
  // Takes an optional Idempotency-Key header (platform/http/idempotency.hpp): a route that creates rows.
  bool idempotent = false;
  // A sign-in: refused attempts are counted by account name and client address and slow both
  // down (platform/http/throttle.hpp) when sign-in throttling is on.
  bool signin = false;
  // What its data belongs to (the access check).
  Touches touches = Touches::unset;
  // Served only when access control is on (the token routes).
  bool auth_only = false;
  // The kind of row its requests reach by that row's own id ("orders"): with access control on,
  // the owner check looks up whose row it is inside the handler's call.
  std::string_view owned_by = {};
};

class Router {
 public:
  // Runs after routing and before the handler, on the I/O thread (no database): an answer
  // refuses the request; otherwise it may set the request's `principal`.
  using Guard = std::function<std::optional<Response>(Request&, const Doc&)>;

  void add(std::string_view method, std::string_view path, Handler h, Doc doc = {});

  struct Match {
    const Handler* handler = nullptr;  // null when nothing matches
    bool path_known = false;           // the path exists under another method
    int route = -1;                    // the handler's index in routes()
  };
  Match find(std::string_view method, std::string_view path) const;

  // Registered (method, path) pairs in registration order.
  const std::vector<std::pair<std::string, std::string>>& routes() const { return order_; }
  // Their descriptions, in the same order.
  const std::vector<Doc>& docs() const { return docs_; }

  // The key a path is matched by: lower case, one trailing "/" removed.
  static std::string normalise(std::string_view path);

  // Access control: the guard every routed request passes, and the Authorization header allowed
  // by the CORS preflight. None by default.
  void guard_with(Guard g) { guard_ = std::move(g); }
  const Guard& guard() const { return guard_; }

  // Runs first in the handler's call of every route declaring `owned_by`, where the database may
  // be used: an answer refuses the request. None by default.
  using OwnerCheck = std::function<std::optional<Response>(const Request&, const Doc&)>;
  void owner_check_with(OwnerCheck c) { owner_check_ = std::move(c); }

 private:
  struct Entry {
    Handler handler;
    int route = -1;
  };
  std::unordered_map<std::string, std::unordered_map<std::string, Entry>> by_path_;
  std::vector<std::pair<std::string, std::string>> order_;
  std::vector<Doc> docs_;
  Guard guard_;
  OwnerCheck owner_check_;
};

// A path prefix for registering routes: group("/v1/web/orders").get("tenant/getorders", c, &C::GetOrders).
class Group {
 public:
  Group(Router& r, std::string prefix) : router_(r), prefix_(std::move(prefix)) {}

  Group group(std::string_view path) const { return Group(router_, join(path)); }

  template <class C>
  using Method = Response (C::*)(const Request&);

  template <class C>
  void get(std::string_view path, C& c, Method<C> m, Doc doc = {}) const {
    add("GET", path, c, m, std::move(doc));
  }
  template <class C>
  void post(std::string_view path, C& c, Method<C> m, Doc doc = {}) const {
    add("POST", path, c, m, std::move(doc));
  }
  template <class C>
  void put(std::string_view path, C& c, Method<C> m, Doc doc = {}) const {
    add("PUT", path, c, m, std::move(doc));
  }
  template <class C>
  void del(std::string_view path, C& c, Method<C> m, Doc doc = {}) const {
    add("DELETE", path, c, m, std::move(doc));
  }

 private:
  template <class C>
  void add(std::string_view method, std::string_view path, C& c, Method<C> m, Doc doc) const {
    router_.add(
        method, join(path), [&c, m](const Request& req) { return (c.*m)(req); }, std::move(doc));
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

  // Sign-in routes go through `throttle` from now on (none: they are not throttled).
  void throttle_signins(SigninThrottle* throttle) { throttle_ = throttle; }

  // An answer that needs no handler (400, 204 preflight, 404, 405), or the handler to run.
  struct Step {
    std::optional<Response> answer;
    const Handler* handler = nullptr;
    int route = -1;  // the route's index in Router::routes(), -1 when none matched
  };
  // A routed request is given its route's declared query parameters (Request::declared).
  Step begin(Request& req) const;

  // Runs the handler, turning exceptions into the plain-text 500.
  static Response invoke(const Handler& h, const Request& req);
  // As invoke(), without the CORS headers finish() adds. A throttled sign-in's outcome is counted here.
  static Response call(const Handler& h, const Request& req);

  // Adds the CORS headers every non-preflight answer carries.
  static void finish(Response& res);

  // begin + invoke + finish on the calling thread.
  Response handle(Request req) const;

 private:
  const Router& router_;
  SigninThrottle* throttle_ = nullptr;
};

}  // namespace platform::http
