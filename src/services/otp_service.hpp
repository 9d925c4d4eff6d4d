#pragma once
// One-time sign-in codes for customers (AUTH=on): a six-digit code sent by SMS through the
// provider of the app configuration, then checked once by Verify.
//
// Codes live in the table `customer_codes` (created at start-up when missing), so every
// instance of a fleet sees the same codes and limits. One row per number and configuration:
// a new code replaces the old one. Only a keyed BLAKE2b hash of the code is stored (the key is
// OTP_SECRET), never the code; it is never logged.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/db/db.hpp"
#include "repositories/customer_repository.hpp"
#include "repositories/utils_repository.hpp"

namespace app {

struct OtpSettings {
  // The hashing key's source (OTP_SECRET). Empty: a random key of this process, so codes do not
  // verify on another instance or after a restart.
  std::string secret;
  std::chrono::seconds ttl{300};             // a code expires this long after it is sent (OTP_TTL)
  int tries = 5;                             // wrong codes allowed before it is void (OTP_TRIES)
  std::chrono::seconds resend_interval{60};  // between two codes for one number (OTP_RESEND_INTERVAL)
  int hourly = 5;                            // codes for one number per hour (OTP_HOURLY_LIMIT)
  std::chrono::seconds sms_timeout{10};      // one SMS send (OTP_SMS_TIMEOUT)
};
OtpSettings otp_settings_from_env();

// What became of a request for a code.
struct CodeOutcome {
  enum Kind { sent, unknown_number, too_soon, no_provider, not_sent, failed };
  Kind kind = failed;
  int64_t retry_after = 0;  // too_soon: seconds until another code may be asked for
  std::string error;        // not_sent, failed: why (no key, no code in it)
};

class OtpService {
 public:
  OtpService(platform::db::Db& db, UtilsRepository& utils, CustomerRepository& customers, OtpSettings s);

  // Creates the table when it is missing (start-up, on the calling thread).
  platform::Status prepare();

  // Issues a new code for a customer's number and sends it: unknown_number when no customer signs
  // in with it; too_soon within the resend interval or past the hourly count; no_provider when
  // the app configuration names no SMS provider; not_sent when the provider failed (the code
  // still counts against the limits).
  CodeOutcome RequestCode(const std::string& contactno, int64_t configid);

  // Succeeds when `code` is the live code for the number and configuration, and consumes it. A
  // wrong code counts a try (the code is void after the last); an error of kind not_found means
  // no live code (none sent, expired, used or out of tries), of kind conflict a wrong code, and
  // of kind failed a database failure.
  platform::Status Verify(const std::string& contactno, int64_t configid, const std::string& code);

  const OtpSettings& settings() const { return settings_; }

 private:
  std::string hash(const std::string& contactno, int64_t configid, const std::string& code) const;

  platform::db::Db& db;
  UtilsRepository& utils;
  CustomerRepository& customers;
  OtpSettings settings_;
  unsigned char key_[32];
};

}  // namespace app
