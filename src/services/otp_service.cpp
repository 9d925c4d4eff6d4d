/*
 * Issues six-digit sign-in codes by SMS and checks them, keeping one row per contact number and
 * configuration in customer_codes. RequestCode stores a keyed hash through a single upsert that
 * also enforces the sending limits, then sends the clear code. Verify hashes the given code the
 * same way and, with the row locked, either uses up the stored hash or counts a miss. The key is
 * set once in the constructor, and prepare must have created the table before either call.
 */
#include "services/otp_service.hpp"

#include <sodium.h>

#include <cstdio>

#include "lib/sms_client.hpp"
#include "platform/ops/config.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Status;

// The primary key is what the ON CONFLICT clause of kIssue relies on. An existing table is left as
// it is, so a column added here does not reach databases that already have the table.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS customer_codes ("
    "contactno text NOT NULL, configid bigint NOT NULL, "
    "codehash text, "  // keyed hash of the live code; NULL once used or out of tries
    "expires timestamptz NOT NULL, tries integer NOT NULL DEFAULT 0, "
    "sent timestamptz NOT NULL, "       // when the last code was issued
    "hourstart timestamptz NOT NULL, "  // the hour the sends are counted in
    "hoursends integer NOT NULL, "
    "PRIMARY KEY (contactno, configid))";

// A new code replacing the old one, unless the last one was issued within the resend interval
// or the hour's count is used up; no row returned then.
constexpr const char* kIssue =
    "INSERT INTO customer_codes AS c (contactno, configid, codehash, expires, tries, sent, hourstart, "
    "hoursends) "
    "VALUES (?, ?, ?, now() + make_interval(secs => ?), 0, now(), now(), 1) "
    "ON CONFLICT (contactno, configid) DO UPDATE SET codehash = EXCLUDED.codehash, expires = "
    "EXCLUDED.expires, "
    "tries = 0, sent = now(), "
    "hourstart = CASE WHEN c.hourstart <= now() - interval '1 hour' THEN now() ELSE c.hourstart END, "
    "hoursends = CASE WHEN c.hourstart <= now() - interval '1 hour' THEN 1 ELSE c.hoursends + 1 END "
    "WHERE c.sent <= now() - make_interval(secs => ?) "
    "AND (c.hourstart <= now() - interval '1 hour' OR c.hoursends < ?) RETURNING 1";
// Seconds until the refused number may ask again.
constexpr const char* kWait =
    "SELECT ceil(GREATEST(extract(epoch FROM sent + make_interval(secs => ?) - now()), "
    "CASE WHEN hoursends >= ? THEN extract(epoch FROM hourstart + interval '1 hour' - now()) ELSE 0 END, 1))"
    "::bigint FROM customer_codes WHERE contactno = ? AND configid = ?";
// FOR UPDATE holds the row until the transaction ends, so simultaneous guesses for one number are
// checked and counted one after another. Used, expired and exhausted codes return no row.
constexpr const char* kLive =
    "SELECT codehash FROM customer_codes WHERE contactno = ? AND configid = ? AND codehash IS NOT NULL "
    "AND expires > now() AND tries < ? FOR UPDATE";
// Clears the hash but keeps the row, because sent and hoursends must go on limiting new requests
// after a successful sign-in.
constexpr const char* kConsume =
    "UPDATE customer_codes SET codehash = NULL WHERE contactno = ? AND configid = ?";
// A wrong code: one try more, and the code void after the last.
constexpr const char* kMissed =
    "UPDATE customer_codes SET tries = tries + 1, codehash = CASE WHEN tries + 1 >= ? THEN NULL ELSE "
    "codehash END "
    "WHERE contactno = ? AND configid = ?";

// Rounds up to whole minutes, at least one: 300 seconds give (300 + 59) / 60 = 5, and 61 seconds
// give 2.
std::string code_text(const std::chrono::seconds ttl, const std::string& code) {
  auto minutes = std::max<int64_t>(1, (ttl.count() + 59) / 60);
  return "Your sign-in code is " + code + ". It expires in " + std::to_string(minutes) +
         (minutes == 1 ? " minute." : " minutes.");
}

}  // namespace

// Each numeric setting passes its own default as the fallback, so the defaults are kept in
// OtpSettings alone.
OtpSettings otp_settings_from_env() {
  using platform::config::env_int;
  OtpSettings s;
  s.secret = platform::config::env_or("OTP_SECRET", "");
  s.ttl = std::chrono::seconds(env_int("OTP_TTL", s.ttl.count()));
  s.tries = static_cast<int>(env_int("OTP_TRIES", s.tries));
  s.resend_interval = std::chrono::seconds(env_int("OTP_RESEND_INTERVAL", s.resend_interval.count()));
  s.hourly = static_cast<int>(env_int("OTP_HOURLY_LIMIT", s.hourly));
  s.sms_timeout = std::chrono::seconds(env_int("OTP_SMS_TIMEOUT", s.sms_timeout.count()));
  return s;
}

OtpService::OtpService(platform::db::Db& db, UtilsRepository& utils, CustomerRepository& customers,
                       OtpSettings s)
    : db(db), utils(utils), customers(customers), settings_(std::move(s)) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure. It must come before the random key is drawn.
  if (sodium_init() < 0) {
    platform::log::fatal("libsodium could not be initialised");
  }
  if (settings_.secret.empty()) {
    randombytes_buf(key_, sizeof key_);
  } else {
    // Hashing brings a secret of any length to the key's size, and instances given the same secret
    // derive the same key, so one can verify a code another issued.
    crypto_generichash(key_, sizeof key_, reinterpret_cast<const unsigned char*>(settings_.secret.data()),
                       settings_.secret.size(), nullptr, 0);
  }
}

Status OtpService::prepare() {
  if (settings_.secret.empty()) {
    platform::log::line(
        "OTP_SECRET is not set: one-time codes verify only on this instance until it restarts");
  }
  return Status::of(db.exec(kCreateTable));
}

// RequestCode and Verify must build the same input, or no code would match. The newlines keep the
// fields apart: configuration 1 with number "23" differs from configuration 12 with number "3".
std::string OtpService::hash(const std::string& contactno, int64_t configid, const std::string& code) const {
  // The number and configuration are hashed too, so a row's hash fits no other row.
  std::string input = std::to_string(configid) + '\n' + contactno + '\n' + code;
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                     key_, sizeof key_);
  char hex[sizeof out * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  // The input holds the clear code, so it is wiped before its memory is released; sodium_memzero
  // is not optimised away as a plain memset could be.
  sodium_memzero(input.data(), input.size());
  return std::string(hex, sizeof out * 2);
}

// The customer and the provider are checked before a code is issued, so a request refused for
// either uses up none of the hourly sends.
CodeOutcome OtpService::RequestCode(const std::string& contactno, int64_t configid) {
  auto customer = customers.GetCustomerByContactNo(contactno);
  if (!customer) {
    return {.kind = CodeOutcome::failed, .error = customer.error().text()};
  }
  if (customer->Customerid == 0) {
    return {.kind = CodeOutcome::unknown_number, .error = {}};
  }
  auto config = utils.GetAppConfig(configid);
  if (!config) {
    return {.kind = CodeOutcome::failed, .error = config.error().text()};
  }
  if (config->Providerapi.empty()) {
    return {.kind = CodeOutcome::no_provider, .error = {}};
  }

  char digits[7];
  // The padding keeps leading zeros: 42 becomes "000042". The seventh byte of the buffer is for
  // the terminator.
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
  std::string code(digits, 6);
  // The arguments follow the order of the placeholders in kIssue. Limits are tested and counted in
  // one statement, so parallel requests cannot both slip under them. With an hourly limit of 5,
  // the sixth request finds hoursends at 5 and changes nothing, leaving the earlier code valid.
  auto issued = db.value<int64_t>(kIssue, contactno, configid, hash(contactno, configid, code),
                                  static_cast<int64_t>(settings_.ttl.count()),
                                  static_cast<int64_t>(settings_.resend_interval.count()),
                                  static_cast<int64_t>(settings_.hourly));
  if (!issued) {
    return {.kind = CodeOutcome::failed, .error = issued.error().text()};
  }
  if (*issued != 1) {
    // The longer of the two waits counts, and at least 1 second: with a 60 second interval, a code
    // sent 20 seconds ago and a full hour count begun 50 minutes ago, it is max(40, 600, 1) = 600.
    // If this query fails, the resend interval is reported instead.
    auto wait = db.value<int64_t>(kWait, static_cast<int64_t>(settings_.resend_interval.count()),
                                  static_cast<int64_t>(settings_.hourly), contactno, configid);
    return {.kind = CodeOutcome::too_soon,
            .retry_after = wait ? *wait : settings_.resend_interval.count(),
            .error = {}};
  }
  std::string text = code_text(settings_.ttl, code);
  // The row is already stored at this point, so a failed sending still counts towards the interval
  // and the hourly limit.
  Status sent = sms::send({config->Providerapi, config->Providerkey}, contactno, text, settings_.sms_timeout);
  // Both clear copies are wiped before the result is looked at, so the failure return is covered
  // too.
  sodium_memzero(code.data(), code.size());
  sodium_memzero(text.data(), text.size());
  if (!sent) {
    return {.kind = CodeOutcome::not_sent, .error = sent.error().text()};
  }
  return {.kind = CodeOutcome::sent, .error = {}};
}

// Succeeds once per code. No live code gives record_not_found, a wrong one a conflict, and a
// database failure its own error.
Status OtpService::Verify(const std::string& contactno, int64_t configid, const std::string& code) {
  std::string given = hash(contactno, configid, code);
  // Kept outside the transaction because a wrong code must still return success from the lambda:
  // the added try has to be committed, and the verdict is given afterwards.
  bool matched = false;
  Status done = db.transaction([&](platform::db::Tx& tx) -> Status {
    auto live = tx.query(kLive, contactno, configid, static_cast<int64_t>(settings_.tries));
    if (!live) {
      return live.error();
    }
    if (live->size() == 0) {
      return platform::record_not_found();
    }
    std::string_view stored = live->text(0, 0);
    // The lengths are compared first because sodium_memcmp reads the same number of bytes from
    // both sides. Its running time does not depend on where the hashes differ.
    matched = stored.size() == given.size() && sodium_memcmp(stored.data(), given.data(), given.size()) == 0;
    if (matched) {
      return Status::of(tx.exec(kConsume, contactno, configid));
    }
    // With 3 tries allowed, the first two misses only raise the count; the third makes it 3 and
    // clears the hash, so even the right code then finds no live row.
    return Status::of(tx.exec(kMissed, static_cast<int64_t>(settings_.tries), contactno, configid));
  });
  // Tested before matched, which may already be true when using up the code or committing failed;
  // such a code must not count as accepted.
  if (!done) {
    return done;
  }
  if (!matched) {
    return platform::conflict("wrong code");
  }
  return {};
}

}  // namespace app
