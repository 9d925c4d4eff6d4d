#include "services/revocations.hpp"

#include <algorithm>
#include <string>

#include "platform/json/numbers.hpp"
#include "platform/ops/config.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Status;

constexpr const char* kCreateRevocations =
    "CREATE TABLE IF NOT EXISTS token_revocations ("
    "kind text NOT NULL, "  // 'u' an app user, 'c' a customer
    "subject bigint NOT NULL, "
    "revoked_ms bigint NOT NULL, "  // tokens issued up to then (Unix ms) are void
    "changed timestamptz NOT NULL DEFAULT now(), "
    "PRIMARY KEY (kind, subject))";
constexpr const char* kRecordRevocation =
    "INSERT INTO token_revocations AS r (kind, subject, revoked_ms, changed) VALUES (?, ?, ?, now()) "
    "ON CONFLICT (kind, subject) DO UPDATE SET revoked_ms = GREATEST(r.revoked_ms, EXCLUDED.revoked_ms), "
    "changed = now()";
// The rows still protecting a live token and changed within the look-back (the database's clock,
// so that the instances' clocks do not matter here).
constexpr const char* kChangedRevocations =
    "SELECT kind, subject, revoked_ms FROM token_revocations WHERE revoked_ms > ? "
    "AND changed > now() - make_interval(secs => ?)";
constexpr const char* kSweepRevocations = "DELETE FROM token_revocations WHERE revoked_ms < ?";

// A read overlaps the one before by this much, for writes that committed late.
constexpr std::chrono::seconds kRevocationOverlap{30};

}  // namespace

Revocations::Revocations(platform::db::Db& db, Access& access, std::chrono::milliseconds refresh)
    : db_(db), access_(access), every_(std::max(refresh, std::chrono::milliseconds(100))) {}

std::chrono::milliseconds Revocations::refresh_from_env() {
  return std::chrono::seconds(platform::config::env_int("AUTH_REVOCATION_REFRESH", 2));
}

Status Revocations::prepare() {
  access_.shared = [this](bool customer, int64_t subject, int64_t until_ms) {
    if (auto st = record(customer, subject, until_ms); !st) {
      // This instance refuses the tokens already; the others learn of it only from the table.
      platform::log::line("token revocation not shared: " + st.error().text());
    }
  };
  if (auto made = db_.exec(kCreateRevocations); !made) {
    return made.error();
  }
  return refresh();
}

Status Revocations::record(bool customer, int64_t subject, int64_t until_ms) {
  return Status::of(db_.exec(kRecordRevocation, std::string(customer ? "c" : "u"), subject, until_ms));
}

Status Revocations::refresh() {
  auto started = std::chrono::steady_clock::now();
  int64_t oldest = access_.clock_ms() - access_.settings().ttl * 1000;
  // Since the last successful read (however long the database was away), or everything live.
  auto back = last_read_ ? std::chrono::duration_cast<std::chrono::seconds>(started - *last_read_) +
                               kRevocationOverlap
                         : std::chrono::seconds(access_.settings().ttl) + kRevocationOverlap;
  auto rows = db_.query(kChangedRevocations, oldest, std::to_string(back.count()));
  if (!rows) {
    return rows.error();
  }
  access_.prune();
  for (int r = 0; r < rows->size(); ++r) {
    access_.merge(rows->text(r, 0) == "c", platform::parse_int64(rows->text(r, 1)).value,
                  platform::parse_int64(rows->text(r, 2)).value);
  }
  last_read_ = started;
  if (++reads_ % 64 == 0) {
    return Status::of(db_.exec(kSweepRevocations, oldest));
  }
  return {};
}

void Revocations::start() {
  refresher_.start(db_, every_, [this] {
    if (auto st = refresh(); !st) {
      platform::log::line("token revocations not read: " + st.error().text());
    }
  });
}

}  // namespace app
