#pragma once
// What the statement text, connection and record-write parts of the database layer share.
// Not for use outside src/platform/db_*.cpp.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/db/db.hpp"

namespace platform::db {

using Clock = std::chrono::steady_clock;

// True for a column whose values the log masks: "password" and "pin" (any letter case, with or
// without a table prefix).
bool secret_column(std::string_view name);

// One statement log line: where it was written, the error (or that it was slow), its timing,
// rows and text with values filled in.
void log_statement(const Statement& st, Clock::duration elapsed, int64_t rows, const std::string* error);

// A new session opened within `within` (no bound when zero), or why there is none; `silent` when
// the database said nothing in that time (paused, unreachable) rather than refusing at once.
struct Opened {
  PGconn* conn = nullptr;
  std::string error;
  bool silent = false;
};
Opened connect_within(const Settings& s, Clock::duration within);

// Whether a database answers. A statement or a new connection that waited out its bound marks it
// down; from then on its statements fail at once, and a thread of its own tries to connect every
// half second until the database answers (or refuses at once, which costs no wait either).
class Reachability {
 public:
  Reachability(Settings s, std::string name);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  // Why the database is taken for down, or none while it is not.
  std::optional<std::string> down() const;
  // The database stayed silent for `why`: down until the background reconnect gets an answer.
  void lost(const std::string& why);

 private:
  void retry();

  const Settings settings_;
  const std::string name_;
  std::atomic<bool> down_{false};
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::string why_;
  bool stopping_ = false;
  std::thread retrying_;
};

class Connection;

using Connections = std::unordered_map<const void*, std::unique_ptr<Connection>>;

struct Lane::Impl {
  Connections connections;
};

// The lane's connection for `owner` (a handle, or its replica), made on first use and opened by
// its first statement; `reach` is its database's state.
Connection& lane_connection(Lane& lane, const void* owner, const Settings& s, Reachability& reach);

// The calling thread's own connection for `owner`, for code outside a request.
Connection& own_connection(const void* owner, const Settings& s, Reachability& reach);

// Why every statement of the calling code fails at once (its request's refusal, else its
// thread's), or none.
const std::optional<std::string>* refusal();

// Where the calling code's statements for `owner` run: the connection of the lane its request
// holds, or outside a request its thread's own (`held`); or, for a request holding no lane,
// through its thread's pool (`pool`).
struct Place {
  Connection* held = nullptr;
  Pool* pool = nullptr;
};
Place place_of(const void* owner, const Settings& s, Reachability& reach);

// Statements run outside a transaction where `place_of` says: on the held connection, or
// through the pool, batched with the thread's other requests' statements.
Result<std::vector<Rows>> run_free(const void* owner, const Settings& s, Reachability& reach,
                                   const std::vector<Statement>& sts);

// A connection for `owner` the calling code has to itself until release(): its request's held
// lane's, its thread's own, or one of a lane taken from its pool now (waiting for one within the
// pool's bound), which release() gives back.
struct Held {
  Connection* conn = nullptr;
  Pool* pool = nullptr;  // set when the lane was taken here
  Lane* lane = nullptr;
};
Result<Held> hold(const void* owner, const Settings& s, Reachability& reach);
void release(Held& h);

// Forgets the calling thread's own connection for `owner`, closing it.
void drop_thread_connection(const void* owner);
Status open(Connection& c);
Result<Rows> run_on(Connection& c, const Statement& st);
Result<std::vector<Rows>> run_batch_on(Connection& c, const std::vector<Statement>& sts);
// Several requests' statements in one round trip, each group after a sync point of its own: one
// result per group. `early` is given each group's rows as soon as they are in (its result is then
// left moved from); failures come with the rest.
using GroupReady = std::function<void(size_t group, Result<std::vector<Rows>>& result)>;
std::vector<Result<std::vector<Rows>>> run_groups_on(Connection& c,
                                                     const std::vector<const std::vector<Statement>*>& groups,
                                                     const GroupReady& early = {});
bool in_transaction(const Connection& c);
// A listing's first chunk of rows through a cursor on `c`, and the cursor when there are more.
// A cursor with a transaction of its own gives `held` back when it ends.
Result<CursorRows> open_cursor_on(Connection& c, const Statement& st, int rows, Held held = {});

}  // namespace platform::db
