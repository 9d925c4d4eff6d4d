// The readiness check: one round trip on a connection of its own, every wait bounded by a
// deadline, so that a database that is down, unreachable or paused cannot hold the caller.
#include <poll.h>

#include <cerrno>
#include <memory>

#include "platform/db/db.hpp"
#include "platform/db/internal.hpp"

namespace platform::db {
namespace {

std::string last_error(PGconn* c, std::string_view fallback) {
  std::string text = c != nullptr ? PQerrorMessage(c) : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.empty() ? std::string(fallback) : text;
}

// Waits until the socket is ready for `events` or the deadline passes.
bool wait_for(PGconn* c, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      return false;
    }
    pollfd p{PQsocket(c), events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) {
      return true;
    }
    if (n < 0 && errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

Status Db::check(std::chrono::milliseconds deadline) const {
  auto until = Clock::now() + deadline;
  std::string timeout = "no answer from the database within " + std::to_string(deadline.count()) + " ms";
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectStart(connection_string(settings_).c_str()),
                                                    &PQfinish);
  PGconn* c = conn.get();
  if (c == nullptr || PQstatus(c) == CONNECTION_BAD) {
    return make_error(last_error(c, "cannot connect to the database"));
  }
  for (PostgresPollingStatusType st = PGRES_POLLING_WRITING; st != PGRES_POLLING_OK;) {
    if (st == PGRES_POLLING_FAILED) {
      return make_error(last_error(c, "cannot connect to the database"));
    }
    if (!wait_for(c, st == PGRES_POLLING_READING ? POLLIN : POLLOUT, until)) {
      return make_error(timeout);
    }
    st = PQconnectPoll(c);
  }
  if (PQsetnonblocking(c, 1) != 0 || PQsendQuery(c, "SELECT 1") != 1) {
    return make_error(last_error(c, "cannot send to the database"));
  }
  for (int pending = PQflush(c); pending != 0; pending = PQflush(c)) {
    if (pending < 0 || !wait_for(c, POLLOUT, until)) {
      return make_error(pending < 0 ? last_error(c, "cannot send to the database") : timeout);
    }
  }
  bool ok = false;
  for (;;) {
    while (PQisBusy(c) == 1) {
      if (!wait_for(c, POLLIN, until)) {
        return make_error(timeout);
      }
      if (PQconsumeInput(c) != 1) {
        return make_error(last_error(c, "database connection lost"));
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
    return make_error(last_error(c, "the database did not answer the check"));
  }
  return {};
}

}  // namespace platform::db
