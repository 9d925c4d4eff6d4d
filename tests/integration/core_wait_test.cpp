// Requests that wait for a database connection: the bound on the wait when the database stops
// answering, requests whose clients hang up before a connection is free, handlers that wait on the
// database without holding a thread, and requests sharing one connection.
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "orders_fixture.hpp"
#include "raw_socket.hpp"
#include "support/fixtures.hpp"
#include "support/harness.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing_support::HttpResponse;
using testing_support::TestDatabase;
using testing_support::TestServer;

// Answers from the database through the usual `answer` form.
constexpr const char* kRoute = "/live/api/v1/web/utils/getapptypes";
// Writes an "Executing query:" line each time its handler runs.
constexpr const char* kTraced = "/live/api/v1/web/products/getcatalougeproducts?tenantid=1&locationid=1";

// Stops the database sessions of one database (SIGSTOP to their backends), as a database that
// hangs would; they go on when this ends.
class PausedSessions {
 public:
  explicit PausedSessions(TestDatabase& db) {
    for (const auto& row : db.query(
             "SELECT pid FROM pg_stat_activity WHERE datname = $1 AND pid <> pg_backend_pid()", db.name())) {
      int pid = std::stoi(row[0]);
      if (::kill(pid, SIGSTOP) == 0) {
        pids_.push_back(pid);
      }
    }
  }
  ~PausedSessions() { resume(); }
  void resume() {
    for (int pid : pids_) {
      ::kill(pid, SIGCONT);
    }
    pids_.clear();
  }
  size_t count() const { return pids_.size(); }

 private:
  std::vector<int> pids_;
};

// A request from a thread of its own, for one that is expected to wait.
class Pending {
 public:
  Pending(int port, std::string target)
      : thread_([this, port, target] {
          res_ = testing_support::http(port, "GET", target);
          answered_ = steady_clock::now();
        }) {}
  ~Pending() { join(); }
  const HttpResponse& join() {
    if (thread_.joinable()) {
      thread_.join();
    }
    return res_;
  }
  // When the answer came (once joined).
  steady_clock::time_point answered() const { return answered_; }

 private:
  HttpResponse res_;
  steady_clock::time_point answered_;
  std::thread thread_;
};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class CoreWaitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { database_ = new TestDatabase("corewait"); }
  static void TearDownTestSuite() { delete database_; }
  static TestDatabase& db() { return *database_; }
  static TestDatabase* database_;
};
TestDatabase* CoreWaitTest::database_ = nullptr;

TEST_F(CoreWaitTest, AStoppedDatabaseGivesTheUsualErrorAnswerInTimeAndServingResumesAfterIt) {
  int admin_port = testing_support::free_port();
  TestServer s(
      db().name(),
      {{"DB_POOL_SIZE", "1"}, {"WORKER_WAIT_TIMEOUT", "1"}, {"ADMIN_PORT", std::to_string(admin_port)}});
  ASSERT_TRUE(s.running());
  auto expected = s.get(kRoute);
  ASSERT_EQ(expected.status, 200) << expected.body;

  PausedSessions paused(db());
  ASSERT_GE(paused.count(), 1u);
  Pending stuck(s.port(), kRoute);  // takes the one worker and waits on the stopped session
  std::this_thread::sleep_for(milliseconds(300));

  auto start = steady_clock::now();
  auto late = s.get(kRoute);
  auto waited = steady_clock::now() - start;
  EXPECT_EQ(late.status, 500);
  EXPECT_EQ(late.body,
            R"({"code":500,"message":"timed out waiting for a free database connection","status":false})");
  EXPECT_EQ(late.header("access-control-allow-origin"), "*");
  EXPECT_GE(waited, milliseconds(900));
  EXPECT_LT(waited, milliseconds(3000));
  // Counted for the alert on worker wait time-outs.
  EXPECT_NE(
      testing_support::http(admin_port, "GET", "/metrics").body.find("\nhttp_worker_wait_timeouts_total 1\n"),
      std::string::npos);
  // Routes without a database call are not held up at all.
  EXPECT_EQ(s.get("/nowhere").status, 404);

  paused.resume();
  auto first = stuck.join();
  EXPECT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(s.get(kRoute).body, expected.body);
}

TEST_F(CoreWaitTest, AStatementTheDatabaseStopsAnsweringEndsAfterItsBoundAndANewSessionServesTheNext) {
  TestServer s(db().name(), {{"DB_POOL_SIZE", "1"}, {"DB_STATEMENT_TIMEOUT", "1"}});
  ASSERT_TRUE(s.running());
  auto expected = s.get(kRoute);
  ASSERT_EQ(expected.status, 200) << expected.body;

  PausedSessions paused(db());
  ASSERT_GE(paused.count(), 1u);
  auto start = steady_clock::now();
  auto stuck = s.get(kRoute);  // its session stops answering mid-statement
  auto waited = steady_clock::now() - start;
  EXPECT_EQ(stuck.status, 500);
  EXPECT_EQ(stuck.body, R"({"code":500,"message":"no answer from the database within 3 s","status":false})");
  EXPECT_GE(waited, milliseconds(2900));
  EXPECT_LT(waited, milliseconds(6000));
  // The silent session was given up and the database taken for down: requests fail at once
  // until the reconnect in the background, a new session while the old one is still stopped,
  // gets its answer; then they are served.
  HttpResponse next;
  for (int i = 0; i < 40; ++i) {
    auto asked = steady_clock::now();
    next = s.get(kRoute);
    if (next.body == expected.body) {
      break;
    }
    EXPECT_EQ(next.status, 500) << next.body;
    EXPECT_LT(steady_clock::now() - asked, milliseconds(1500)) << "a request waited for the reconnect";
    std::this_thread::sleep_for(milliseconds(50));
  }
  EXPECT_EQ(next.body, expected.body);
  paused.resume();
  EXPECT_EQ(s.get(kRoute).body, expected.body);
}

TEST_F(CoreWaitTest, RequestsWhoseClientsHungUpBeforeAWorkerWasFreeAreNotRun) {
  TestServer s(db().name(), {{"DB_POOL_SIZE", "1"}});
  ASSERT_TRUE(s.running());
  ASSERT_EQ(s.get(kRoute).status, 200);

  PausedSessions paused(db());
  ASSERT_GE(paused.count(), 1u);
  Pending stuck(s.port(), kRoute);
  std::this_thread::sleep_for(milliseconds(300));
  // Five clients give up (one with a reset); one more stays for its answer.
  for (int i = 0; i < 5; ++i) {
    raw_socket gone(s.port());
    gone.send_raw(get_request(kTraced));
    std::this_thread::sleep_for(milliseconds(20));
    if (i == 0) {
      gone.reset();
    }
  }
  Pending stays(s.port(), kTraced);
  std::this_thread::sleep_for(milliseconds(300));
  paused.resume();

  EXPECT_EQ(stuck.join().status, 200);
  EXPECT_EQ(stays.join().status, 200);
  // The log may reach the file a moment after the answer.
  for (int i = 0; i < 40 && count(s.stdout_text(), "Executing query: ") == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_EQ(count(s.stdout_text(), "Executing query: "), 1u) << s.stdout_text();
}

// Handlers waiting on the database hold no thread: with every connection lane waiting on a lock
// (more lanes than I/O threads), other requests are still answered at once, and one more request
// for a lane waits for a lane to come free rather than for a thread.
TEST_F(CoreWaitTest, HandlersWaitingOnTheDatabaseHoldNoThread) {
  TestServer s(db().name(), {{"DB_POOL_SIZE", "4"}});
  ASSERT_TRUE(s.running());
  auto expected = s.get(kRoute);
  ASSERT_EQ(expected.status, 200) << expected.body;

  std::thread holder([&] {
    db().exec("BEGIN; LOCK TABLE app_types IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(1.5); COMMIT");
  });
  std::this_thread::sleep_for(milliseconds(200));
  std::vector<std::unique_ptr<Pending>> waiting;
  for (int i = 0; i < 5; ++i) {
    waiting.push_back(std::make_unique<Pending>(s.port(), kRoute));
  }
  std::this_thread::sleep_for(milliseconds(200));
  auto start = steady_clock::now();
  EXPECT_EQ(s.get("/nowhere").status, 404);
  EXPECT_EQ(s.get("/live/api/v1/web/nowhere").status, 404);
  EXPECT_LT(steady_clock::now() - start, milliseconds(500));
  holder.join();
  for (auto& w : waiting) {
    EXPECT_EQ(w->join().body, expected.body);
  }
}

// Requests whose statements share one connection (one round trip after another) each get their
// own answer, and a failure of one ends only its own: with the one lane held up, a burst of
// different requests waits and then goes out together.
TEST_F(CoreWaitTest, RequestsSharingOneConnectionEachGetTheirOwnAnswerAndTheirOwnFailure) {
  fixtures::Seed seed{db()};
  for (int id = 101; id <= 106; ++id) {
    seed.area({.applocationid = id, .locationname = "Area " + std::to_string(id), .status = "Active"});
  }
  TestServer s(db().name(), {{"DB_POOL_SIZE", "1"}, {"HTTP_THREADS", "1"}});
  ASSERT_TRUE(s.running());
  std::vector<std::string> targets;
  for (int round = 0; round < 3; ++round) {
    for (int id = 101; id <= 106; ++id) {
      targets.push_back("/live/api/v1/mob/utils/getapplocations?applocationid=" + std::to_string(id));
    }
    targets.push_back("/live/api/v1/web/orders/tenant/getorders?tenantid=1&status=delivered&fromdate=bad" +
                      std::to_string(round) + "&todate=bad");
    targets.push_back(kRoute);
  }
  testing_support::BadInput failing_on_purpose;
  std::vector<HttpResponse> alone;
  for (const auto& t : targets) {
    alone.push_back(s.get(t));
  }
  ASSERT_EQ(alone[0].status, 200);
  ASSERT_NE(alone[0].body.find("Area 101"), std::string::npos) << alone[0].body;
  ASSERT_EQ(alone[6].status, 500);
  ASSERT_NE(alone[6].body.find("invalid input syntax for type date: \\\"bad0\\\""), std::string::npos)
      << alone[6].body;

  for (int attempt = 0; attempt < 2; ++attempt) {
    std::thread holder([&] {
      db().exec("BEGIN; LOCK TABLE app_types IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(0.5); COMMIT");
    });
    std::this_thread::sleep_for(milliseconds(100));
    Pending stuck(s.port(), kRoute);  // holds the lane until the lock goes
    std::this_thread::sleep_for(milliseconds(100));
    std::vector<std::unique_ptr<Pending>> burst;
    for (const auto& t : targets) {
      burst.push_back(std::make_unique<Pending>(s.port(), t));
    }
    holder.join();
    EXPECT_EQ(stuck.join().body, alone.back().body);
    for (size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(burst[i]->join().body, alone[i].body) << targets[i];
    }
  }
  // One connection served them all.
  EXPECT_EQ(db().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                        " AND pid <> pg_backend_pid()"),
            "1");
}

// In a round trip shared with a statement known to be slow, the quick requests go first and are
// answered as soon as their own rows are in, without waiting for the slow one.
TEST_F(CoreWaitTest, QuickRequestsSharingARoundTripWithASlowOneAreAnsweredFirst) {
  TestServer s(db().name(), {{"DB_POOL_SIZE", "1"}, {"HTTP_THREADS", "1"}});
  ASSERT_TRUE(s.running());
  const std::string listing =
      "/live/api/v1/web/orders/tenant/"
      "getorders?tenantid=1&status=delivered&fromdate=2024-01-01&todate=2024-12-31";
  auto expected = s.get(kRoute);
  ASSERT_EQ(expected.status, 200) << expected.body;
  for (int i = 0; i < 10; ++i) {
    // Known to be quick, whatever opening the connection cost the first time.
    EXPECT_EQ(s.get(kRoute).body, expected.body);
  }
  auto locked = [&](const char* table, double seconds) {
    return std::thread([this, table, seconds] {
      db().exec("BEGIN; LOCK TABLE " + std::string(table) + " IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(" +
                std::to_string(seconds) + "); COMMIT");
    });
  };
  {
    // Once slow: the listing waits on the orders table.
    std::thread orders = locked("orders", 0.5);
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(s.get(listing).status, 200);
    orders.join();
  }
  std::thread orders = locked("orders", 2.0);
  std::thread products = locked("products", 0.4);
  std::this_thread::sleep_for(milliseconds(100));
  Pending holder(s.port(), kTraced);  // holds the one lane until the products lock goes
  std::this_thread::sleep_for(milliseconds(100));
  Pending slow(s.port(), listing);
  std::this_thread::sleep_for(milliseconds(50));
  std::vector<std::unique_ptr<Pending>> quick;
  for (int i = 0; i < 4; ++i) {
    quick.push_back(std::make_unique<Pending>(s.port(), kRoute));
  }
  for (auto& q : quick) {
    EXPECT_EQ(q->join().body, expected.body);
  }
  EXPECT_EQ(holder.join().status, 200);
  EXPECT_EQ(slow.join().status, 200);
  for (auto& q : quick) {
    EXPECT_LT(q->answered() + milliseconds(500), slow.answered())
        << "a quick request waited for the slow one";
  }
  products.join();
  orders.join();
}

// A transaction keeps its connection to itself until it ends: other requests wait for a lane (and
// past the bound get the usual answer) rather than sending statements into it.
TEST_F(CoreWaitTest, ATransactionKeepsItsConnectionUntilItEnds) {
  orders_fixture::Seed(db()).numbering(61, std::nullopt, 0);
  TestServer s(db().name(), {{"DB_POOL_SIZE", "1"}, {"WORKER_WAIT_TIMEOUT", "1"}});
  ASSERT_TRUE(s.running());
  auto expected = s.get(kRoute);
  ASSERT_EQ(expected.status, 200) << expected.body;
  std::thread holder([&] {
    // The order creation's transaction stops at its first write to the orders table.
    db().exec("BEGIN; LOCK TABLE orders IN EXCLUSIVE MODE; SELECT pg_sleep(2); COMMIT");
  });
  std::this_thread::sleep_for(milliseconds(200));
  HttpResponse created;
  std::thread in_tx([&] {
    created = testing_support::http(
        s.port(), "POST", "/live/api/v1/mob/orders/createorder",
        R"({"tenantid":61,"locationid":3,"customerid":100,"orderdate":"2024-05-01 10:15:00",)"
        R"("deliverytime":"2024-05-02 18:00:00","orderstatus":"pending","itemcount":1,)"
        R"("items":[{"productid":501,"productname":"Rice","orderqty":2,"price":12.5}]})");
  });
  std::this_thread::sleep_for(milliseconds(400));
  auto start = steady_clock::now();
  auto late = s.get(kRoute);
  EXPECT_EQ(late.body,
            R"({"code":500,"message":"timed out waiting for a free database connection","status":false})");
  EXPECT_GE(steady_clock::now() - start, milliseconds(900));
  holder.join();
  in_tx.join();
  EXPECT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(db().scalar("SELECT count(*) FROM orders WHERE tenantid = 61"), "1");
  EXPECT_EQ(s.get(kRoute).body, expected.body);
}

}  // namespace
