#pragma once
// Access control (AUTH=on): who a request's bearer token says it is, and whether that principal
// may reach the ids the request names. With AUTH=off (the default) nothing here runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/token.hpp"
#include "platform/error.hpp"
#include "platform/http/router.hpp"

namespace app {

struct AccessSettings {
  bool on = false;                 // AUTH
  token::KeySet keys;              // AUTH_KEYS: the first signs
  int64_t ttl = 900;               // AUTH_TOKEN_TTL, seconds
  std::vector<int64_t> operators;  // AUTH_OPERATORS: user ids of platform operators
  int64_t operator_role = 0;       // AUTH_OPERATOR_ROLE: a roleid whose users are operators; 0 none
  std::string problem;             // why the settings cannot be used; empty when they can
  std::string warning;             // what start-up should say about them; empty when nothing

  static AccessSettings from_env();
};

// The ids a request names, in its query (the route's declared names and spellings) and in its
// JSON body's top-level members (of the object, or of each object of a list). Zero names nothing.
struct NamedIds {
  std::vector<int64_t> tenant, location, customer, user, partner;
  std::vector<int64_t> role;  // roleid members of the body only
};
NamedIds named_ids(const platform::http::Request& req, const platform::http::Doc& doc);

enum class Decision { allow, unauthorized, forbidden };
// Whether `principal` (null: no valid token) may make a request of a route that touches `touches`
// and names `ids`.
Decision decide(const token::Claims* principal, platform::http::Touches touches, const NamedIds& ids);

// Whether every roleid the request's body names gives an account a role not above the caller's
// (operator, then owner, then store account and rider): nobody makes or turns an account into
// more than itself.
bool role_within(const token::Claims& principal, const NamedIds& ids, int64_t operator_role);

// A row reached by its own id, and whose it is.
struct OwnedRow {
  int64_t id = 0;
  int64_t tenantid = 0, customerid = 0, roleid = 0;
};
// Whether `principal` (not an operator) may reach `row`, a row of `kind` ("orders", "products",
// "users"): its tenant's staff (a store account no owner's account), an app user itself, a
// customer its own orders when only reading them.
bool owns_row(const token::Claims& principal, std::string_view kind, const OwnedRow& row, bool read);

class Access {
 public:
  explicit Access(AccessSettings s);

  bool on() const { return settings_.on; }
  const AccessSettings& settings() const { return settings_; }

  // The dispatcher's check (platform::http::Router::Guard): 401 or 403 in the envelope form, or
  // nothing when the request may go on, with its principal set when it has one.
  std::optional<platform::http::Response> check(platform::http::Request& req,
                                                const platform::http::Doc& doc) const;

  // The handler-side check of routes declaring `owned_by` (platform::http::Router::OwnerCheck):
  // looks up whose row the request's id is through `rows`, and answers 403 when it is not the
  // caller's. Operators are not looked up.
  std::optional<platform::http::Response> owner_check(const platform::http::Request& req,
                                                      const platform::http::Doc& doc) const;
  // Whose row of a kind an id is (null: no such row); set by the wiring.
  std::function<platform::Result<std::optional<OwnedRow>>(std::string_view kind, int64_t id)> rows;

  // The claims of the request's bearer token when it is valid and not revoked.
  std::optional<token::Claims> principal(const platform::http::Request& req) const;
  std::optional<token::Claims> principal(std::string_view token) const;

  // A token for `claims` (issued now, expiring after the TTL).
  std::string issue(token::Claims claims) const;

  // Every token of the subject issued until now stops working (sign-out, password change,
  // account turned "InActive"). Kept for one TTL: tokens older than that have expired anyway.
  // Told to `shared` as well, when set, so that the other instances learn of it.
  void revoke(bool customer, int64_t subject);
  // A revocation made elsewhere (another instance): tokens of the subject issued up to `until_ms`
  // stop working. One older than a token's life is ignored.
  void merge(bool customer, int64_t subject, int64_t until_ms);
  // Forgets revocations older than a token's life.
  void prune();

  // Where a revocation goes to reach the fleet (the token_revocations table); it runs in the
  // handler's call, never on the dispatcher's check.
  std::function<void(bool customer, int64_t subject, int64_t until_ms)> shared;

  // Unix time in milliseconds; tests set their own clock.
  std::function<int64_t()> clock_ms;

 private:
  bool revoked(const token::Claims& c) const;

  AccessSettings settings_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<uint64_t, int64_t> revoked_until_ms_;  // subject -> tokens issued up to then
};

// 401 and 403 in the envelope form (the 401 with "WWW-Authenticate: Bearer").
platform::http::Response unauthorized();
platform::http::Response forbidden();

}  // namespace app
