#include "services/access.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <mutex>

#include "platform/json/numbers.hpp"
#include "platform/json/text.hpp"
#include "platform/json/top_level.hpp"
#include "platform/ops/config.hpp"

namespace app {
namespace {

using platform::http::Doc;
using platform::http::Request;
using platform::http::Response;
using platform::http::Touches;

// The names under which a request names each kind of id (query and body alike).
enum class Id { tenant, location, customer, user, partner, role };
struct IdName {
  std::string_view name;
  Id id;
};
constexpr IdName kIdNames[] = {{"tenantid", Id::tenant},     {"tenant", Id::tenant},
                               {"locationid", Id::location}, {"customerid", Id::customer},
                               {"userid", Id::user},         {"appuserid", Id::user},
                               {"partnerid", Id::partner},   {"roleid", Id::role}};

std::vector<int64_t>& ids_of(NamedIds& ids, Id id) {
  switch (id) {
    case Id::tenant:
      return ids.tenant;
    case Id::location:
      return ids.location;
    case Id::customer:
      return ids.customer;
    case Id::user:
      return ids.user;
    case Id::role:
      return ids.role;
    case Id::partner:
      break;
  }
  return ids.partner;
}

void add_id(NamedIds& ids, Id id, int64_t value) {
  if (value != 0) {
    ids_of(ids, id).push_back(value);
  }
}

// A body member's value as an id: a whole number, or a text holding one (a lenient reader may
// take either); 0 for null, false and "". -1 for any other value, so that it names something no
// principal owns.
int64_t id_value(const platform::json::TopLevelMember& m) {
  if (m.value.empty()) {
    return m.boolean ? -1 : 0;
  }
  auto parsed = platform::parse_int64(platform::http::trimmed(m.value, platform::http::kWhiteSpace));
  return parsed.ok ? parsed.value : -1;
}

constexpr std::array<std::string_view, std::size(kIdNames)> kBodyNames = [] {
  std::array<std::string_view, std::size(kIdNames)> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = kIdNames[i].name;
  }
  return out;
}();

bool all_equal(const std::vector<int64_t>& named, int64_t own) {
  return std::all_of(named.begin(), named.end(), [own](int64_t v) { return v == own; });
}

// The member naming the row a route of this kind reaches by its own id.
std::string_view row_id_name(std::string_view kind) {
  return kind == "orders" ? "orderheaderid" : kind == "products" ? "productid" : "userid";
}

// The ids a request of a route reaching rows by their own id names beside the row's id.
NamedIds beside_row(NamedIds ids, std::string_view kind) {
  if (kind == "users") {
    ids.user.clear();
  }
  return ids;
}

bool names_nothing(const NamedIds& ids) {
  return ids.tenant.empty() && ids.location.empty() && ids.customer.empty() && ids.user.empty() &&
         ids.partner.empty();
}

// The row's id as the request names it (query, or body members); 0 when none, -1 when it is
// not one id.
int64_t row_id(const Request& req, const Doc& doc) {
  std::string_view name = row_id_name(doc.owned_by);
  if (doc.query.find(name) != nullptr) {
    auto v = req.query_int(name, {.trim = platform::http::kSpacesAndTabs});
    return v.sent && !v.ok ? -1 : v.value;
  }
  std::vector<platform::json::TopLevelMember> members;
  const std::string_view names[] = {name};
  if (doc.body.record == nullptr || req.body.empty() ||
      !platform::json::top_level_members(req.body, names, true, members)) {
    return 0;
  }
  int64_t id = 0;
  for (const auto& m : members) {
    int64_t v = id_value(m);
    if (v != 0 && id != 0 && v != id) {
      return -1;
    }
    id = v != 0 ? v : id;
  }
  return id;
}

uint64_t subject_key(bool customer, int64_t subject) {
  return (static_cast<uint64_t>(customer) << 63) | (static_cast<uint64_t>(subject) & ~(uint64_t{1} << 63));
}

}  // namespace

AccessSettings AccessSettings::from_env() {
  AccessSettings s;
  s.on = platform::config::env_flag("AUTH", false);
  s.ttl = platform::config::env_int("AUTH_TOKEN_TTL", 900);
  s.operator_role = platform::config::env_int("AUTH_OPERATOR_ROLE", 0);
  std::string operators = platform::config::env_or("AUTH_OPERATORS", "");
  std::string_view rest = operators;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    auto one =
        platform::parse_int64(platform::http::trimmed(rest.substr(0, comma), platform::http::kSpacesAndTabs));
    if (!one.ok || one.value <= 0) {
      s.problem = "AUTH_OPERATORS is a comma-separated list of user ids";
      return s;
    }
    s.operators.push_back(one.value);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  if (s.on) {
    std::string keys = platform::config::env_or("AUTH_KEYS", "");
    if (keys.empty()) {
      s.keys = token::KeySet::random();
      s.warning = "AUTH_KEYS is not set: tokens verify only on this instance until it restarts";
    } else {
      s.keys = token::KeySet::parse(keys, &s.problem);
    }
    if (s.problem.empty() && s.keys.empty()) {
      s.problem = "no key could be made";
    }
    if (!s.problem.empty()) {
      s.problem = "AUTH_KEYS: " + s.problem;
    }
  }
  return s;
}

NamedIds named_ids(const Request& req, const Doc& doc) {
  // As the handler reads them: the names the route declares, and the body record's fields.
  NamedIds ids;
  for (const IdName& n : kIdNames) {
    // A roleid in the query filters a listing; only one written to an account is checked.
    if (n.id != Id::role && doc.query.find(n.name) != nullptr) {
      // With the headers the handlers may fall back on (gettenantinfo).
      auto v = req.query_int(n.name, {.trim = platform::http::kSpacesAndTabs, .headers = true});
      add_id(ids, n.id, v.sent && !v.ok ? -1 : v.value);
    }
  }
  std::vector<platform::json::TopLevelMember> members;
  if (doc.body.record != nullptr && !req.body.empty() &&
      platform::json::top_level_members(req.body, kBodyNames, true, members)) {
    // Only members the body's record reads: a handler ignores any other.
    const auto& record = doc.body.record();
    for (const auto& m : members) {
      if (record.by_json(kIdNames[m.name].name) >= 0) {
        add_id(ids, kIdNames[m.name].id, id_value(m));
      }
    }
  }
  return ids;
}

Decision decide(const token::Claims* p, Touches touches, const NamedIds& ids) {
  if (touches == Touches::open || touches == Touches::reference) {
    return Decision::allow;
  }
  if (p == nullptr) {
    return Decision::unauthorized;
  }
  if (p->role == "operator") {
    return Decision::allow;
  }
  bool staff = p->role == "owner" || p->role == "store";
  bool ok = false;
  switch (touches) {
    case Touches::tenant:
    case Touches::store:
      // Staff name their tenant, or a store account its store.
      ok = staff && (!ids.tenant.empty() || (p->role == "store" && !ids.location.empty()));
      break;
    case Touches::customer:
      ok = p->role == "customer" && !ids.customer.empty();
      break;
    case Touches::purchase:
      ok = (p->role == "customer" && !ids.customer.empty()) || (staff && !ids.tenant.empty());
      break;
    case Touches::rider:
      ok = !p->customer && !ids.user.empty();  // an app user's own queue, deliveries, profile
      break;
    case Touches::partner:
      ok = p->partnerid != 0 && !ids.partner.empty() && all_equal(ids.partner, p->partnerid);
      break;
    default:
      ok = false;  // platform-wide, or not declared
  }
  if (!ok) {
    return Decision::forbidden;
  }
  if (staff) {
    // A user id is the caller's own (a user's tenant is not known here); partners are reached only
    // within the tenant named.
    ok = all_equal(ids.tenant, p->tenantid) &&
         (p->role != "store" || all_equal(ids.location, p->locationid)) && all_equal(ids.user, p->subject) &&
         (!ids.tenant.empty() || ids.partner.empty());
  } else if (p->role == "customer") {
    ok = all_equal(ids.customer, p->subject) && ids.user.empty() && ids.partner.empty();
  } else {
    // A rider: itself and its partner.
    ok = all_equal(ids.user, p->subject) && all_equal(ids.partner, p->partnerid) && ids.tenant.empty() &&
         ids.customer.empty() && ids.location.empty();
  }
  return ok ? Decision::allow : Decision::forbidden;
}

namespace {

// Operator 3, owner 2, store account and rider 1, customer 0.
int rank_of(const token::Claims& p) {
  return p.role == "operator" ? 3 : p.role == "owner" ? 2 : p.customer ? 0 : 1;
}

}  // namespace

bool role_within(const token::Claims& p, const NamedIds& ids, int64_t operator_role) {
  bool staff = p.role == "owner" || p.role == "store";
  for (int64_t roleid : ids.role) {
    // What the account written would be: the operator role counts outside tenants; roleid 1 is a
    // tenant's owner (also when a staff update names no tenant: the account keeps its own).
    int rank = operator_role != 0 && roleid == operator_role && ids.tenant.empty() ? 3
               : roleid == 1 && (staff || !ids.tenant.empty())                     ? 2
                                                                                   : 1;
    if (rank > rank_of(p)) {
      return false;
    }
  }
  return true;
}

bool owns_row(const token::Claims& p, std::string_view kind, const OwnedRow& row, bool read) {
  bool staff = (p.role == "owner" || p.role == "store") && p.tenantid != 0;
  if (kind == "users") {
    if (!p.customer && row.id == p.subject) {
      return true;
    }
    int row_rank = row.roleid == 1 ? 2 : 1;
    return staff && row.tenantid == p.tenantid && row_rank <= rank_of(p);
  }
  if (kind == "orders") {
    return (staff && row.tenantid == p.tenantid) || (p.customer && read && row.customerid == p.subject);
  }
  if (kind == "products") {
    return staff && row.tenantid == p.tenantid;
  }
  return false;
}

std::optional<Response> Access::owner_check(const Request& req, const Doc& doc) const {
  auto p = principal(req);
  if (!p) {
    return unauthorized();
  }
  if (p->role == "operator") {
    return std::nullopt;
  }
  // Without a row named, the check before the handler has vouched for the other ids named, if any.
  bool vouched = !names_nothing(beside_row(named_ids(req, doc), doc.owned_by));
  int64_t id = row_id(req, doc);
  if (id == 0) {
    return vouched ? std::nullopt : std::optional<Response>(forbidden());
  }
  if (id < 0 || !rows) {
    return forbidden();
  }
  auto row = rows(doc.owned_by, id);
  if (!row) {
    return platform::http::failure(500, row.error().text());
  }
  if (!*row) {
    return vouched ? std::nullopt : std::optional<Response>(forbidden());
  }
  (*row)->id = id;
  return owns_row(*p, doc.owned_by, **row, req.method == "GET") ? std::nullopt
                                                                : std::optional<Response>(forbidden());
}

Access::Access(AccessSettings s) : settings_(std::move(s)) {
  clock_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

std::optional<Response> Access::check(Request& req, const Doc& doc) const {
  if (doc.touches == Touches::open || doc.touches == Touches::reference) {
    return std::nullopt;  // no token read, none needed
  }
  auto p = principal(req);
  NamedIds ids = named_ids(req, doc);
  if (!doc.owned_by.empty() && p && p->role != "operator") {
    // The row's own id is looked up by owner_check in the handler's call; the other ids named
    // are checked here.
    ids = beside_row(std::move(ids), doc.owned_by);
    if (names_nothing(ids)) {
      if (!role_within(*p, ids, settings_.operator_role)) {
        return forbidden();
      }
      req.principal = (p->customer ? "c:" : "u:") + std::to_string(p->subject);
      return std::nullopt;
    }
  }
  switch (decide(p ? &*p : nullptr, doc.touches, ids)) {
    case Decision::allow:
      if (p && !role_within(*p, ids, settings_.operator_role)) {
        break;  // an account with a role above the caller's
      }
      if (p) {
        req.principal = (p->customer ? "c:" : "u:") + std::to_string(p->subject);
      }
      return std::nullopt;
    case Decision::unauthorized:
      return unauthorized();
    case Decision::forbidden:
      break;
  }
  return forbidden();
}

std::optional<token::Claims> Access::principal(const Request& req) const {
  return principal(token::bearer(req.header("Authorization")));
}

std::optional<token::Claims> Access::principal(std::string_view text) const {
  if (text.empty()) {
    return std::nullopt;
  }
  auto v = token::verify(text, settings_.keys, clock_ms() / 1000);
  if (v.refusal != token::Refusal::none || revoked(v.claims)) {
    return std::nullopt;
  }
  return std::move(v.claims);
}

std::string Access::issue(token::Claims claims) const {
  claims.issued_ms = clock_ms();
  {
    // A token issued in the same millisecond as a revocation of its subject outlives it.
    std::shared_lock lock(mutex_);
    auto it = revoked_until_ms_.find(subject_key(claims.customer, claims.subject));
    if (it != revoked_until_ms_.end() && claims.issued_ms <= it->second) {
      claims.issued_ms = it->second + 1;
    }
  }
  claims.expires = claims.issued_ms / 1000 + settings_.ttl;
  return token::sign(claims, settings_.keys.signing());
}

void Access::revoke(bool customer, int64_t subject) {
  int64_t now = clock_ms();
  prune();
  merge(customer, subject, now);
  if (shared) {
    shared(customer, subject, now);
  }
}

void Access::merge(bool customer, int64_t subject, int64_t until_ms) {
  int64_t oldest = clock_ms() - settings_.ttl * 1000;
  if (until_ms < oldest) {
    return;
  }
  std::unique_lock lock(mutex_);
  int64_t& until = revoked_until_ms_[subject_key(customer, subject)];
  until = std::max(until, until_ms);
}

void Access::prune() {
  int64_t oldest = clock_ms() - settings_.ttl * 1000;
  std::unique_lock lock(mutex_);
  // Entries older than a token's life protect nothing any more.
  std::erase_if(revoked_until_ms_, [&](const auto& e) { return e.second < oldest; });
}

bool Access::revoked(const token::Claims& c) const {
  std::shared_lock lock(mutex_);
  if (revoked_until_ms_.empty()) {
    return false;
  }
  auto it = revoked_until_ms_.find(subject_key(c.customer, c.subject));
  return it != revoked_until_ms_.end() && c.issued_ms <= it->second;
}

Response unauthorized() {
  Response r = platform::http::failure(401, "A valid bearer token is required");
  r.headers.emplace_back("WWW-Authenticate", "Bearer");
  return r;
}

Response forbidden() {
  return platform::http::failure(403, "Not allowed for this account");
}

}  // namespace app
