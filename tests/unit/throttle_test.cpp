// Sign-in throttling: the failure tables, the client's address behind proxies, and the gate the
// dispatcher puts in front of sign-in routes.
#include <gtest/gtest.h>

#include "platform/http/router.hpp"
#include "platform/http/throttle.hpp"

namespace {

using namespace std::chrono_literals;
using platform::http::client_address;
using platform::http::Dispatcher;
using platform::http::FailureTable;
using platform::http::Group;
using platform::http::parse_networks;
using platform::http::Request;
using platform::http::Response;
using platform::http::Router;
using platform::http::SigninThrottle;
using platform::http::ThrottleRules;
using platform::http::ThrottleSettings;

// FailureTable takes the current time as an argument, so its tests start from this fixed point and
// add durations instead of sleeping. That makes the expected waits exact.
const FailureTable::Clock::time_point t0{};

// One attempt that begin() lets through and that is then refused; returns begin()'s wait.
std::chrono::seconds refuse(FailureTable& t, const std::string& key, FailureTable::Clock::time_point now) {
  // A wait of zero means the attempt was let through and must be settled by failed() or
  // succeeded(). A positive wait means it was turned away, so nothing is recorded and asking again
  // does not lengthen the lock.
  auto wait = t.begin(key, now);
  if (wait == 0s) {
    t.failed(key, now);
  }
  return wait;
}

TEST(FailureTable, LockGrowsWithEachRefusalPastTheFreeOnesUpToTheCap) {
  FailureTable t(ThrottleRules{.free_failures = 3, .first_lock = 1s, .max_lock = 10s});
  auto now = t0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(refuse(t, "bob", now), 0s) << "free attempt " << i;
  }
  // Locked after the third refusal: 1 s, then each further refusal doubles it, capped at 10 s.
  for (auto lock : {1s, 2s, 4s, 8s, 10s, 10s}) {
    // Asking twice during a lock shows that the wait is the time remaining: the full length at its
    // start, 1 s just before its end. For the 4 s lock, begun at t0+3s, the answers are 4 s at
    // t0+3s and 1 s at t0+6s.
    EXPECT_EQ(t.begin("bob", now), lock);
    EXPECT_EQ(t.begin("bob", now + lock - 1s), 1s);
    now += lock;
    // The lock has just run out, so one attempt gets in, and its refusal starts the next lock. The
    // locks begin at 0, 1, 3, 7, 15 and 25 s; the fifth would be 16 s without the cap.
    EXPECT_EQ(refuse(t, "bob", now), 0s);
  }
  EXPECT_EQ(t.begin("alice", now), 0s) << "another key is not affected";
}

TEST(FailureTable, SuccessResetsAndOldRefusalsAreForgotten) {
  FailureTable t(ThrottleRules{.free_failures = 2, .forget_after = 60s});
  refuse(t, "bob", t0);
  ASSERT_EQ(t.begin("bob", t0), 0s);
  // This settles the attempt begun on the line before and clears the count. If the first refusal
  // still stood, the next one would be bob's second and lock him.
  t.succeeded("bob", true);
  refuse(t, "bob", t0);
  EXPECT_EQ(t.begin("bob", t0), 0s) << "the success cleared the first refusal";
  // Settles the attempt that the previous check let through. It is the second refusal since the
  // success, which uses up the two free ones and starts a lock.
  t.failed("bob", t0);
  EXPECT_GT(t.begin("bob", t0), 0s);

  // The two refusals are 61 s apart with forget_after at 60 s, so the second counts as the first.
  // Counted together they would reach the limit of two and the last begin() would return a wait.
  refuse(t, "carol", t0);
  EXPECT_EQ(refuse(t, "carol", t0 + 61s), 0s);
  EXPECT_EQ(t.begin("carol", t0 + 61s), 0s) << "the refusal a minute before was forgotten";
}

// begin() counts unsettled attempts along with refusals. Otherwise many parallel guesses could all
// start before the first refusal was recorded.
TEST(FailureTable, AttemptsInFlightCannotAllPassTheLastFreeOne) {
  FailureTable t(ThrottleRules{.free_failures = 2});
  EXPECT_EQ(t.begin("bob", t0), 0s);
  EXPECT_EQ(t.begin("bob", t0), 0s);
  EXPECT_EQ(t.begin("bob", t0), 1s) << "two in flight may already be the two free refusals";
  // One succeeded() for each of the two attempts let through; the third begin() returned a wait
  // and has nothing to settle.
  t.succeeded("bob", true);
  t.succeeded("bob", true);
  EXPECT_EQ(t.begin("bob", t0), 0s);
  EXPECT_EQ(t.begin("bob", t0), 0s);
  // No refusal has been recorded here, so this wait is not a lock that runs out after 1 s. It
  // lasts while the two attempts remain unsettled and still count.
  EXPECT_EQ(t.begin("bob", t0 + 1s), 1s);
  EXPECT_EQ(t.begin("bob", t0 + 121s), 0s) << "attempts never settled stop counting after a while";
}

TEST(FailureTable, StaysWithinCapacityUnderManyDistinctNamesAndKeepsLockedOnes) {
  FailureTable t(ThrottleRules{.free_failures = 5, .capacity = 1000});
  for (int i = 0; i < 6; ++i) {
    // The fifth refusal locks the name. The sixth pass is turned away by begin(), so refuse()
    // records nothing for it.
    refuse(t, "victim", t0);
  }
  ASSERT_GT(t.begin("victim", t0), 0s);
  for (int i = 0; i < 100000; ++i) {
    // Time stays at t0, so the victim's lock cannot expire during the loop. Each new name has a
    // single refusal and is not locked, which leaves the table entries it can drop in preference
    // to the victim.
    refuse(t, "name-" + std::to_string(i), t0);
    ASSERT_LE(t.size(), t.capacity());
  }
  EXPECT_EQ(t.size(), t.capacity());
  EXPECT_GT(t.begin("victim", t0), 0s) << "rotating names did not evict a locked-out account";
}

TEST(ClientAddress, ForwardedHopsCountOnlyFromTrustedProxies) {
  // Commas and spaces both separate entries, an address without a prefix length stands for itself,
  // and an entry that does not parse is dropped without losing the others. Four entries therefore
  // give three networks.
  auto trusted = parse_networks("10.0.0.0/8, 192.168.1.5 fd00::/8 bogus");
  ASSERT_EQ(trusted.size(), 3u);
  struct Case {
    std::string peer;
    // One element for each header; an element may itself hold a comma-separated list.
    std::vector<std::string> forwarded;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"203.0.113.9", {"198.51.100.1"}, "203.0.113.9"},                   // untrusted peer: its own address
      {"10.1.2.3", {}, "10.1.2.3"},                                       // trusted, nothing forwarded
      {"10.1.2.3", {"198.51.100.1"}, "198.51.100.1"},                     // one proxy
      {"10.1.2.3", {"6.6.6.6, 198.51.100.1, 10.9.9.9"}, "198.51.100.1"},  // rightmost untrusted hop
      {"192.168.1.5", {"6.6.6.6", "198.51.100.2"}, "198.51.100.2"},       // several headers, in order
      {"192.168.1.6", {"198.51.100.1"}, "192.168.1.6"},                   // just outside the trusted list
      {"10.1.2.3", {"10.2.2.2, 10.3.3.3"}, "10.2.2.2"},                   // all trusted: the leftmost
      {"::ffff:10.1.2.3", {"198.51.100.1"}, "198.51.100.1"},              // IPv4-mapped peer
      {"fd00::1", {"2001:db8::7"}, "2001:db8::7"},
  };
  for (const auto& c : cases) {
    Request r;
    r.peer = c.peer;
    for (const auto& f : c.forwarded) {
      r.headers.emplace_back("x-forwarded-for", f);
    }
    EXPECT_EQ(client_address(r, trusted), c.expected) << c.peer;
  }
}

// A sign-in that accepts the password "right" and refuses anything else, in the two forms
// refusals take: an HTTP error status, or HTTP 200 with the envelope's code.
struct Signin {
  Response Login(const Request& r) {
    if (r.body.find("\"right\"") != std::string::npos) {
      return platform::http::envelope({.message = "Login successful"});
    }
    if (r.body.find("\"soft\"") != std::string::npos) {
      // The HTTP status stays 200 and only the code in the body says 401, so a gate that looked at
      // the status alone would take this for a success.
      return platform::http::envelope({.code = 401, .message = "Incorrect password", .ok = true});
    }
    return platform::http::failure(401, "Incorrect password");
  }
};

// Each test gets a new fixture, so failure counts start empty. The routes share one handler and
// differ in path and in the signin mark, which is what puts the throttle in front of them.
class SigninGate : public ::testing::Test {
 protected:
  SigninGate() : throttle(settings()) {
    Group api(router, "/live/api");
    api.group("/v1/web/users").post("/applogin", probe, &Signin::Login, {.signin = true});
    api.group("/v1/mob/customers").post("/login", probe, &Signin::Login, {.signin = true});
    api.group("/v1/web/users").post("/other", probe, &Signin::Login);
    // The dispatcher is given a pointer. The throttle is declared before it and so is destroyed
    // after it.
    dispatcher.throttle_signins(&throttle);
  }
  static ThrottleSettings settings() {
    ThrottleSettings s;
    s.on = true;
    s.trusted_proxies = parse_networks("127.0.0.1");
    // Three refusals of one name lock the account while its address is still below six. Six names
    // with one refusal each lock the address while no account is near three, so each limit can be
    // tested alone.
    s.accounts.free_failures = 3;
    s.addresses.free_failures = 6;
    return s;
  }

  Response send(const std::string& path, const std::string& name, const std::string& password,
                const std::string& peer = "203.0.113.1", const std::string& forwarded = {}) {
    Request r;
    r.method = "POST";
    r.path = path;
    r.peer = peer;
    r.headers.emplace_back("Content-Type", "application/json");
    if (!forwarded.empty()) {
      r.headers.emplace_back("X-Forwarded-For", forwarded);
    }
    // Name and password are pasted in without escaping, so they must not contain quotes or
    // backslashes.
    r.body = R"({"authname":")" + name + R"(","password":")" + password + R"("})";
    return dispatcher.handle(r);
  }
  // The name must match in exact case, and a missing header reads as an empty string.
  static std::string header(const Response& r, std::string_view name) {
    for (const auto& [k, v] : r.headers) {
      if (k == name) {
        return v;
      }
    }
    return {};
  }

  Router router;
  Signin probe;
  SigninThrottle throttle;
  Dispatcher dispatcher{router};
};

const std::string kApp = "/live/api/v1/web/users/applogin";
const std::string kCustomer = "/live/api/v1/mob/customers/login";

TEST_F(SigninGate, RefusalsLockTheAccountWith429AndRetryAfter) {
  EXPECT_EQ(send(kApp, "bob", "wrong").status, 401u);
  EXPECT_EQ(send(kApp, "bob", "soft").status, 200u) << "a refusal in the envelope counts too";
  EXPECT_EQ(send(kApp, "bob", "wrong").status, 401u);
  // The password is right, yet the answer is 429: the gate replies before the handler can check
  // it.
  Response locked = send(kApp, "bob", "right");
  EXPECT_EQ(locked.status, 429u);
  EXPECT_EQ(locked.body,
            R"({"code":429,"message":"Too many failed sign-in attempts. Try again later.","status":false})");
  EXPECT_EQ(header(locked, "Retry-After"), "1");
  EXPECT_EQ(header(locked, "Access-Control-Allow-Origin"), "*");

  // The default peer has three refusals by now, below the address limit of six, so only bob's
  // account is locked.
  EXPECT_EQ(send(kApp, "alice", "right").status, 200u) << "another account";
  EXPECT_EQ(send(kCustomer, "bob", "right").status, 200u) << "the same name in another route family";
  EXPECT_EQ(send("/live/api/v1/web/users/other", "bob", "wrong").status, 401u) << "not a sign-in route";
}

TEST_F(SigninGate, SuccessResetsTheAccountsCount) {
  for (int round = 0; round < 2; ++round) {  // four refusals: past the free three without the reset
    EXPECT_EQ(send(kApp, "carol", "wrong").status, 401u);
    EXPECT_EQ(send(kApp, "carol", "wrong").status, 401u);
    EXPECT_EQ(send(kApp, "carol", "right").status, 200u) << round;
  }
}

TEST_F(SigninGate, AnAddressRotatingNamesIsLockedAndOthersAreNot) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(send(kApp, "name" + std::to_string(i), "wrong", "198.51.100.7").status, 401u);
  }
  // dave has no refusals of his own, so this 429 comes from the address alone; the next line signs
  // him in from another one.
  EXPECT_EQ(send(kApp, "dave", "right", "198.51.100.7").status, 429u);
  EXPECT_EQ(send(kApp, "dave", "right", "198.51.100.8").status, 200u);
  // Through the trusted proxy the forwarded address is the one locked; an untrusted peer's
  // header is not believed.
  EXPECT_EQ(send(kApp, "dave", "right", "127.0.0.1", "198.51.100.7").status, 429u);
  EXPECT_EQ(send(kApp, "dave", "right", "127.0.0.1", "198.51.100.9").status, 200u);
  EXPECT_EQ(send(kApp, "dave", "right", "198.51.100.10", "198.51.100.7").status, 200u);
}

}  // namespace
