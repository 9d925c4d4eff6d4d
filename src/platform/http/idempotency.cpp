#include "platform/http/idempotency.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "platform/json/text.hpp"
#include "platform/json/top_level.hpp"
#include "platform/ops/log.hpp"

namespace platform::http {
namespace {

constexpr size_t kMaxKeyLength = 255;

// The ids that say whose request it is; with access control on, the caller's principal comes
// first (idempotency_scope).
constexpr std::array<std::string_view, 4> kScopeIds = {"tenantid", "customerid", "userid", "partnerid"};

// The key as sent, when the request has the header.
std::optional<std::string> key_of(const Request& req) {
  for (const auto& [name, value] : req.headers) {
    if (iequals(name, kIdempotencyKey)) {
      return value;
    }
  }
  return std::nullopt;
}

// 1 to 255 visible ASCII characters.
bool valid_key(std::string_view key) {
  return !key.empty() && key.size() <= kMaxKeyLength &&
         std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// The request a key stands for: its query string and body, as a SHA-256 in hex.
std::string fingerprint(const Request& req) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned size = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  EVP_DigestUpdate(ctx, req.query_string.data(), req.query_string.size());
  EVP_DigestUpdate(ctx, "\n", 1);
  EVP_DigestUpdate(ctx, req.body.data(), req.body.size());
  EVP_DigestFinal_ex(ctx, md.data(), &size);
  EVP_MD_CTX_free(ctx);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 0xf];
  }
  return out;
}

// "name=<length>:value" per id, so no value can pass for another.
void add_scope(std::string& scope, std::string_view where, std::string_view name, std::string_view value) {
  if (value.empty()) {
    return;
  }
  scope += ' ';
  scope += where;
  scope += ascii_lower(name);
  scope += '=';
  scope += std::to_string(value.size());
  scope += ':';
  scope += value;
}

// Answer headers kept with the stored answer, one "name: value" per line.
std::string stored_headers(const Response& res) {
  std::string out;
  for (const auto& [k, v] : res.headers) {
    out += k + ": " + v + "\n";
  }
  return out;
}

Response replay(unsigned status, std::string content_type, std::string headers, std::string body) {
  Response r;
  r.status = status;
  r.content_type = std::move(content_type);
  r.body = std::move(body);
  std::string_view rest = headers;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    auto colon = line.find(": ");
    if (colon != std::string_view::npos) {
      r.headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
    }
  }
  r.headers.emplace_back(std::string(kReplayed), "true");
  r.headers.emplace_back("Access-Control-Expose-Headers", std::string(kReplayed));
  return r;
}

bool success(const Response& res) {
  return res.status >= 200 && res.status < 300;
}

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS idempotency_keys ("
    "scope text NOT NULL, "        // the route and the ids the request names
    "key text NOT NULL, "          // as the client sent it
    "fingerprint text NOT NULL, "  // SHA-256 of the query string and body
    "created timestamptz NOT NULL DEFAULT now(), "
    "status integer, "  // the stored answer, set in the transaction of its effects
    "content_type text, headers text, body text, "
    "PRIMARY KEY (scope, key))";
constexpr const char* kPresent =
    "SELECT to_regclass('idempotency_keys') IS NOT NULL AND to_regclass('idempotency_keys_created') IS NOT "
    "NULL";
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS idempotency_keys_created ON idempotency_keys (created)";

// A key of its own for this request: a new row, or an expired one taken over. A row another
// transaction is writing is waited for (up to the wait bound, then SQLSTATE 55P03); a live one
// is left as it is and the statement returns no row.
constexpr const char* kClaim =
    "INSERT INTO idempotency_keys AS k (scope, key, fingerprint, created) VALUES (?, ?, ?, now()) "
    "ON CONFLICT (scope, key) DO UPDATE SET fingerprint = EXCLUDED.fingerprint, created = EXCLUDED.created, "
    "status = NULL, content_type = NULL, headers = NULL, body = NULL "
    "WHERE k.created < now() - make_interval(secs => ?) RETURNING 1";
constexpr const char* kWaitBound = "SELECT set_config('lock_timeout', ?, true)";
constexpr const char* kWaitDefault =
    "SELECT set_config('lock_timeout', reset_val, true) FROM pg_settings WHERE name = 'lock_timeout'";
constexpr const char* kStored =
    "SELECT fingerprint, status, content_type, headers, body FROM idempotency_keys WHERE scope = ? AND key = "
    "?";
constexpr const char* kStore =
    "UPDATE idempotency_keys SET status = ?, content_type = ?, headers = ?, body = ? WHERE scope = ? AND key "
    "= ?";
constexpr const char* kForget = "DELETE FROM idempotency_keys WHERE scope = ? AND key = ?";
// Oldest first through the index on `created`; rows a claim holds are skipped, never waited for.
constexpr const char* kSweep =
    "DELETE FROM idempotency_keys WHERE (scope, key) IN (SELECT scope, key FROM idempotency_keys "
    "WHERE created < now() - make_interval(secs => ?) ORDER BY created LIMIT ? FOR UPDATE SKIP LOCKED)";

}  // namespace

std::string idempotency_scope(const Request& req, std::string_view route) {
  std::string scope(route);
  add_scope(scope, "", "principal", req.principal);
  for (auto name : kScopeIds) {
    add_scope(scope, "q:", name, req.undeclared_query(name));
  }
  if (req.is_json()) {
    // A malformed body names no ids: its handler refuses it, and that answer is not stored.
    if (auto values = json::top_level_values(req.body, kScopeIds)) {
      for (size_t i = 0; i < kScopeIds.size(); ++i) {
        add_scope(scope, "b:", kScopeIds[i], (*values)[i]);
      }
    }
  }
  return scope;
}

Idempotency::Idempotency(db::Db& db, IdempotencySettings s) : db_(db), settings_(s) {}

Status Idempotency::prepare() {
  // CREATE INDEX IF NOT EXISTS locks the table against writes before it looks for the index, so a
  // server starting while others serve keyed requests would hold them up: look first.
  auto present = db_.value<bool>(kPresent);
  if (!present) {
    return present.error();
  }
  if (*present) {
    return {};
  }
  if (auto made = db_.exec(kCreateTable); !made) {
    return made.error();
  }
  return Status::of(db_.exec(kCreateIndex));
}

Response Idempotency::handle(const Request& req, std::string_view route,
                             const std::function<Response()>& run) {
  std::optional<std::string> key = key_of(req);
  if (!key) {
    return run();
  }
  if (!valid_key(*key)) {
    return failure(400, "Invalid Idempotency-Key header: 1 to 255 visible characters");
  }
  std::string scope = idempotency_scope(req, route);
  std::string print = fingerprint(req);
  std::optional<Response> answer;
  bool ran = false;
  auto ttl = std::to_string(settings_.ttl.count());
  auto wait = std::to_string(std::max<int64_t>(1, settings_.wait.count())) + "ms";
  Status done = db_.enclosing([&](db::Tx& tx) -> Status {
    auto claimed =
        tx.batch({db::Executor::make(kWaitBound, wait), db::Executor::make(kClaim, scope, *key, print, ttl),
                  db::Executor::make(kWaitDefault)});
    if (!claimed) {
      answer = claimed.error().sqlstate == "55P03"
                   ? failure(409, "A request with this Idempotency-Key is still being processed")
                   : failure(500, claimed.error().text());
      return claimed.error();
    }
    if ((*claimed)[1].size() == 0) {
      auto stored = tx.query(kStored, scope, *key);
      if (!stored) {
        answer = failure(500, stored.error().text());
        return stored.error();
      }
      const db::Rows& row = *stored;
      if (row.size() == 0 || row.is_null(0, 1)) {
        answer = failure(409, "A request with this Idempotency-Key is still being processed");
      } else if (row.text(0, 0) != print) {
        answer = failure(422, "This Idempotency-Key was used with another request");
      } else {
        answer = replay(static_cast<unsigned>(parse_int64(row.text(0, 1)).value), std::string(row.text(0, 2)),
                        std::string(row.text(0, 3)), std::string(row.text(0, 4)));
      }
      return {};
    }
    ran = true;
    answer = run();
    if (!success(*answer)) {
      // Not stored: the key is free again once the handler's own work (if any) commits.
      return Status::of(tx.exec(kForget, scope, *key));
    }
    return Status::of(tx.exec(kStore, static_cast<int64_t>(answer->status), answer->content_type,
                              stored_headers(*answer), answer->body, scope, *key));
  });
  if (!answer) {
    return failure(500, done.error().text());
  }
  if (!done && ran && success(*answer)) {
    // The work was rolled back with the key: the client must not take it as done.
    log::line("idempotent request not committed: " + done.error().text());
    return failure(500, done.error().text());
  }
  return std::move(*answer);
}

Result<int64_t> Idempotency::sweep(int64_t batch) {
  int64_t total = 0;
  auto ttl = std::to_string(settings_.ttl.count());
  for (;;) {
    auto removed = db_.exec(kSweep, ttl, batch);
    if (!removed) {
      return removed.error();
    }
    total += *removed;
    if (*removed < batch) {
      return total;
    }
    if (sweeper_.stopping()) {
      return total;
    }
  }
}

void Idempotency::start_sweeping() {
  auto every =
      std::clamp<std::chrono::seconds>(settings_.ttl, std::chrono::seconds(1), std::chrono::seconds(60));
  sweeper_.start(db_, every, [this] {
    if (auto swept = sweep(); !swept) {
      log::line("idempotency keys not swept: " + swept.error().text());
    }
  });
}

}  // namespace platform::http
