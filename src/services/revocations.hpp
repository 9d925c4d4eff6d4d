#pragma once
// Token revocations shared by a fleet (AUTH=on). Each revocation (sign-out, password change,
// account turned "InActive") is written to the table `token_revocations` (created at start-up
// when missing), one row per subject holding the time up to which its tokens are void. A thread
// of this instance reads the rows changed since its last read every AUTH_REVOCATION_REFRESH
// seconds into Access's memory, so the per-request check reads memory only: another instance may
// accept a revoked token for up to that long.
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/db/db.hpp"
#include "platform/db/periodic.hpp"
#include "services/access.hpp"

namespace app {

class Revocations {
 public:
  // `refresh`: how often the table is read (AUTH_REVOCATION_REFRESH, seconds, default 2).
  Revocations(platform::db::Db& db, Access& access, std::chrono::milliseconds refresh);
  Revocations(const Revocations&) = delete;
  Revocations& operator=(const Revocations&) = delete;

  static std::chrono::milliseconds refresh_from_env();

  // Creates the table when it is missing and reads the live rows (start-up, on the calling
  // thread); from then on Access's revocations are written to the table too.
  platform::Status prepare();

  // Writes one revocation (a later time wins over an earlier one).
  platform::Status record(bool customer, int64_t subject, int64_t until_ms);

  // Reads the rows changed since the last successful read (all live rows the first time) into
  // Access; now and then removes rows older than a token's life.
  platform::Status refresh();

  // Refreshes from a thread of its own, until destruction.
  void start();

 private:
  platform::db::Db& db_;
  Access& access_;
  std::chrono::milliseconds every_;
  std::optional<std::chrono::steady_clock::time_point> last_read_;
  int reads_ = 0;
  platform::db::Periodic refresher_;  // last: stopped before the members its reads use
};

}  // namespace app
