// The admin listener (probes and metrics) and the access log, through the real server.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "raw_socket.hpp"
#include "support/harness.hpp"

namespace {

using testing_support::free_port;
using testing_support::http;
using testing_support::ServerTest;
using testing_support::TestServer;

// GET on this path is expected to answer 200 and POST 405, so one path exercises both a matched
// route and the unmatched series.
constexpr const char* kAppTypes = "/live/api/v1/web/utils/getapptypes";
constexpr const char* kTenantCustomers = "/live/api/v1/web/customers/gettenantcustomers";

// Every sample line of a Prometheus text page: "name{labels}" -> value; fails on a line that is
// neither a comment nor "series value".
std::map<std::string, double> parse_metrics(const std::string& text) {
  std::map<std::string, double> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    // The value follows the last space, so a space inside a label value does no harm: `a{x="b c"}
    // 3` splits into `a{x="b c"}` and 3.
    auto space = line.rfind(' ');
    // gtest's ASSERT macros need a void function, so the check is a non-fatal EXPECT and the
    // branch below skips the bad line.
    EXPECT_NE(space, std::string::npos) << line;
    if (space == std::string::npos) {
      continue;
    }
    std::string series = line.substr(0, space);
    EXPECT_FALSE(out.contains(series)) << "twice: " << series;
    // std::stod also reads "+Inf" and "NaN", which the text format allows; text that is no number
    // throws and so fails the calling test.
    out[series] = std::stod(line.substr(space + 1));
  }
  return out;
}

// Builds the map key that parse_metrics() yields, so the label order must match the page: method,
// route, then the extra labels. `more` has to bring its own leading comma: with `,le="1"` the key
// ends in `route="/r",le="1"}`.
std::string series(const std::string& name, const std::string& method, const std::string& route,
                   const std::string& more = "") {
  return name + "{method=\"" + method + "\",route=\"" + route + "\"" + more + "}";
}

class OpsAdminTest : public ServerTest {
 protected:
  // Runs once for the suite, so its tests share one server whose counters keep growing. Tests
  // therefore compare counters before and after instead of expecting absolute values. The pool
  // size of 3 is what the connection gauges are checked against.
  static void SetUpTestSuite() {
    admin_port = free_port();
    ops = std::make_unique<TestServer>(
        db().name(),
        std::map<std::string, std::string>{
            {"ADMIN_PORT", std::to_string(admin_port)}, {"ACCESS_LOG", "1"}, {"DB_POOL_SIZE", "3"}});
  }
  static void TearDownTestSuite() {
    // The server works on the database named by db(), so it goes before the base class tears its
    // own things down.
    ops.reset();
    ServerTest::TearDownTestSuite();
  }
  static testing_support::HttpResponse admin(const std::string& path) {
    return http(admin_port, "GET", path);
  }

  static inline int admin_port = 0;
  static inline std::unique_ptr<TestServer> ops;
};

TEST_F(OpsAdminTest, ProbesAnswerOnTheAdminPortOnly) {
  auto live = admin("/livez");
  EXPECT_EQ(live.status, 200);
  EXPECT_EQ(live.body, "ok\n");
  auto ready = admin("/readyz");
  EXPECT_EQ(ready.status, 200) << ready.body;
  EXPECT_EQ(ready.body, "ready\n");
  EXPECT_EQ(admin("/metrics").header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  // None of it on the API's port, with the admin listener on or (the shared server) off.
  for (const char* path : {"/livez", "/readyz", "/metrics", "/openapi.json", "/docs", "/live/api/metrics"}) {
    EXPECT_EQ(ops->get(path).status, 404) << path;
    EXPECT_EQ(server().get(path).status, 404) << path;
  }
}

// The page is built into the binary: it must be the committed one, byte for byte.
TEST_F(OpsAdminTest, ReferencePageIsTheCommittedOne) {
  std::ifstream in(SOURCE_DIR "/docs/reference.html", std::ios::binary);
  std::stringstream committed;
  committed << in.rdbuf();
  ASSERT_FALSE(committed.str().empty());
  auto page = admin("/docs");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_TRUE(page.body == committed.str())
      << "served " << page.body.size() << " bytes, committed " << committed.str().size();
}

TEST_F(OpsAdminTest, MetricsCountKnownRequests) {
  auto before = parse_metrics(admin("/metrics").body);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(ops->get(kAppTypes).status, 200);
  }
  EXPECT_EQ(ops->get("/live/api/no/such/route").status, 404);
  EXPECT_EQ(ops->post(kAppTypes, "{}").status, 405);
  auto page = admin("/metrics");
  ASSERT_EQ(page.status, 200);
  auto m = parse_metrics(page.body);
  auto added = [&](const std::string& name) { return m[name] - before[name]; };

  EXPECT_EQ(added(series("http_requests_total", "GET", kAppTypes, ",status=\"200\"")), 3);
  EXPECT_EQ(added(series("http_requests_total", "", "unmatched", ",status=\"404\"")), 1);
  EXPECT_EQ(added(series("http_requests_total", "", "unmatched", ",status=\"405\"")), 1);
  // The admin listener's own requests are not counted.
  for (const auto& [name, value] : m) {
    EXPECT_EQ(name.find("metrics\""), std::string::npos) << name;
  }

  // The histogram: cumulative buckets ending in +Inf == count.
  double previous = 0;
  for (const char* le : {"0.0005", "0.001", "0.01", "0.1", "1", "10", "+Inf"}) {
    double v = m[series("http_request_duration_seconds_bucket", "GET", kAppTypes,
                        ",le=\"" + std::string(le) + "\"")];
    EXPECT_GE(v, previous) << le;
    previous = v;
  }
  EXPECT_EQ(previous, m[series("http_request_duration_seconds_count", "GET", kAppTypes)]);
  EXPECT_EQ(added(series("http_request_duration_seconds_count", "GET", kAppTypes)), 3);
  double sum = added(series("http_request_duration_seconds_sum", "GET", kAppTypes));
  EXPECT_GT(sum, 0);
  EXPECT_LT(sum, 30);

  EXPECT_EQ(m["http_requests_in_flight"], 0);
  EXPECT_EQ(m["db_connections_max"], 3);
  EXPECT_GE(m["db_connections_open"], 1);
  EXPECT_LE(m["db_connections_open"], 3);  // the workers' only: start-up closed its own
  EXPECT_EQ(m["db_connections_in_use"], 0);
  EXPECT_EQ(m["db_connections_idle"], m["db_connections_open"]);
  EXPECT_EQ(m["db_connections_waiting"], 0);
  // The requests' statements went out in shared round trips, each carrying at least one.
  EXPECT_GE(added("db_round_trips_total"), 1);
  EXPECT_GE(m["db_round_trip_requests_total"], m["db_round_trips_total"]);
  for (const char* name : {"db_connections_waits_total", "db_connections_wait_seconds_total",
                           "db_errors_total", "http_worker_wait_timeouts_total", "readiness_checks_total",
                           "readiness_failures_total", "log_lines_dropped_total"}) {
    EXPECT_TRUE(m.contains(name)) << name;
  }
  // Without a read replica there is nothing to say about one.
  EXPECT_FALSE(m.contains("db_replica_in_use"));
  EXPECT_FALSE(m.contains("db_replica_lag_seconds"));
}

TEST_F(OpsAdminTest, AccessLogLineHasNoSecretsAndKeepsASaneRequestId) {
  // The route declares tenantid and pageno safe to log and keyword private; it does not read
  // password or tag.
  auto kept =
      http(ops->port(), "GET",
           std::string(kTenantCustomers) + "?tenantid=7&pageno=2&keyword=alice&password=hunter2&tag=x", "",
           "application/json", {{"X-Request-Id", "trace-42.a:b_c"}});
  ASSERT_EQ(kept.status, 200);
  // X-Request-Id is logged, not answered: the answers' headers stay as they are.
  EXPECT_EQ(kept.header("x-request-id"), "");
  // Three places for a secret at once: the body, the Authorization header and a request id with a
  // tab and spaces, which is not accepted as an id.
  http(ops->port(), "POST", "/live/api/v1/web/users/applogin", R"({"password":"body-secret"})",
       "application/json",
       {{"X-Request-Id", "bad id\twith spaces"}, {"Authorization", "Bearer header-secret"}});
  // %0a is an encoded newline: it must stay encoded in the log, or the path could start a line of
  // its own. The id of 65 characters is refused for its length, as its letters are ordinary.
  http(ops->port(), "GET", "/live/api/x%0aforged", "", "application/json",
       {{"X-Request-Id", std::string(65, 'a')}});
  // A line is written just after its answer is sent.
  std::string log;
  // Waits at most about 2 seconds (100 rounds of 20 ms) for the line of the last request sent.
  for (int i = 0; i < 100 && log.find("x%0aforged") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = ops->stderr_text();
  }
  EXPECT_NE(log.find(" access method=GET path=/live/api/v1/web/customers/gettenantcustomers"
                     "?tenantid=7&pageno=2&keyword=*&password=*&tag=* status=200 duration_ms="),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" request_id=trace-42.a:b_c\n"), std::string::npos) << log;
  const std::string long_id(65, 'a');
  for (const std::string& secret : {std::string("alice"), std::string("hunter2"), std::string("body-secret"),
                                    std::string("header-secret"), std::string("bad id"), long_id}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  // An id that is not sane is replaced by a fresh one; a line cannot be split.
  auto line_of = [&](const std::string& needle) {
    // Returns the whole line around the needle, without its newline. For the first line rfind
    // gives npos, and npos + 1 wraps to 0, the start of the log. A missing needle fails the
    // expectation, but the lambda still returns some text.
    auto at = log.find(needle);
    EXPECT_NE(at, std::string::npos) << needle << "\n" << log;
    auto start = log.rfind('\n', at) + 1;
    return log.substr(start, log.find('\n', at) - start);
  };
  for (const auto& line : {line_of("path=/live/api/v1/web/users/applogin status="),
                           line_of("path=/live/api/x%0aforged status=404")}) {
    // "request_id=" has 11 characters. The rest of the line is taken as the id, so the size check
    // also proves that the id is the last field.
    auto id = line.substr(line.find("request_id=") + 11);
    EXPECT_EQ(id.size(), 16u) << line;
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
  }
}

TEST_F(OpsAdminTest, RequestsRefusedWhileBeingReadAreCountedAndLogged) {
  auto before = parse_metrics(admin("/metrics").body);
  // Ends after a complete header line but without the blank line, so that each case can add its
  // own headers and end the head itself.
  const std::string head = "POST /live/api/v1/web/users/applogin HTTP/1.1\r\nHost: x\r\n";
  struct Case {
    std::string bytes;
    int status;
  };
  // In turn: two lengths that contradict each other, a declared length over the limit, and one
  // oversized header. The second case sends no body, so the 413 has to come from the declared
  // length alone; a server waiting for the body would not answer.
  for (const Case& c : {Case{head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
                        Case{head + "X-Request-Id: too-big\r\nContent-Length: 5000000\r\n\r\n", 413},
                        Case{head + "X-Big: " + std::string(5000, 'a') + "\r\n\r\n", 431}}) {
    raw_socket s(ops->port());
    s.send_raw(c.bytes);
    EXPECT_EQ(s.read_response().first, c.status);
  }
  auto m = parse_metrics(admin("/metrics").body);
  for (const char* status : {"400", "413", "431"}) {
    std::string name =
        series("http_requests_total", "", "unmatched", ",status=\"" + std::string(status) + "\"");
    EXPECT_EQ(m[name] - before[name], 1) << status;
  }
  // The access log has a line for each; method and path when the head was read in full.
  std::string log;
  // The 431 case is sent last, so its status serves as the sign that the log has caught up.
  for (int i = 0; i < 100 && log.find("status=431") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = ops->stderr_text();
  }
  EXPECT_NE(log.find(" access method=POST path=/live/api/v1/web/users/applogin status=413 duration_ms="),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" request_id=too-big\n"), std::string::npos) << log;
  // For the 400 and 431 cases the method and path stay empty, while the 413 above has both, and
  // its request id too.
  EXPECT_NE(log.find(" access method= path= status=400 duration_ms="), std::string::npos) << log;
  EXPECT_NE(log.find(" access method= path= status=431 duration_ms="), std::string::npos) << log;
}

TEST_F(OpsAdminTest, NothingIsAddedByDefault) {
  // A request comes first, so that there is something an access log would have written.
  ASSERT_EQ(server().get(kAppTypes).status, 200);
  EXPECT_EQ(server().stderr_text().find("access "), std::string::npos);
  EXPECT_EQ(server().stdout_text().find("access "), std::string::npos);
}

// A cluster of this test's own, so stopping and pausing it disturbs no other test.
class Cluster {
 public:
  Cluster() : port_(std::to_string(free_port())) {
    // mkdtemp replaces the X's in place, so the template must be a writable array and not a string
    // literal.
    char tmpl[] = "/tmp/liveapi-ops-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    sh("start");
    std::string psql = "psql -h 127.0.0.1 -p " + port_ + " -U postgres ";
    // Creates the database "live" that the readiness test names when it starts its server. It can
    // connect because sh("start") comes first.
    EXPECT_EQ(std::system((psql + "-qc 'create database live'").c_str()), 0);
    EXPECT_EQ(std::system((psql + "-d live -q -o /dev/null -f " SOURCE_DIR "/sql/schema.sql").c_str()), 0);
  }
  ~Cluster() {
    // Stopped before its directory is removed, so that no running server loses its files.
    sh("stop");
    std::filesystem::remove_all(dir_);
  }
  // Runs pg.sh with the directory, and for "start" the port as well: `pg.sh start <dir> <port>`
  // but `pg.sh stop <dir>`. A failed ASSERT leaves just this function, not the test that called
  // it.
  void sh(const std::string& what) {
    std::string cmd = SOURCE_DIR "/scripts/pg.sh " + what + " " + dir_ + (what == "start" ? " " + port_ : "");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // SIGSTOP or SIGCONT to the postmaster: paused, it accepts connections and never answers.
  void signal(int sig) {
    // The first line of postmaster.pid is the postmaster's process id. It is read at each call
    // because a restart changes it.
    std::ifstream pidfile(dir_ + "/data/postmaster.pid");
    pid_t pid = 0;
    pidfile >> pid;
    // Must hold before kill(): a pid of 0 would signal the test's own process group, and SIGSTOP
    // would freeze the test run.
    ASSERT_GT(pid, 0);
    ::kill(pid, sig);
  }
  const std::string& port() const { return port_; }

 private:
  std::string port_;
  std::string dir_;
};

TEST(OpsReadiness, NotReadyWhileTheDatabaseIsPausedOrStopped) {
  // Declared before the server, so it is destroyed after it: the server is gone before its
  // database stops.
  Cluster cluster;
  int admin_port = free_port();
  TestServer server("live", {{"DB_HOST", "127.0.0.1"},
                             {"DB_PORT", cluster.port()},
                             {"ADMIN_PORT", std::to_string(admin_port)},
                             {"READY_TIMEOUT_MS", "400"}});
  ASSERT_TRUE(server.running());
  auto ready = [&] { return http(admin_port, "GET", "/readyz"); };
  ASSERT_EQ(ready().status, 200);
  ASSERT_EQ(server.get(kAppTypes).status, 200);

  cluster.signal(SIGSTOP);
  auto start = std::chrono::steady_clock::now();
  auto paused = ready();
  auto took = std::chrono::steady_clock::now() - start;
  // Resumed before anything is checked, so the database runs again whatever the checks below find.
  cluster.signal(SIGCONT);
  EXPECT_EQ(paused.status, 503);
  EXPECT_NE(paused.body.find("within 400 ms"), std::string::npos) << paused.body;
  // The probe must give up near its 400 ms limit; the 2 seconds leave room for a slow machine.
  EXPECT_LT(took, std::chrono::seconds(2));
  // Liveness does not depend on the database.
  EXPECT_EQ(http(admin_port, "GET", "/livez").status, 200);
  EXPECT_EQ(ready().status, 200);

  // Taken after the paused probe and the recovery, so exactly one probe, the failed one below,
  // lies between the two snapshots.
  auto before = parse_metrics(http(admin_port, "GET", "/metrics").body);
  cluster.sh("stop");
  EXPECT_EQ(ready().status, 503);
  EXPECT_EQ(server.get(kAppTypes).status, 500);
  auto m = parse_metrics(http(admin_port, "GET", "/metrics").body);
  EXPECT_GE(m["db_errors_total"], 1);
  // The alert on readiness counts the probes and their failures.
  EXPECT_EQ(m["readiness_checks_total"] - before["readiness_checks_total"], 1);
  EXPECT_EQ(m["readiness_failures_total"] - before["readiness_failures_total"], 1);
  EXPECT_GE(before["readiness_failures_total"], 1);  // the paused database's
  cluster.sh("start");
  // The cluster is back on the same port, and the running server must find it again without a
  // restart.
  EXPECT_EQ(ready().status, 200);

  // Shutting down: not ready at once, while requests are still served during the pause.
  server.signal(SIGTERM);
  // Gives the signal time to take effect; the checks that follow must still fall within the pause
  // before the server exits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto stopping = ready();
  EXPECT_EQ(stopping.status, 503);
  EXPECT_EQ(stopping.body, "not ready: shutting down\n");
  EXPECT_EQ(server.get(kAppTypes).status, 200);
  // A shutdown by SIGTERM must end in exit status 0, not in death by signal.
  EXPECT_EQ(server.wait(), 0);
}

}  // namespace
