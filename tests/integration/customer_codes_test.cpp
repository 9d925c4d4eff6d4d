// Customers' one-time sign-in codes against a real database and a stand-in SMS provider, and
// sign-in throttling through the real server.
#include <regex>
#include <string>

#include "services/otp_service.hpp"
#include "support/fixtures.hpp"
#include "support/harness.hpp"
#include "support/stand_in.hpp"

using testing_support::BadInput;
using testing_support::form_value;
using testing_support::ServerTest;
using testing_support::StandIn;
using testing_support::TestServer;
using namespace std::chrono_literals;

namespace {

// The one number this suite seeds as a customer; 9999999999 and 9111111111 are left unseeded, so
// that requests with them take the unknown-account paths.
constexpr const char* kNumber = "9000000001";
constexpr const char* kCodeRoute = "/live/api/v1/mob/customers/auth/code";
constexpr const char* kLogin = "/live/api/v1/mob/customers/login";

// The six digits of the last message the stand-in received.
std::string last_code(StandIn& sms) {
  // Gives an empty string if nothing was sent or the text has no six digits in a row, so callers
  // check for size 6. The match holds iterators into the text, which is why the text is a named
  // local that outlives it.
  auto seen = sms.seen();
  std::smatch m;
  std::string text = seen.empty() ? "" : form_value(seen.back().body, "text");
  return std::regex_search(text, m, std::regex("[0-9]{6}")) ? m.str() : "";
}

class CustomerCodes : public ServerTest {
 protected:
  static void SetUpTestSuite() {
    fixtures::Seed seed(db());
    int64_t customer = seed.customer({.contactno = kNumber, .configid = 2});
    seed.tenant_customer({.tenantid = 1, .customerid = customer});
    seed.sms_provider({.providerid = 1, .providerapi = sms().base() + "/send", .providerkey = "sms-key-1"});
    seed.app_config({.configid = 2, .appname = "Shop", .smsproviderid = 1});
    seed.app_config({.configid = 7, .appname = "No SMS"});
  }
  // All tests share one number, so a row left by an earlier test would bring its tries, send time
  // and hourly count into the next. The to_regclass guard skips the delete while the table does
  // not exist yet.
  void SetUp() override {
    db().exec(
        "DO $$ BEGIN IF to_regclass('customer_codes') IS NOT NULL THEN DELETE FROM customer_codes; END IF; "
        "END $$");
  }

  static StandIn& sms() {
    static StandIn s;
    return s;
  }
  // A service over the test database; codes may be asked for again at once unless limited.
  struct Service {
    // Preparation has to succeed before a code is requested. The check is EXPECT because the fatal
    // ASSERT macros return from the function and cannot be used in a constructor.
    explicit Service(app::OtpSettings s)
        : handle(testing_support::db_settings(db().name(), "test-secret-pw")),
          utils(handle),
          customers(handle),
          codes(handle, utils, customers, std::move(s)) {
      auto made = codes.prepare();
      EXPECT_TRUE(made) << made.error().text();
    }
    // Members are built in this order and destroyed in reverse: the service is constructed from
    // the three above it, so it must stay last.
    platform::db::Db handle;
    app::UtilsRepository utils;
    app::CustomerRepository customers;
    app::OtpService codes;
  };
  // The zero interval lets a test ask twice in a row, and 100 an hour is out of reach; the limit
  // test overrides both. The 3 tries match the loop of wrong codes below.
  static app::OtpSettings settings() {
    return {.secret = "test-otp-secret", .tries = 3, .resend_interval = 0s, .hourly = 100};
  }
};

TEST_F(CustomerCodes, ACodeIsSentThroughTheProviderStoredHashedAndUsableOnce) {
  Service s(settings());
  size_t before = sms().seen().size();
  ASSERT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
  auto seen = sms().seen();
  ASSERT_EQ(seen.size(), before + 1);
  EXPECT_EQ(seen.back().method, "POST");
  EXPECT_EQ(seen.back().target, "/send");
  EXPECT_EQ(seen.back().content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(form_value(seen.back().body, "key"), "sms-key-1");
  EXPECT_EQ(form_value(seen.back().body, "number"), kNumber);
  std::string code = last_code(sms());
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(form_value(seen.back().body, "text"),
            "Your sign-in code is " + code + ". It expires in 5 minutes.");

  auto rows =
      db().query("SELECT codehash FROM customer_codes WHERE contactno = $1 AND configid = 2", kNumber);
  ASSERT_EQ(rows.size(), 1u);
  // 64 hex digits are a 32-byte digest.
  EXPECT_TRUE(std::regex_match(rows[0][0], std::regex("[0-9a-f]{64}"))) << rows[0][0];
  EXPECT_EQ(rows[0][0].find(code), std::string::npos);

  // Asking under the wrong configuration must leave the code intact, since the next line still
  // redeems it. Once redeemed, it is reported as not found, not as a wrong code.
  EXPECT_TRUE(s.codes.Verify(kNumber, 7, code).error().not_found()) << "another configuration";
  EXPECT_TRUE(s.codes.Verify(kNumber, 2, code));
  EXPECT_TRUE(s.codes.Verify(kNumber, 2, code).error().not_found()) << "a used code";
}

TEST_F(CustomerCodes, WrongCodesUseUpTheTriesAndANewCodeReplacesTheOld) {
  Service s(settings());
  ASSERT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
  std::string first = last_code(sms());
  ASSERT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
  std::string second = last_code(sms());
  // A second request overwrites the row for the number, so the older code has nothing left to
  // match.
  EXPECT_EQ(db().scalar("SELECT count(*) FROM customer_codes"), "1");
  // Two random codes can coincide; the first would then be valid and this call would use it up.
  // When they differ, the failed call costs one of the three tries and the second code still
  // works.
  if (first != second) {
    EXPECT_TRUE(s.codes.Verify(kNumber, 2, first).error().is(platform::ErrorKind::conflict)) << "replaced";
  }
  EXPECT_TRUE(s.codes.Verify(kNumber, 2, second));

  ASSERT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
  std::string code = last_code(sms());
  // Picks a value sure to differ from the real code, even if that happens to be 000000.
  std::string wrong = code == "000000" ? "000001" : "000000";
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(s.codes.Verify(kNumber, 2, wrong).error().is(platform::ErrorKind::conflict)) << i;
  }
  // After three misses even the right code fails, and the error changes from conflict to not
  // found.
  EXPECT_TRUE(s.codes.Verify(kNumber, 2, code).error().not_found()) << "out of tries";
}

TEST_F(CustomerCodes, AnExpiredCodeIsRefused) {
  Service s(settings());
  ASSERT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
  // Moves the expiry into the past, so the test need not wait out the five minutes.
  db().exec("UPDATE customer_codes SET expires = now() - interval '1 second'");
  EXPECT_TRUE(s.codes.Verify(kNumber, 2, last_code(sms())).error().not_found());
}

TEST_F(CustomerCodes, ResendingIsLimitedByIntervalAndHourlyCount) {
  auto limited = settings();
  limited.resend_interval = 60s;
  limited.hourly = 3;
  Service s(limited);
  ASSERT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
  auto again = s.codes.RequestCode(kNumber, 2);
  ASSERT_EQ(again.kind, app::CodeOutcome::too_soon);
  // The value is the seconds left of the 60; the lower bound allows for a few seconds passing
  // between the two calls.
  EXPECT_GT(again.retry_after, 55);
  EXPECT_LE(again.retry_after, 60);

  // Ages the last send past the 60-second interval, leaving only the hourly count to refuse a
  // request.
  db().exec("UPDATE customer_codes SET sent = now() - interval '61 seconds'");
  ASSERT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
  db().exec("UPDATE customer_codes SET sent = now() - interval '61 seconds'");
  ASSERT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
  db().exec("UPDATE customer_codes SET sent = now() - interval '61 seconds'");
  auto hourly = s.codes.RequestCode(kNumber, 2);
  ASSERT_EQ(hourly.kind, app::CodeOutcome::too_soon) << "three in this hour already";
  // Both limits report too_soon, so the wait tells them apart: the interval could give at most 60
  // seconds, the rest of the hour gives far more.
  EXPECT_GT(hourly.retry_after, 3000);

  // An hour window begun 61 minutes ago is over, so counting starts afresh. The send time is still
  // the one aged above, as the refused request did not renew it.
  db().exec("UPDATE customer_codes SET hourstart = now() - interval '61 minutes'");
  EXPECT_EQ(s.codes.RequestCode(kNumber, 2).kind, app::CodeOutcome::sent);
}

TEST_F(CustomerCodes, UnknownNumbersMissingProvidersAndFailedSendsSendNothingUsable) {
  Service s(settings());
  size_t before = sms().seen().size();
  EXPECT_EQ(s.codes.RequestCode("9999999999", 2).kind, app::CodeOutcome::unknown_number);
  EXPECT_EQ(s.codes.RequestCode(kNumber, 7).kind, app::CodeOutcome::no_provider);
  EXPECT_EQ(sms().seen().size(), before);

  sms().answer_with(500);
  auto failed = s.codes.RequestCode(kNumber, 2);
  sms().answer_with(200);
  EXPECT_EQ(failed.kind, app::CodeOutcome::not_sent);
  EXPECT_EQ(failed.error, "SMS provider refused the message: HTTP 500");
}

TEST_F(CustomerCodes, TheRouteExistsOnlyWithAuthOnAndLogsNoCode) {
  {
    BadInput bad;
    auto off = server().post(kCodeRoute, R"({"contactno":"9000000001"})");
    EXPECT_EQ(off.status, 404);
    EXPECT_EQ(off.body, std::string("Cannot POST ") + kCodeRoute);
  }
  // A separate server, as the shared one runs without AUTH. The access log is on so that the
  // search at the end covers request logging too.
  TestServer on(db().name(), {{"AUTH", "on"}, {"OTP_SECRET", "test-otp-secret"}, {"ACCESS_LOG", "on"}});
  auto sent = on.post(kCodeRoute, R"({"contactno":"9000000001"})");
  EXPECT_EQ(sent.status, 200);
  // 300 seconds is the five minutes named in the message text; the repeat below falls inside the
  // 60 and gets 429.
  EXPECT_EQ(sent.body,
            R"({"code":200,"details":{"expiresin":300,"resendin":60},"message":"Code sent","status":true})");
  std::string code = last_code(sms());
  ASSERT_EQ(code.size(), 6u);
  auto again = on.post(kCodeRoute, R"({"contactno":"9000000001"})");
  EXPECT_EQ(again.status, 429);
  EXPECT_FALSE(again.header("retry-after").empty());
  EXPECT_EQ(on.post(kCodeRoute, R"({"contactno":"9999999999"})").status, 404);
  {
    BadInput bad;
    EXPECT_EQ(on.post(kCodeRoute, R"({"configid":2})").status, 400);
  }
  // Stopped before its output is read, so that lines written during shutdown are searched as well.
  EXPECT_EQ(on.stop(), 0);
  for (const std::string& out : {on.stdout_text(), on.stderr_text()}) {
    EXPECT_EQ(out.find(code), std::string::npos);
    EXPECT_EQ(out.find("sms-key-1"), std::string::npos);
  }
}

TEST_F(CustomerCodes, RepeatedFailedSignInsAreThrottledOnlyWhenThrottlingIsOn) {
  // Off by default without AUTH: the contract's answers, however often.
  for (int i = 0; i < 8; ++i) {
    // Eight attempts go beyond the five after which the throttled server below starts refusing. A
    // failed sign-in still has HTTP status 200, with the failure in the body.
    EXPECT_EQ(server().post(kLogin, R"({"contactno":"9111111111"})").status, 200);
  }
  TestServer on(db().name(), {{"AUTH", "on"}, {"OTP_SECRET", "test-otp-secret"}});
  for (int i = 0; i < 5; ++i) {
    auto refused = on.post(kLogin, R"({"contactno":"9111111111"})");
    ASSERT_EQ(refused.status, 200);
    EXPECT_EQ(refused.body, R"({"code":409,"message":"Account not found","status":false})");
  }
  // The sixth attempt is the first one refused with 429, and the wait it announces is one second.
  auto locked = on.post(kLogin, R"({"contactno":"9111111111"})");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body,
            R"({"code":429,"message":"Too many failed sign-in attempts. Try again later.","status":false})");
  EXPECT_EQ(locked.header("retry-after"), "1");
  EXPECT_EQ(locked.header("access-control-allow-origin"), "*");
  // The lock belongs to the account, not the client: another number from the same client is still
  // answered.
  EXPECT_EQ(on.post(kLogin, std::string(R"({"contactno":")") + kNumber + R"("})").status, 200)
      << "another account";
  EXPECT_EQ(on.stop(), 0);
}

}  // namespace
