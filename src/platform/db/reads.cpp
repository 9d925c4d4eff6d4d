// Reads that may be served by the read replica, and the replica's cached state.
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/db/db.hpp"
#include "platform/db/internal.hpp"
#include "platform/ops/log.hpp"
#include "platform/ops/metrics.hpp"

namespace platform::db {
namespace {

// Seconds the replica is behind: zero while it has replayed all it received (a quiet primary
// sends nothing, so the time since the last replayed commit says nothing then), else the age of
// that commit. A server that is not in recovery is never behind.
constexpr const char* kLagSql =
    "SELECT CASE WHEN NOT pg_is_in_recovery() THEN 0"
    " WHEN pg_last_wal_receive_lsn() = pg_last_wal_replay_lsn() THEN 0"
    " ELSE COALESCE(EXTRACT(EPOCH FROM now() - pg_last_xact_replay_timestamp()), 0) END";

// A failure of the replica rather than of the statement (connection lost or refused, server
// shutting down or starting): the primary can answer, and the replica is out until checked again.
bool replica_failed(const Error& e) {
  return e.sqlstate.empty() || e.sqlstate.starts_with("08") || e.sqlstate.starts_with("57P");
}

// A standby cancelled the read because replaying a change needed its rows: the primary answers it.
bool recovery_conflict(const Error& e) {
  return e.sqlstate == "40001";
}

}  // namespace

struct Reads::Replica {
  Replica(const Settings& s, ReplicaSettings r)
      : settings(s), where(std::move(r)), reach(settings, where.host + ":" + where.port) {}

  Settings settings;
  ReplicaSettings where;
  Reachability reach;
  std::atomic<bool> up{false};
  std::atomic<Clock::rep> next_check{0};

  Result<Rows> run(const Statement& st) {
    auto rows = run_free(this, settings, reach, {st});
    if (!rows) {
      return rows.error();
    }
    return std::move(rows->front());
  }

  Result<CursorRows> open_cursor(const Statement& st, int rows) {
    auto held = hold(this, settings, reach);
    if (!held) {
      return held.error();
    }
    return open_cursor_on(*held->conn, st, rows, *held);
  }

  std::string name() const { return where.host + ":" + where.port; }

  // Runs the check when it is due and no other thread took it; never waits for another thread.
  bool usable() {
    Clock::rep now = Clock::now().time_since_epoch().count();
    Clock::rep due = next_check.load(std::memory_order_relaxed);
    if (now >= due && next_check.compare_exchange_strong(due, now + interval(), std::memory_order_relaxed)) {
      Status st = check();
      set(static_cast<bool>(st), st ? std::string() : st.error().message);
    }
    return up.load(std::memory_order_relaxed);
  }

  // Takes the replica out until the next check, which comes one interval from now.
  void fail(const Error& e) {
    next_check.store(Clock::now().time_since_epoch().count() + interval(), std::memory_order_relaxed);
    set(false, e.message);
  }

 private:
  Clock::rep interval() const {
    return std::chrono::duration_cast<Clock::duration>(where.check_every).count();
  }

  Status check() {
    auto rows = run(Statement{kLagSql, {}, std::source_location::current(), {}});
    if (!rows) {
      return rows.error();
    }
    double lag = rows->size() > 0 ? std::strtod(std::string(rows->text(0, 0)).c_str(), nullptr) : 0;
    metrics::ops().replica_lag_ms.store(static_cast<int64_t>(lag * 1e3), std::memory_order_relaxed);
    if (lag > static_cast<double>(where.max_lag.count())) {
      return make_error("replay is " + std::to_string(static_cast<int64_t>(lag)) + " s behind (bound " +
                        std::to_string(where.max_lag.count()) + " s)");
    }
    return {};
  }

  void set(bool ok, const std::string& why) {
    metrics::ops().replica_in_use.store(ok ? 1 : 0, std::memory_order_relaxed);
    if (up.exchange(ok, std::memory_order_relaxed) == ok) {
      return;
    }
    log::console(ok ? "read replica " + name() + " in use"
                    : "read replica " + name() + " left out, reads go to the primary: " + why);
  }
};

Reads::Reads(Db& primary) : primary_(primary) {}

Reads::~Reads() {
  if (replica_) {
    drop_thread_connection(replica_.get());
  }
}

void Reads::use(const Settings& primary, ReplicaSettings replica) {
  Settings s = primary;
  s.host = replica.host;
  s.port = replica.port;
  replica_ = std::make_unique<Replica>(s, std::move(replica));
  metrics::ops().replica_in_use.store(0, std::memory_order_relaxed);
}

bool Reads::on_replica() {
  return replica_ && replica_->usable();
}

Result<Rows> Reads::run(const Statement& st) {
  if (!replica_ || primary_.in_transaction() || !replica_->usable()) {
    return primary_.run(st);
  }
  auto rows = replica_->run(st);
  if (!rows && replica_failed(rows.error())) {
    replica_->fail(rows.error());
    return primary_.run(st);
  }
  if (!rows && recovery_conflict(rows.error())) {
    return primary_.run(st);
  }
  return rows;
}

// As run(): a listing whose cursor cannot be opened on the replica is read from the primary. Once
// its first chunk is read it stays where it is until its rows end.
Result<CursorRows> Reads::open_cursor(const Statement& st, int rows) {
  if (!replica_ || primary_.in_transaction() || !replica_->usable()) {
    return primary_.open_cursor(st, rows);
  }
  auto read = replica_->open_cursor(st, rows);
  if (!read && replica_failed(read.error())) {
    replica_->fail(read.error());
    return primary_.open_cursor(st, rows);
  }
  if (!read && recovery_conflict(read.error())) {
    return primary_.open_cursor(st, rows);
  }
  return read;
}

// Not reachable: batches are writes, and Reads offers none.
Result<std::vector<Rows>> Reads::run_batch(const std::vector<Statement>& st) {
  return primary_.batch(st);
}

}  // namespace platform::db
