// Waiting for a database with a bound: opening a session, the readiness check's round trip, and
// the reconnect in the background while a database is known not to answer.
#include <poll.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "platform/db/db.hpp"
#include "platform/db/internal.hpp"
#include "platform/ops/log.hpp"
#include "platform/suspend.hpp"

namespace platform::db {
namespace {

// How often the background reconnect tries while a database stays silent.
constexpr auto kRetryEvery = std::chrono::milliseconds(500);

std::string last_error(PGconn* c, std::string_view fallback) {
  std::string text = c != nullptr ? PQerrorMessage(c) : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.empty() ? std::string(fallback) : text;
}

// Waits until the socket is ready for `events` or the deadline passes (never, for the largest
// time point); in a request's coroutine the thread serves others meanwhile.
bool wait_for(PGconn* c, short events, Clock::time_point deadline) {
  return wait_fd(PQsocket(c), (events & POLLIN) != 0, (events & POLLOUT) != 0, deadline);
}

Clock::time_point deadline_after(Clock::duration within) {
  return within.count() > 0 ? Clock::now() + within : Clock::time_point::max();
}

// Opens a session by `deadline`; `timeout` is the text for a database that stays silent.
Opened connect_by(const Settings& s, Clock::time_point deadline, const std::string& timeout) {
  Opened out;
  PGconn* c = PQconnectStart(connection_string(s).c_str());
  if (c == nullptr || PQstatus(c) == CONNECTION_BAD) {
    out.error = last_error(c, "cannot connect to the database");
    PQfinish(c);
    return out;
  }
  for (PostgresPollingStatusType st = PGRES_POLLING_WRITING; st != PGRES_POLLING_OK;) {
    if (st == PGRES_POLLING_FAILED) {
      out.error = last_error(c, "cannot connect to the database");
      PQfinish(c);
      return out;
    }
    if (!wait_for(c, st == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
      out.error = timeout;
      out.silent = true;
      PQfinish(c);
      return out;
    }
    st = PQconnectPoll(c);
  }
  out.conn = c;
  return out;
}

// One "SELECT 1" on a session of its own, every wait bounded by `within`; `silent` as for
// connect_within, with `timeout` as its text.
Opened round_trip(const Settings& s, Clock::duration within, const std::string& timeout) {
  auto until = deadline_after(within);
  Opened opened = connect_by(s, until, timeout);
  if (opened.conn == nullptr) {
    return opened;
  }
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(opened.conn, &PQfinish);
  Opened out;
  PGconn* c = conn.get();
  if (PQsetnonblocking(c, 1) != 0 || PQsendQuery(c, "SELECT 1") != 1) {
    out.error = last_error(c, "cannot send to the database");
    return out;
  }
  for (int pending = PQflush(c); pending != 0; pending = PQflush(c)) {
    if (pending < 0) {
      out.error = last_error(c, "cannot send to the database");
      return out;
    }
    if (!wait_for(c, POLLOUT, until)) {
      out.error = timeout;
      out.silent = true;
      return out;
    }
  }
  bool ok = false;
  for (;;) {
    while (PQisBusy(c) == 1) {
      if (!wait_for(c, POLLIN, until)) {
        out.error = timeout;
        out.silent = true;
        return out;
      }
      if (PQconsumeInput(c) != 1) {
        out.error = last_error(c, "database connection lost");
        return out;
      }
    }
    PGresult* r = PQgetResult(c);
    if (r == nullptr) {
      break;
    }
    ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
  }
  if (!ok) {
    out.error = last_error(c, "the database did not answer the check");
  }
  return out;
}

}  // namespace

Opened connect_within(const Settings& s, Clock::duration within) {
  // libpq's own words for it, as its blocking connect gives them.
  return connect_by(s, deadline_after(within), "timeout expired");
}

Status Db::check(std::chrono::milliseconds deadline) const {
  Opened r = round_trip(settings_, deadline,
                        "no answer from the database within " + std::to_string(deadline.count()) + " ms");
  if (!r.error.empty()) {
    return make_error(r.error);
  }
  return {};
}

// ---- the background reconnect ----

Reachability::Reachability(Settings s, std::string name) : settings_(std::move(s)), name_(std::move(name)) {}

Reachability::~Reachability() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (retrying_.joinable()) {
    retrying_.join();
  }
}

std::optional<std::string> Reachability::down() const {
  if (!down_.load(std::memory_order_acquire)) {
    return std::nullopt;
  }
  std::lock_guard lock(mu_);
  if (!down_.load(std::memory_order_relaxed)) {
    return std::nullopt;
  }
  return why_;
}

void Reachability::lost(const std::string& why) {
  {
    std::lock_guard lock(mu_);
    if (down_.load(std::memory_order_relaxed) || stopping_) {
      return;
    }
    why_ = why;
    down_.store(true, std::memory_order_release);
    // The last reconnect's thread, if any, has ended or is about to: it marks the database up
    // as its last step.
    if (retrying_.joinable()) {
      retrying_.join();
    }
    retrying_ = std::thread([this] { retry(); });
  }
  log::console("database " + name_ + " not answering, statements fail at once until it does: " + why);
}

void Reachability::retry() {
  for (;;) {
    auto started = Clock::now();
    Opened r = round_trip(settings_, settings_.connect_timeout, "timeout expired");
    std::unique_lock lock(mu_);
    if (!r.silent || stopping_) {
      // An answer, even a refusal, costs a request no wait: requests connect again themselves.
      down_.store(false, std::memory_order_release);
      bool stopped = stopping_;
      lock.unlock();
      if (!stopped) {
        log::console("database " + name_ + (r.error.empty() ? " answering again" : " refusing connections"));
      }
      return;
    }
    wake_.wait_until(lock, started + kRetryEvery, [this] { return stopping_; });
    if (stopping_) {
      return;
    }
  }
}

}  // namespace platform::db
