#pragma once
// What the statement text, connection and record-write parts of the database layer share.
// Not for use outside src/platform/db_*.cpp.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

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

// The calling thread's connection for `owner` (a handle, or its replica), made on first use and
// opened by the first statement; `reach` is its database's state.
Connection& thread_connection(const void* owner, const Settings& s, Reachability& reach);
// Forgets the calling thread's connection for `owner`, closing it.
void drop_thread_connection(const void* owner);
// Opens the connection when it is not open (or no longer usable); the driver's text otherwise.
Status open(Connection& c);
Result<Rows> run_on(Connection& c, const Statement& st);
bool in_transaction(const Connection& c);
// A listing's first chunk of rows through a cursor on `c`, and the cursor when there are more.
Result<CursorRows> open_cursor_on(Connection& c, const Statement& st, int rows);

}  // namespace platform::db
