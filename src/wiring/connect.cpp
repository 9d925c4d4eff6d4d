#include "wiring/connect.hpp"

#include "platform/json/text.hpp"
#include "platform/ops/config.hpp"
#include "platform/ops/log.hpp"

namespace app {

std::unique_ptr<platform::db::Db> DB;

namespace {
// Connections are opened on demand, one per handler thread, so the pool holds at most
// PoolSize() open (and idle) connections, each replaced after its lifetime.
void setupDB(platform::db::Settings& s) {
  s.max_lifetime = std::chrono::seconds(300);
}

// DB_PREPARED=off (or false, no, 0): statements go unnamed, for a pooler in transaction mode.
bool preparedStatements() {
  std::string v = platform::ascii_lower(platform::config::env_or("DB_PREPARED", "on"));
  return !(v == "off" || v == "false" || v == "no" || v == "0");
}

// DB_READ_HOST (with DB_READ_PORT, DB_READ_MAX_LAG): listings, history and analytics read from a
// streaming replica while it is reachable and keeps up. A replica that is down at start-up only
// sends those reads to the primary until it is back.
void setupReplica(platform::db::Db& db, const std::string& port) {
  std::string host = platform::config::env_or("DB_READ_HOST", "");
  if (host.empty()) {
    return;
  }
  platform::db::ReplicaSettings r;
  r.host = host;
  r.port = platform::config::env_or("DB_READ_PORT", port);
  r.max_lag = std::chrono::seconds(platform::config::env_int("DB_READ_MAX_LAG", 30));
  db.read_from(r);
  platform::log::console("Listings, history and analytics read from the replica at " + r.host + ":" + r.port +
                         " while it is within " + std::to_string(r.max_lag.count()) + " s of the primary");
}
}  // namespace

std::string mustEnv(const char* name) {
  std::string v = platform::config::env_or(name, "");
  if (v.empty()) {
    platform::log::fatal(std::string("Missing required env variable: ") + name);
  }
  return v;
}

int PoolSize() {
  // A few busy backends per core do the most work; far more only queue inside the database.
  constexpr int kDefault = 8;
  constexpr int kMaxOpen = 1000;
  auto n = platform::config::env_int("DB_POOL_SIZE", kDefault);
  return static_cast<int>(std::min<int64_t>(n, kMaxOpen));
}

void Connect() {
  platform::db::Settings s;
  s.host = mustEnv("DB_HOST");
  s.user = mustEnv("DB_USER");
  s.password = mustEnv("DB_PASSWORD");
  s.name = mustEnv("DB_NAME");
  s.port = platform::config::env_or("DB_PORT", "5433");
  s.sslmode = platform::config::env_or("DB_SSLMODE", "disable");
  s.connect_timeout = std::chrono::seconds(platform::config::env_int("DB_CONNECT_TIMEOUT", 5));
  s.statement_timeout = std::chrono::seconds(platform::config::env_int("DB_STATEMENT_TIMEOUT", 60));
  s.prepared = preparedStatements();
  setupDB(s);
  std::string port = s.port;
  auto db = std::make_unique<platform::db::Db>(std::move(s));
  if (platform::Status up = db->ping(); !up) {
    platform::log::fatal("❌ Could not connect to database:" + up.error().message);
  }
  setupReplica(*db, port);
  DB = std::move(db);
  platform::log::console("✅ Database connected");
}

}  // namespace app
