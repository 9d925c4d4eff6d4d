#pragma once
// What the statement text, connection and record-write parts of the database layer share.
// Not for use outside src/platform/db_*.cpp.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/db.hpp"

namespace platform::db {

using Clock = std::chrono::steady_clock;

// True for a column whose values the log masks: "password" and "pin" (any letter case, with or
// without a table prefix).
bool secret_column(std::string_view name);

// One statement log line: where it was written, the error (or that it was slow), its timing,
// rows and text with values filled in.
void log_statement(const Statement& st, Clock::duration elapsed, int64_t rows, const std::string* error);

class Connection;

// The calling thread's connection for `owner` (a handle, or its replica), made on first use and
// opened by the first statement.
Connection& thread_connection(const void* owner, const Settings& s);
// Forgets the calling thread's connection for `owner`, closing it.
void drop_thread_connection(const void* owner);
// Opens the connection when it is not open (or no longer usable); the driver's text otherwise.
Status open(Connection& c);
Result<Rows> run_on(Connection& c, const Statement& st);
bool in_transaction(const Connection& c);

}  // namespace platform::db
