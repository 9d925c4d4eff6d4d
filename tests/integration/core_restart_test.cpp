// A database restart, and a database that freezes, while the server runs: on a PostgreSQL
// cluster of the test's own, so the shared test cluster is never disturbed.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/db/db.hpp"
#include "support/harness.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using testing_support::free_port;
using testing_support::HttpResponse;
using testing_support::TestServer;

// GET routes that read the database once their handlers are built.
const char* const kRoutes[] = {"/live/api/v1/web/utils/getapptypes", "/live/api/v1/web/users/getallusers"};

class PrivateCluster {
 public:
  PrivateCluster() : port_(std::to_string(free_port())) {
    char tmpl[] = "/tmp/liveapi-restart-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    start();
    psql("-qc 'create database live'");
    psql("-d live -q -o /dev/null -v ON_ERROR_STOP=1 -f " SOURCE_DIR "/sql/schema.sql");
  }
  ~PrivateCluster() {
    stop();
    std::filesystem::remove_all(dir_);
  }
  void start() { sh(SOURCE_DIR "/scripts/pg.sh start " + dir_ + " " + port_); }
  void stop() { sh(SOURCE_DIR "/scripts/pg.sh stop " + dir_); }
  const std::string& port() const { return port_; }
  int postmaster_pid() const {
    std::ifstream in(dir_ + "/data/postmaster.pid");
    int pid = 0;
    in >> pid;
    return pid;
  }

 private:
  static void sh(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }
  void psql(const std::string& args) { sh("psql -h 127.0.0.1 -p " + port_ + " -U postgres " + args); }

  std::string port_;
  std::string dir_;
};

platform::db::Settings settings(const std::string& port) {
  platform::db::Settings s;
  s.host = "127.0.0.1";
  s.port = port;
  s.user = "postgres";
  s.password = "unused";
  s.name = "live";
  s.sslmode = "disable";
  return s;
}

TEST(CoreRestart, ServingSurvivesADatabaseRestart) {
  PrivateCluster cluster;
  TestServer server("live", {{"DB_HOST", "127.0.0.1"}, {"DB_PORT", cluster.port()}});
  ASSERT_TRUE(server.running());
  platform::db::Db db(settings(cluster.port()));

  std::vector<int> before;
  for (const char* route : kRoutes) {
    auto r = server.get(route);
    EXPECT_EQ(r.header("content-type"), "application/json") << route;
    before.push_back(r.status);
  }
  auto pid = db.value<int64_t>("SELECT pg_backend_pid()");
  ASSERT_TRUE(pid) << pid.error().message;

  cluster.stop();
  // While the database is down: JSON failures, never a dropped request or a crash.
  for (const char* route : kRoutes) {
    auto r = server.get(route);
    EXPECT_TRUE(r.status == 500 || r.status == 501) << route << " " << r.status;
    EXPECT_EQ(r.header("content-type"), "application/json") << route;
  }
  testing::internal::CaptureStdout();
  auto down = db.value<int64_t>("SELECT 1");
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(down);
  EXPECT_FALSE(down.error().message.empty());

  cluster.start();
  // Afterwards every request is answered as before the restart, from the first one on.
  for (int round = 0; round < 10; ++round) {
    for (size_t i = 0; i < std::size(kRoutes); ++i) {
      auto r = server.get(kRoutes[i]);
      EXPECT_EQ(r.status, before[i]) << kRoutes[i] << " round " << round << ": " << r.body;
    }
  }
  auto after = db.value<int64_t>("SELECT pg_backend_pid()");
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_NE(*after, *pid);

  EXPECT_EQ(server.stop(), 0);
  // Statement traces may go to standard error; an abort or an uncaught exception may not.
  EXPECT_EQ(server.stderr_text().find("terminate called"), std::string::npos);
}

// Stops processes (SIGSTOP), as a host that hangs would; they go on when this ends.
class Stopped {
 public:
  explicit Stopped(std::vector<int> pids) : pids_(std::move(pids)) {
    for (int pid : pids_) {
      ::kill(pid, SIGSTOP);
    }
  }
  ~Stopped() { resume(); }
  void resume() {
    for (int pid : pids_) {
      ::kill(pid, SIGCONT);
    }
    pids_.clear();
  }

 private:
  std::vector<int> pids_;
};

TEST(CoreRestart, AFrozenDatabaseHoldsOneRequestForItsBoundAndTheNextFailAtOnceUntilItAnswers) {
  PrivateCluster cluster;
  // The worst wait (docs/RELIABILITY.md): WORKER_WAIT_TIMEOUT + max(DB_STATEMENT_TIMEOUT + 2 s,
  // DB_CONNECT_TIMEOUT) = 2 + max(1 + 2, 10) = 12 s. The bounds below only catch a hang: far
  // above the formula, and for the requests that must not wait, far below the connect time-out.
  TestServer server("live", {{"DB_HOST", "127.0.0.1"},
                             {"DB_PORT", cluster.port()},
                             {"DB_POOL_SIZE", "1"},
                             {"DB_STATEMENT_TIMEOUT", "1"},
                             {"DB_CONNECT_TIMEOUT", "10"},
                             {"WORKER_WAIT_TIMEOUT", "2"}});
  ASSERT_TRUE(server.running());
  const char* route = kRoutes[0];
  auto expected = server.get(route);
  ASSERT_EQ(expected.status, 200) << expected.body;

  std::vector<int> pids{cluster.postmaster_pid()};
  {
    platform::db::Db db(settings(cluster.port()));
    auto rows =
        db.query("SELECT pid FROM pg_stat_activity WHERE datname = 'live' AND pid <> pg_backend_pid()");
    ASSERT_TRUE(rows) << rows.error().message;
    for (int r = 0; r < rows->size(); ++r) {
      pids.push_back(std::stoi(std::string(rows->text(r, 0))));
    }
  }
  ASSERT_GE(pids.size(), 2u);  // the postmaster and the server's session
  Stopped frozen(pids);

  auto timed = [&] {
    auto start = steady_clock::now();
    HttpResponse r = server.get(route);
    return std::make_pair(r, steady_clock::now() - start);
  };
  // The request on the stopped session waits out the statement bound and its margin.
  auto [first, waited] = timed();
  EXPECT_EQ(first.body, R"({"code":500,"message":"no answer from the database within 3 s","status":false})");
  EXPECT_GE(waited, milliseconds(2900));
  EXPECT_LT(waited, seconds(36));
  // Then the database is known down: the next requests get the route's error answer at once
  // instead of each waiting out a new connection to a silent database.
  for (int i = 0; i < 3; ++i) {
    auto [next, took] = timed();
    EXPECT_EQ(next.status, 500);
    EXPECT_EQ(next.header("content-type"), "application/json");
    EXPECT_NE(next.body.find("database unavailable: no answer from the database within 3 s"),
              std::string::npos)
        << next.body;
    EXPECT_LT(took, seconds(5));
  }

  // Serving resumes once the reconnect in the background gets its answer.
  frozen.resume();
  HttpResponse after;
  auto resumed = steady_clock::now();
  while (after.body != expected.body && steady_clock::now() - resumed < seconds(30)) {
    std::this_thread::sleep_for(milliseconds(100));
    after = server.get(route);
  }
  EXPECT_EQ(after.body, expected.body);
  EXPECT_NE(server.stdout_text().find("not answering, statements fail at once until it does"),
            std::string::npos);
  EXPECT_NE(server.stdout_text().find("answering again"), std::string::npos);
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
