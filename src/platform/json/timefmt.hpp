#pragma once
// Time values as clients see them: RFC 3339 text.
#include <chrono>
#include <string>
#include <string_view>

namespace platform {

// PostgreSQL type oids the row mapper converts by.
inline constexpr unsigned kOidBool = 16;
inline constexpr unsigned kOidFloat4 = 700;
inline constexpr unsigned kOidFloat8 = 701;
inline constexpr unsigned kOidDate = 1082;
inline constexpr unsigned kOidTimestamp = 1114;
inline constexpr unsigned kOidTimestamptz = 1184;

// The zero time as clients see it: a time that was never set.
inline constexpr const char* kZeroTime = "0001-01-01T00:00:00Z";

// Database text of a date, timestamp or timestamptz as RFC 3339: a date is midnight "Z", a
// timestamp is its wall clock with "Z", a timestamptz is shown at the host's local offset.
// Fractional seconds appear only when not zero. Unparseable text comes back unchanged.
std::string rfc3339_from_db(std::string_view text, unsigned oid);

// A point in time as RFC 3339 at the host's local offset ("Z" when the offset is zero),
// with microsecond precision like the database stores.
std::string rfc3339_local(std::chrono::system_clock::time_point t);

// True for an RFC 3339 date and time as clients send them ("2024-05-01T10:15:00Z",
// "2024-05-01T10:15:00.5+05:30"): an upper-case "T", seconds, and "Z" or a numeric offset.
bool is_rfc3339(std::string_view text);

// "YYYY-MM-DD HH:MM:SS" in host local time: the form the service writes into timestamp columns.
std::string local_datetime(std::chrono::system_clock::time_point t);

// "YYYY/MM/DD HH:MM:SS" in host local time: the prefix of log lines.
std::string log_stamp(std::chrono::system_clock::time_point t);

}  // namespace platform
