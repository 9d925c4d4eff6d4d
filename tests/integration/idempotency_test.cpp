// Safe retries with an Idempotency-Key on the creating routes, through the real server: a retry
// after a lost answer, concurrent repeats, another body, another tenant, expiry, and failures
// that are not stored.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "integration/orders_fixture.hpp"
#include "integration/raw_socket.hpp"
#include "support/harness.hpp"

using orders_fixture::Seed;
using testing_support::HttpResponse;
using testing_support::ServerTest;
using testing_support::TestServer;
namespace bj = boost::json;

namespace {

constexpr const char* kCreate = "/live/api/v1/mob/orders/createorder";

// The same arguments serialize to the same bytes, which the repeats below rely on; a different qty
// gives another body for the same tenant. The tenant is named in this body alone, since keyed()
// passes nothing else but the key.
std::string order(int64_t tenant, int64_t qty = 2) {
  bj::object item{{"productid", 501}, {"productname", "Rice"}, {"orderqty", qty}, {"price", 12.5}};
  return bj::serialize(bj::object{{"tenantid", tenant},
                                  {"locationid", 3},
                                  {"customerid", 100},
                                  {"orderdate", "2024-05-01 10:15:00"},
                                  {"deliverytime", "2024-05-02 18:00:00"},
                                  {"orderstatus", "pending"},
                                  {"itemcount", 1},
                                  {"items", bj::array{item}}});
}

HttpResponse keyed(int port, const std::string& key, const std::string& body) {
  return testing_support::http(port, "POST", kCreate, body, "application/json", {{"Idempotency-Key", key}});
}

// An answer without this header counts as one the handler really ran for.
bool replayed(const HttpResponse& r) {
  return r.header("idempotent-replayed") == "true";
}

// Waits up to about five seconds for `done`.
template <class Fn>
bool eventually(Fn done) {
  for (int i = 0; i < 100; ++i) {
    if (done()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look after the final sleep, so a condition that comes true during the 100th 50 ms
  // pause still counts.
  return done();
}

// Holds the order table locked against writes from a transaction of its own until released, so an
// order creation stops at its first write.
class OrdersLocked {
 public:
  // Returns once hold() has come back from its LOCK statement, so a request sent after
  // construction meets the lock.
  explicit OrdersLocked(const std::string& database)
      : holder_(testing_support::db_settings(database, "test-secret-pw")), thread_([this] { hold(); }) {
    std::unique_lock l(mu_);
    cv_.wait(l, [&] { return locked_; });
  }
  // The release has to come before the join: hold() sleeps until released_ is set, and joining
  // first would wait forever. A release() made earlier by hand does no harm.
  ~OrdersLocked() {
    release();
    thread_.join();
  }
  void release() {
    {
      // Set under the mutex, so the change cannot slip in between hold()'s check of released_ and
      // its going to sleep, which would lose the wake-up.
      std::lock_guard l(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  // Runs on thread_. PostgreSQL keeps a table lock until its transaction ends, so the callback
  // stays inside the transaction until release() and lets the lock go by returning.
  void hold() {
    (void)holder_.transaction([&](platform::db::Tx& tx) -> platform::Status {
      // EXCLUSIVE conflicts with the lock an INSERT takes but not with that of a plain SELECT, so
      // orders_of() can still count while this is held.
      auto taken = tx.exec("LOCK TABLE orders IN EXCLUSIVE MODE");
      std::unique_lock l(mu_);
      locked_ = true;
      cv_.notify_all();
      // Waiting gives up mu_, which the constructor needs to see locked_ and release() needs to
      // set released_.
      cv_.wait(l, [&] { return released_; });
      return platform::Status::of(taken);
    });
    holder_.release_thread_connection();
  }

  platform::db::Db holder_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool locked_ = false, released_ = false;
  // Declared last because members are built in declaration order: hold() may start at once and
  // uses the mutex, the condition variable, both flags and holder_.
  std::thread thread_;
};

}  // namespace

class IdempotencyTest : public ServerTest {
 protected:
  int64_t orders_of(int64_t tenant) {
    return std::stoll(db().scalar("SELECT count(*) FROM orders WHERE tenantid = $1", tenant));
  }
  // pg_locks shows every database of the cluster, and each test's database is a copy of one
  // template, so its orders table has the same oid in the others: the database is named too.
  bool waiting_on_orders() {
    // The holder's own lock is granted and so not counted; a row here means another session is
    // queued behind it. The count comes back as text, hence the comparison with "0".
    return db().scalar(
               "SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = 'orders'::regclass"
               " AND database = (SELECT oid FROM pg_database WHERE datname = current_database())") != "0";
  }
};

TEST_F(IdempotencyTest, RetryAfterTheConnectionIsCutGetsTheCommittedOrderOnce) {
  Seed(db()).numbering(31, std::nullopt, 0);
  std::string body = order(31);

  // The order's writes wait behind a lock this test holds; meanwhile the client goes away.
  auto lock = std::make_unique<OrdersLocked>(db().name());
  raw_socket client(server().port());
  ASSERT_TRUE(client.connected());
  client.send_raw(
      "POST " + std::string(kCreate) +
      " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nIdempotency-Key: lost-answer-1\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body);
  // Closing before the server is stopped at the lock could cut the request off before its order
  // was begun, and the test would show nothing about a lost answer.
  EXPECT_TRUE(eventually([&] { return waiting_on_orders(); }));
  client.close();
  // Released only after the client has closed, so the order commits with nobody there to read its
  // answer.
  lock.reset();
  ASSERT_TRUE(eventually([&] { return orders_of(31) == 1; }));

  auto first = keyed(server().port(), "lost-answer-1", body);
  auto second = keyed(server().port(), "lost-answer-1", body);
  ASSERT_EQ(first.status, 200) << first.body;
  // Even the first keyed() call is a repeat: the request that made the order went through the raw
  // socket with the same key and body.
  EXPECT_TRUE(replayed(first));
  EXPECT_TRUE(replayed(second));
  EXPECT_EQ(first.body, second.body);
  EXPECT_EQ(first.json().at("details").at("orderid"), "31-1");
  EXPECT_EQ(first.header("content-type"), "application/json");
  EXPECT_EQ(first.header("access-control-allow-origin"), "*");
  EXPECT_EQ(orders_of(31), 1);
}

TEST_F(IdempotencyTest, SixtyFourConcurrentRequestsWithOneKeyCreateOneOrder) {
  Seed(db()).numbering(32, std::nullopt, 0);
  std::string body = order(32);
  std::vector<HttpResponse> answers(64);
  std::vector<std::thread> threads;
  // Holds the threads back until all 64 exist, so that their requests overlap instead of trickling
  // in as the threads start.
  std::atomic<bool> go{false};
  for (size_t i = 0; i < answers.size(); ++i) {
    threads.emplace_back([&, i] {
      while (!go) {
        std::this_thread::yield();
      }
      // Each thread writes its own element of a vector that is already full size, so no lock is
      // needed; the index is captured by value because the loop moves on.
      answers[i] = keyed(server().port(), "burst-1", body);
    });
  }
  go = true;
  for (auto& t : threads) {
    t.join();
  }
  int ran = 0;
  for (const auto& a : answers) {
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body, answers.front().body);
    ran += replayed(a) ? 0 : 1;
  }
  // Of the 64 answers, 63 must carry the replay mark and one must not.
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(orders_of(32), 1);
}

TEST_F(IdempotencyTest, SameKeyWithAnotherBodyIsRefusedAndAnotherTenantsKeyIsIndependent) {
  Seed seed(db());
  seed.numbering(33, std::nullopt, 0);
  seed.numbering(34, std::nullopt, 0);
  auto created = keyed(server().port(), "shared-text", order(33));
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_FALSE(replayed(created));

  // Same tenant and key, but a quantity of 5 where the stored request had 2.
  auto other_body = keyed(server().port(), "shared-text", order(33, 5));
  EXPECT_EQ(other_body.status, 422);
  EXPECT_EQ(other_body.body,
            R"({"code":422,"message":"This Idempotency-Key was used with another request","status":false})");

  auto other_tenant = keyed(server().port(), "shared-text", order(34));
  ASSERT_EQ(other_tenant.status, 200) << other_tenant.body;
  EXPECT_FALSE(replayed(other_tenant));
  EXPECT_EQ(other_tenant.json().at("details").at("orderid"), "34-1");

  // The refusal in between must not have replaced or removed the stored answer.
  auto again = keyed(server().port(), "shared-text", order(33));
  EXPECT_TRUE(replayed(again));
  EXPECT_EQ(again.body, created.body);
  EXPECT_EQ(orders_of(33), 1);
  EXPECT_EQ(orders_of(34), 1);
}

TEST_F(IdempotencyTest, FailedAnswersAreNotStoredSoARetryRunsAgain) {
  Seed(db()).numbering(35, std::nullopt, 0);
  std::string body = order(35);
  // A database error: the order table is away for the first attempt.
  db().exec("ALTER TABLE orders RENAME TO orders_away");
  auto failed = keyed(server().port(), "retry-after-500", body);
  // Put back before the retry and before orders_of(), which both need the table under its own
  // name.
  db().exec("ALTER TABLE orders_away RENAME TO orders");
  EXPECT_EQ(failed.status, 500) << failed.body;

  auto retried = keyed(server().port(), "retry-after-500", body);
  ASSERT_EQ(retried.status, 200) << retried.body;
  EXPECT_FALSE(replayed(retried));
  EXPECT_EQ(orders_of(35), 1);

  // A refusal by the handler is not stored either.
  auto refused = keyed(server().port(), "refused-1", "{\"tenantid\":0}");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(db().scalar("SELECT count(*) FROM idempotency_keys WHERE key IN ('refused-1')"), "0");
}

TEST_F(IdempotencyTest, KeysThatAreNotOneTo255VisibleCharactersAreRefused) {
  for (const std::string& key : {std::string(), std::string(256, 'k'), std::string("two words")}) {
    auto r = keyed(server().port(), key, order(36));
    EXPECT_EQ(r.status, 400) << "key: " << key;
    EXPECT_EQ(
        r.body,
        R"({"code":400,"message":"Invalid Idempotency-Key header: 1 to 255 visible characters","status":false})");
  }
  EXPECT_EQ(orders_of(36), 0);
  // The accepting edge: the greatest length, made of the last visible ASCII character.
  EXPECT_EQ(keyed(server().port(), std::string(255, '~'), order(36)).status, 200);
}

TEST_F(IdempotencyTest, KeysExpireAndAreSweptAwayAndTheAccessLogShowsReplays) {
  Seed(db()).numbering(37, std::nullopt, 0);
  TestServer short_lived(db().name(), {{"IDEMPOTENCY_TTL", "1"}, {"ACCESS_LOG", "1"}});
  std::string body = order(37);
  ASSERT_EQ(keyed(short_lived.port(), "expiring", body).status, 200);
  auto repeat = keyed(short_lived.port(), "expiring", body);
  EXPECT_TRUE(replayed(repeat));
  EXPECT_TRUE(eventually([&] {
    return short_lived.stderr_text().find(" replayed=true") != std::string::npos;
  })) << short_lived.stderr_text();

  // Just past the TTL of 1 set above, so the next request must run again and make the second
  // order.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  auto after = keyed(short_lived.port(), "expiring", body);
  ASSERT_EQ(after.status, 200);
  EXPECT_FALSE(replayed(after));
  EXPECT_EQ(orders_of(37), 2);
  // The request after expiry stored the key anew, so the count reaches zero only when that row has
  // expired and been removed as well, within the five seconds of eventually().
  EXPECT_TRUE(eventually(
      [&] { return db().scalar("SELECT count(*) FROM idempotency_keys WHERE key = 'expiring'") == "0"; }));
}

TEST_F(IdempotencyTest, ARepeatWhileTheFirstStillRunsWaitsItsBoundThenAnswers409) {
  Seed(db()).numbering(38, std::nullopt, 0);
  TestServer quick(db().name(), {{"WORKER_WAIT_TIMEOUT", "1"}});
  std::string body = order(38);
  // OrdersLocked holds a mutex and cannot be moved, so it is built in place; reset() then ends the
  // lock midway through the test.
  std::optional<OrdersLocked> lock(std::in_place, db().name());
  HttpResponse first;
  std::thread running([&] { first = keyed(quick.port(), "slow-first", body); });
  // Makes sure the first request is the one in progress before the repeat is sent. EXPECT lets the
  // test go on to the join: returning here would destroy a joinable thread, which ends the
  // process.
  EXPECT_TRUE(eventually([&] { return waiting_on_orders(); }));
  auto repeat = keyed(quick.port(), "slow-first", body);
  EXPECT_EQ(repeat.status, 409);
  EXPECT_EQ(
      repeat.body,
      R"({"code":409,"message":"A request with this Idempotency-Key is still being processed","status":false})");
  // Must precede the join, as the first request cannot finish while the table is locked. The join
  // in turn makes `first` fit to read.
  lock.reset();
  running.join();
  ASSERT_EQ(first.status, 200) << first.body;
  auto later = keyed(quick.port(), "slow-first", body);
  // The 409 was not kept as the key's answer: a later repeat gets the first request's 200.
  EXPECT_TRUE(replayed(later));
  EXPECT_EQ(later.body, first.body);
  EXPECT_EQ(orders_of(38), 1);
}
