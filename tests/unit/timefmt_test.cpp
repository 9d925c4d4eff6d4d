// Database time text as clients see it: RFC 3339.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/json/timefmt.hpp"

namespace {

using platform::kOidDate;
using platform::kOidTimestamp;
using platform::kOidTimestamptz;
using platform::rfc3339_from_db;

// Runs the body with the host's zone set to `tz`.
class HostZone {
 public:
  // TZ belongs to the whole process, so no other thread may read or change the environment or
  // local time while one of these is being set up or torn down.
  explicit HostZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) {
      // Copied into a string because the setenv call below may invalidate the pointer getenv
      // returned.
      old_ = old;
    }
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  // Puts back the earlier value, or removes TZ if there was none. Nested objects unwind in reverse
  // order, so each restores what it found.
  ~HostZone() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Keeps an unset TZ apart from one set to an empty string, which the C library treats
  // differently.
  bool had_ = false;
  std::string old_;
};

TEST(TimeText, DatesAndTimestampsAreWallClockWithZ) {
  // Trailing zeros of the fraction are dropped: .120000 becomes .12, and .000 loses its point as
  // well. A bare date gets midnight.
  struct Case {
    const char* in;
    unsigned oid;
    const char* out;
  } cases[] = {
      {"2024-05-01", kOidDate, "2024-05-01T00:00:00Z"},
      {"2024-05-01 10:15:00", kOidTimestamp, "2024-05-01T10:15:00Z"},
      {"2024-05-01 10:15:00.5", kOidTimestamp, "2024-05-01T10:15:00.5Z"},
      {"2024-05-01 10:15:00.120000", kOidTimestamp, "2024-05-01T10:15:00.12Z"},
      {"2024-05-01 10:15:00.000", kOidTimestamp, "2024-05-01T10:15:00Z"},
      {"2024-05-01 10:15:00.000001", kOidTimestamp, "2024-05-01T10:15:00.000001Z"},
      // Text the parser does not know comes back unchanged.
      {"infinity", kOidTimestamp, "infinity"},
      {"-infinity", kOidDate, "-infinity"},
      {"2024-05-01 10:15:00 BC", kOidTimestamp, "2024-05-01 10:15:00 BC"},
      {"2024-05-01 10", kOidTimestamp, "2024-05-01 10"},
      {"2024-05-01 10:15", kOidTimestamp, "2024-05-01 10:15"},
      {"2024-05-01 10:15:0", kOidTimestamp, "2024-05-01 10:15:0"},
      {"2024-05-01 10:15:00+05:3", kOidTimestamptz, "2024-05-01 10:15:00+05:3"},
      {"2024-05", kOidDate, "2024-05"},
  };
  // With an offset of +05:30, any use of the host zone would show up as a shifted time or a
  // missing Z.
  HostZone zone("Asia/Kolkata");  // must not matter for these
  for (const auto& c : cases) {
    EXPECT_EQ(rfc3339_from_db(c.in, c.oid), c.out) << c.in;
  }
}

TEST(TimeText, TimestampsWithZoneAreShownAtTheHostOffset) {
  // The text's offset is subtracted to reach UTC, then the host's is added: 10:15 at +05:30 is
  // 04:45Z. Offsets may carry seconds, so midnight less 05:53:28 is 18:06:32 the day before. New
  // York gives -04:00 in July and -05:00 in January, so the offset is that of the moment shown,
  // not of today.
  struct Case {
    const char* tz;
    const char* in;
    const char* out;
  } cases[] = {
      {"UTC", "2024-05-01 10:15:00+05:30", "2024-05-01T04:45:00Z"},
      {"UTC", "2024-01-01 02:00:00.25+05:30", "2023-12-31T20:30:00.25Z"},
      {"UTC", "2024-05-01 10:15:00-03", "2024-05-01T13:15:00Z"},
      {"UTC", "1900-01-01 00:00:00+05:53:28", "1899-12-31T18:06:32Z"},
      {"Asia/Kolkata", "2024-05-01 10:15:00+05:30", "2024-05-01T10:15:00+05:30"},
      {"Asia/Kolkata", "2024-05-01 00:00:00+00", "2024-05-01T05:30:00+05:30"},
      {"America/New_York", "2024-07-01 12:00:00+00", "2024-07-01T08:00:00-04:00"},
      {"America/New_York", "2024-01-01 12:00:00+00", "2024-01-01T07:00:00-05:00"},
  };
  for (const auto& c : cases) {
    // Lives for one row, so each zone is undone before the next is set.
    HostZone zone(c.tz);
    EXPECT_EQ(rfc3339_from_db(c.in, kOidTimestamptz), c.out) << c.tz << " " << c.in;
  }
}

TEST(TimeText, NowIsWrittenWithMicrosecondsAtTheHostOffset) {
  using namespace std::chrono;
  // Midnight UTC, so the expected texts can be worked out by adding to it.
  sys_days day = year{2024} / May / 1;
  HostZone utc("UTC");
  EXPECT_EQ(platform::rfc3339_local(day + hours(10) + microseconds(500000)), "2024-05-01T10:00:00.5Z");
  // 1999 ns is cut to 1 microsecond, not rounded up to 2.
  EXPECT_EQ(platform::rfc3339_local(day + nanoseconds(1999)), "2024-05-01T00:00:00.000001Z");
  EXPECT_EQ(platform::rfc3339_local(day - microseconds(1)), "2024-04-30T23:59:59.999999Z");
  EXPECT_EQ(platform::local_datetime(day + hours(10) + minutes(5)), "2024-05-01 10:05:00");
  EXPECT_EQ(platform::log_stamp(day + hours(10) + minutes(5) + seconds(9)), "2024/05/01 10:05:09");
  // Set while utc is still alive; it is destroyed first and restores UTC, after which utc restores
  // the original zone.
  HostZone kolkata("Asia/Kolkata");
  EXPECT_EQ(platform::rfc3339_local(day), "2024-05-01T05:30:00+05:30");
}

TEST(TimeText, ClientTimesMustBeRfc3339) {
  // Seconds and an offset are required, either a capital Z or hours and minutes with a colon.
  // Field ranges are checked too: month 13 and hour 24 are refused.
  for (const char* good :
       {"2024-05-01T10:15:00Z", "2024-05-01T10:15:00.5+05:30", "2024-12-31T23:59:59-11:00"}) {
    EXPECT_TRUE(platform::is_rfc3339(good)) << good;
  }
  for (const char* bad :
       {"", "2024-05-01", "2024-05-01 10:15:00Z", "2024-05-01T10:15Z", "2024-13-01T10:15:00Z",
        "2024-05-01T24:00:00Z", "2024-05-01T10:15:00", "2024-05-01T10:15:00+0530", "2024-05-01t10:15:00z"}) {
    EXPECT_FALSE(platform::is_rfc3339(bad)) << bad;
  }
}

}  // namespace
