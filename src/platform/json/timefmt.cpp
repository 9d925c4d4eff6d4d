/*
 * Rewrites database date and time text, and readings of the system clock, as RFC 3339 text, and
 * checks the form of such text sent by clients. Database text is split by parse into a Parsed,
 * moved to the host's zone when it is a timestamptz with an offset, and put together again by
 * format. Clock readings fill a Parsed from local time and leave through the same format, so both
 * paths write fractions and offsets alike. The two remaining functions print plain local time
 * without a zone.
 */
#include "platform/json/timefmt.hpp"

#include <cstdio>
#include <ctime>
#include <regex>

namespace platform {
namespace {

// Reads exactly n decimal digits; a sign, a space or text that is too short fails. out is written
// only on success, so a failed read leaves the caller's value as it was.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) {
    return false;
  }
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') {
      return false;
    }
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// Fraction digits without trailing zeros; empty when the fraction is zero.
std::string trim_fraction(std::string_view f) {
  while (!f.empty() && f.back() == '0') {
    f.remove_suffix(1);
  }
  return std::string(f);
}

// Takes seconds east of UTC: 19800 gives "+05:30" (19800 / 3600 = 5, 330 % 60 = 30). Leftover
// seconds are dropped, since the RFC 3339 offset has only hours and minutes.
std::string offset_text(long seconds) {
  if (seconds == 0) {
    return "Z";
  }
  char sign = seconds < 0 ? '-' : '+';
  long a = seconds < 0 ? -seconds : seconds;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, (a / 3600) % 100, (a / 60) % 60);
  return buf;
}

struct Parsed {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::string fraction;
  bool has_offset = false;
  long offset = 0;
};

bool parse(std::string_view t, bool with_time, Parsed& p) {
  if (!digits(t, 0, 4, p.y) || t.size() < 10 || t[4] != '-' || !digits(t, 5, 2, p.mo) || t[7] != '-' ||
      !digits(t, 8, 2, p.d)) {
    return false;
  }
  size_t i = 10;
  if (!with_time) {
    return i == t.size();
  }
  if (i >= t.size() || (t[i] != ' ' && t[i] != 'T') || !digits(t, i + 1, 2, p.h) || t[i + 3] != ':' ||
      !digits(t, i + 4, 2, p.mi) || t[i + 6] != ':' || !digits(t, i + 7, 2, p.s)) {
    return false;
  }
  // Steps over the separator and "HH:MM:SS", nine characters, to where a fraction or an offset may
  // start.
  i += 9;
  if (i < t.size() && t[i] == '.') {
    size_t j = i + 1;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') {
      ++j;
    }
    p.fraction = trim_fraction(t.substr(i + 1, j - i - 1));
    i = j;
  }
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    int sign = t[i] == '-' ? -1 : 1;
    int oh = 0, om = 0, os = 0;
    if (!digits(t, i + 1, 2, oh)) {
      return false;
    }
    i += 3;
    if (i < t.size() && t[i] == ':') {
      if (!digits(t, i + 1, 2, om)) {
        return false;
      }
      i += 3;
      if (i < t.size() && t[i] == ':') {
        if (!digits(t, i + 1, 2, os)) {
          return false;
        }
        i += 3;
      }
    }
    p.has_offset = true;
    // The sign covers minutes and seconds too: "-03:30" is -(10800 + 1800) = -12600.
    p.offset = sign * (oh * 3600L + om * 60L + os);
  }
  // Anything left over makes the parse fail, and rfc3339_from_db then hands back the original
  // text.
  return i == t.size();
}

std::string format(const Parsed& p, const std::string& zone) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.y, p.mo, p.d, p.h, p.mi, p.s);
  std::string out = buf;
  if (!p.fraction.empty()) {
    out += '.';
    out += p.fraction;
  }
  out += zone;
  return out;
}

}  // namespace

std::string rfc3339_from_db(std::string_view text, unsigned oid) {
  Parsed p;
  if (oid == kOidDate) {
    if (!parse(text, false, p)) {
      return std::string(text);
    }
    return format(p, "Z");
  }
  if (!parse(text, true, p)) {
    return std::string(text);
  }
  if (oid != kOidTimestamptz || !p.has_offset) {
    return format(p, "Z");
  }
  // Move the instant to the host's zone.
  std::tm tm{};
  tm.tm_year = p.y - 1900;
  tm.tm_mon = p.mo - 1;
  tm.tm_mday = p.d;
  tm.tm_hour = p.h;
  tm.tm_min = p.mi;
  tm.tm_sec = p.s;
  // timegm reads the fields as UTC, so taking the offset away gives the true instant: 10:15 at
  // +05:30 becomes 04:45 UTC.
  time_t utc = timegm(&tm) - p.offset;
  std::tm local{};
  localtime_r(&utc, &local);
  // Copied to keep the fraction, which a move by whole seconds does not change.
  Parsed q = p;
  q.y = local.tm_year + 1900;
  q.mo = local.tm_mon + 1;
  q.d = local.tm_mday;
  q.h = local.tm_hour;
  q.mi = local.tm_min;
  q.s = local.tm_sec;
  return format(q, offset_text(local.tm_gmtoff));
}

bool is_rfc3339(std::string_view text) {
  // Static, so the pattern is compiled once, on the first call.
  static const std::regex form(
      R"((\d{4})-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])T([01]\d|2[0-3]):[0-5]\d:[0-5]\d(\.\d+)?(Z|[+-]([01]\d|2[0-3]):[0-5]\d))");
  return std::regex_match(text.begin(), text.end(), form);
}

std::string rfc3339_local(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  auto us = duration_cast<microseconds>(t.time_since_epoch()).count();
  time_t secs = static_cast<time_t>(us / 1000000);
  long frac = static_cast<long>(us % 1000000);
  // Division rounds toward zero, so a time before 1970 leaves a negative remainder: -1 microsecond
  // becomes second -1 with fraction 999999.
  if (frac < 0) {
    frac += 1000000;
    --secs;
  }
  std::tm local{};
  localtime_r(&secs, &local);
  Parsed p;
  p.y = local.tm_year + 1900;
  p.mo = local.tm_mon + 1;
  p.d = local.tm_mday;
  p.h = local.tm_hour;
  p.mi = local.tm_min;
  p.s = local.tm_sec;
  char f[8];
  // The leading zeros carry the value: 5000 microseconds is "005000", trimmed to "005".
  std::snprintf(f, sizeof f, "%06ld", frac);
  p.fraction = trim_fraction(f);
  return format(p, offset_text(local.tm_gmtoff));
}

std::string local_datetime(std::chrono::system_clock::time_point t) {
  time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

std::string log_stamp(std::chrono::system_clock::time_point t) {
  time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secs, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
  return buf;
}

}  // namespace platform
