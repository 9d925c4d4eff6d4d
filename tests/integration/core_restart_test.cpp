// A database restart while the server runs: on a PostgreSQL cluster of this test's own, so the
// shared test cluster is never disturbed.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/db/db.hpp"
#include "support/harness.hpp"

namespace {

using testing_support::free_port;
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

}  // namespace
