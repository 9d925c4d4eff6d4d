// The server process: configuration, start-up lines and fatal messages, the stock request
// table step, and the shutdown that keeps serving for two seconds.
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/harness.hpp"

namespace {

using testing_support::Finished;
using testing_support::free_port;
using testing_support::run_server_to_exit;
using testing_support::TestDatabase;
using testing_support::TestServer;

// Runs the server as a separate process and judges it from outside: exit status, exact output,
// HTTP answers and what start-up leaves in the database. One server and its database are shared by
// the suite, while most tests launch short-lived servers that end by themselves. To take start-up
// through its database steps and still have it end, a test gives the new server the shared
// server's port, so that it stops at the listen step. The shutdown tests signal servers of their
// own and leave the shared one running. The password below is a recognisable text that must not
// turn up in any output searched for it.
constexpr const char* kPassword = "Pw-n0t-for-logs";
// The whole standard output of a start-up that reached its database. It is mostly compared as a
// complete string, so an extra line fails the test as surely as a missing one.
constexpr const char* kStartLines =
    "🌐 Connecting to databases...\n✅ Database connected\n✅ Database connections established!\n";
// A log line: local date and time, a space, the text.
const std::string kStamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )";
// Any route that only answers JSON and writes no trace (the app types listing traces its statement).
constexpr const char* kRoute = "/live/api/v1/mob/partners/getriderinfo";

// A working directory of its own, with an optional .env file.
class WorkDir {
 public:
  // mkdtemp replaces the X's in place, which is why the template is a writable array. An empty
  // argument writes no .env at all, rather than an empty one.
  explicit WorkDir(const std::string& env_file = {}) {
    char tmpl[] = "/tmp/liveapi-cwd-XXXXXX";
    path_ = ::mkdtemp(tmpl);
    if (!env_file.empty()) {
      std::ofstream(path_ + "/.env") << env_file;
    }
  }
  ~WorkDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class CoreProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The servers inherit this process's descriptor limit: raised as far as allowed, so that the
    // start-up lines are those of a host whose limit leaves room for the default connection cap
    // (a lower one adds a line with the cap it sets).
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
      // Raises the soft limit to 65536 where the hard limit permits and never lowers it. From a
      // soft limit of 1024, a hard limit of 4096 gives min(4096, 65536) = 4096, and one of 1048576
      // gives 65536.
      lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, std::max<rlim_t>(lim.rlim_cur, 65536));
      ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    database_ = new TestDatabase("coreprocess");
    server_ = new TestServer(database_->name());
  }
  static void TearDownTestSuite() {
    // The reverse of the set-up order: the server goes before the database it is connected to.
    delete server_;
    delete database_;
  }

  // The settings of a server that can reach the test database.
  static std::map<std::string, std::string> env(const std::string& database) {
    // Each call returns a new map, so a test can erase or overwrite entries without affecting the
    // others.
    return {{"DB_HOST", TestDatabase::host()},
            {"DB_PORT", TestDatabase::port()},
            {"DB_USER", "postgres"},
            {"DB_PASSWORD", kPassword},
            {"DB_NAME", database},
            {"DB_POOL_SIZE", "2"}};
  }

  // Runs a server to its end in a fresh directory (no .env unless given).
  static Finished run(const std::map<std::string, std::string>& vars, const std::string& env_file = {}) {
    // The directory object outlives the run, so the server's working directory exists until the
    // process has ended and is removed only then.
    WorkDir dir(env_file);
    Finished f = run_server_to_exit(vars, dir.path(), 30);
    // Checked here so that every test that starts a server through this helper also covers
    // password leaks, failed starts included.
    EXPECT_EQ(f.out.find(kPassword), std::string::npos) << f.out;
    EXPECT_EQ(f.err.find(kPassword), std::string::npos) << f.err;
    return f;
  }

  // A second server on the running server's port: it connects, runs the schema step and then
  // fails to listen.
  static Finished run_until_listen(const std::string& database, const std::string& env_file = {},
                                   std::map<std::string, std::string> vars = {}) {
    // Relies on the shared server holding its port; with the port free, the new server would have
    // no reason to stop here. The caller's variables are applied last and so win over the
    // defaults, the port included.
    auto all = env(database);
    all["LISTEN_PORT"] = std::to_string(server_->port());
    for (auto& [k, v] : vars) {
      all[k] = v;
    }
    return run(all, env_file);
  }

  static std::string listen_failure() {
    // The result is a regular expression, because kStamp is a pattern. Used with regex_match it
    // must cover all of standard error, so any other message there fails the test.
    return kStamp + "Server failed to start:listen tcp4 :" + std::to_string(server_->port()) +
           ": Address already in use\n";
  }

  // Created and deleted by the suite's set-up and tear-down, so one server start serves all the
  // tests that only need a running server.
  static TestDatabase* database_;
  static TestServer* server_;
};
TestDatabase* CoreProcessTest::database_ = nullptr;
TestServer* CoreProcessTest::server_ = nullptr;

TEST_F(CoreProcessTest, StartUpPrintsItsLinesInOrderAndNothingElse) {
  ASSERT_TRUE(server_->running());
  // The request comes before the output is read, so a line printed while answering it would break
  // the comparison as well.
  EXPECT_EQ(server_->get(kRoute).header("content-type"), "application/json");
  EXPECT_EQ(server_->stdout_text(), kStartLines);
  EXPECT_EQ(server_->stderr_text(), "");
}

TEST_F(CoreProcessTest, AMissingRequiredVariableEndsStartUpNamingTheFirstInOrder) {
  // Variables under unset are removed and those under empty are set to "", and both must count as
  // missing. The name reported follows the server's order, not the kind of gap: with DB_NAME unset
  // and DB_PASSWORD empty, DB_PASSWORD is named.
  struct Case {
    std::vector<std::string> unset;
    std::vector<std::string> empty;
    const char* named;
  } cases[] = {
      {{"DB_HOST", "DB_NAME"}, {}, "DB_HOST"},
      {{"DB_HOST", "DB_USER", "DB_PASSWORD", "DB_NAME"}, {}, "DB_HOST"},
      {{}, {"DB_HOST"}, "DB_HOST"},
      {{"DB_USER"}, {}, "DB_USER"},
      {{}, {"DB_PASSWORD"}, "DB_PASSWORD"},
      {{"DB_NAME"}, {"DB_PASSWORD"}, "DB_PASSWORD"},
      {{"DB_NAME"}, {}, "DB_NAME"},
  };
  for (const auto& c : cases) {
    auto vars = env("unused");
    for (const auto& k : c.unset) {
      vars.erase(k);
    }
    for (const auto& k : c.empty) {
      vars[k] = "";
    }
    Finished f = run(vars);
    EXPECT_EQ(f.status, 1) << c.named;
    EXPECT_TRUE(
        std::regex_match(f.err, std::regex(kStamp + "Missing required env variable: " + c.named + "\n")))
        << f.err;
    // The connecting line is printed before the variables are checked, so it appears even though
    // no connection is tried.
    EXPECT_EQ(f.out, "🌐 Connecting to databases...\n");
  }
}

TEST_F(CoreProcessTest, AnUnreachableDatabaseEndsStartUpWithTheDriverText) {
  int port = free_port();
  auto vars = env("unused");
  vars["DB_PORT"] = std::to_string(port);
  Finished f = run(vars);
  EXPECT_EQ(f.status, 1);
  // A search anchored at the start, not a full match, because the driver's text may go on after
  // the part checked here.
  EXPECT_TRUE(std::regex_search(
      f.err,
      std::regex("^" + kStamp + "❌ Could not connect to database:connection to server at \"" +
                 TestDatabase::host() + "\", port " + std::to_string(port) + " failed: Connection refused")))
      << f.err;
  EXPECT_EQ(f.out, "🌐 Connecting to databases...\n");

  // This time the database server is reached but has no such database: the same prefix must be
  // followed by the driver's different reason.
  auto unknown = env("no_such_database_here");
  Finished g = run(unknown);
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("❌ Could not connect to database:"), std::string::npos) << g.err;
  EXPECT_NE(g.err.find("\"no_such_database_here\" does not exist"), std::string::npos) << g.err;
}

TEST_F(CoreProcessTest, TheDatabasePortDefaultsTo5433) {
  for (bool empty : {false, true}) {
    // Whether or not something listens on 5433 here, this database does not exist there.
    auto vars = env("no_such_database_here");
    // A fixed address lets the driver's message be compared literally, whatever host the test
    // database uses.
    vars["DB_HOST"] = "127.0.0.1";
    if (empty) {
      vars["DB_PORT"] = "";
    } else {
      vars.erase("DB_PORT");
    }
    Finished f = run(vars);
    EXPECT_EQ(f.status, 1);
    // A refused connection and an unknown database both produce a message with this beginning, so
    // the check depends on the port alone.
    EXPECT_NE(
        f.err.find("❌ Could not connect to database:connection to server at \"127.0.0.1\", port 5433 failed"),
        std::string::npos)
        << f.err;
  }
}

TEST_F(CoreProcessTest, DotEnvFillsOnlyMissingVariables) {
  TestDatabase fresh("coreprocess_env");
  auto vars = env(fresh.name());
  vars.erase("DB_HOST");
  vars.erase("DB_USER");
  vars["LISTEN_PORT"] = std::to_string(server_->port());
  // DB_HOST and DB_USER come only from .env. Its DB_NAME names no database and its DB_PASSWORD
  // differs: if either won over the environment, the run would not reach the listen step.
  std::string file = "# settings\n\nexport DB_HOST=" + TestDatabase::host() +
                     "\nDB_USER=\"postgres\"\nDB_NAME='no_such_database_here'\nDB_PASSWORD=other\n";
  // The file also exercises the syntax: a comment, a blank line, an export prefix and both kinds
  // of quotes. DB_HOST must lose its export prefix and DB_USER its quotes, or the run could not
  // connect and get as far as listening.
  Finished f = run(vars, file);
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out, kStartLines);
  EXPECT_TRUE(std::regex_match(f.err, std::regex(listen_failure()))) << f.err;

  // Without the file the process stops at the first missing variable.
  Finished g = run(vars);
  // The same settings fail without the file, which shows that the missing values really came from
  // it.
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("Missing required env variable: DB_HOST"), std::string::npos) << g.err;
}

TEST_F(CoreProcessTest, ASecondInstanceFailsToListenAfterConnectingAndCreatingTheStockRequestTable) {
  TestDatabase fresh("coreprocess_second");
  // to_regclass gives NULL for a relation that does not exist. Checking this first proves that the
  // table found afterwards was created by the run.
  ASSERT_EQ(fresh.scalar("SELECT to_regclass('stockrequests') IS NULL"), "t");
  Finished f = run_until_listen(fresh.name());
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out, kStartLines);
  EXPECT_TRUE(std::regex_match(f.err, std::regex(listen_failure()))) << f.err;

  // Reads the columns in table order with missing defaults as empty strings, so the comparison
  // pins names, types, defaults and order together.
  auto columns = fresh.query(
      "SELECT column_name, data_type, coalesce(column_default, '') FROM information_schema.columns "
      "WHERE table_name = 'stockrequests' ORDER BY ordinal_position");
  std::vector<std::vector<std::string>> expected = {
      {"requestid", "bigint", "nextval('stockrequests_requestid_seq'::regclass)"},
      {"tenantid", "bigint", ""},
      {"tenantname", "text", ""},
      {"locationid", "bigint", ""},
      {"locationname", "text", ""},
      {"productid", "bigint", ""},
      {"productname", "text", ""},
      {"productimage", "text", ""},
      {"qty", "bigint", ""},
      {"status", "text", "'Pending'::text"},
      {"created", "timestamp with time zone", ""},
      {"updated", "timestamp with time zone", ""},
  };
  EXPECT_EQ(columns, expected);
  // Follows the table's primary key index to the column it covers, since
  // information_schema.columns does not tell which column is the key.
  EXPECT_EQ(fresh.scalar("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                         "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = 'stockrequests'::regclass "
                         "AND i.indisprimary"),
            "requestid");
  // The running server did the same on its own database.
  EXPECT_EQ(
      database_->scalar("SELECT count(*) FROM information_schema.columns WHERE table_name = 'stockrequests'"),
      "12");
}

TEST_F(CoreProcessTest, AnIncompleteStockRequestTableGetsTheMissingColumnsAndKeepsItsRows) {
  TestDatabase fresh("coreprocess_partial");
  // Starts with three of the service's columns, two of them integer where the service would create
  // bigint, plus a column the service does not know and one row.
  fresh.exec(
      "CREATE TABLE stockrequests (requestid bigserial PRIMARY KEY, tenantid integer, qty integer, note "
      "text);"
      "INSERT INTO stockrequests (tenantid, qty, note) VALUES (5, 3, 'keep me')");
  Finished f = run_until_listen(fresh.name());
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out, kStartLines);

  auto columns = fresh.query(
      "SELECT column_name || ' ' || data_type FROM information_schema.columns "
      "WHERE table_name = 'stockrequests' ORDER BY ordinal_position");
  // The first four columns stay as they were, integer types included. The nine missing ones are
  // appended after note, in the order the service uses for a new table.
  std::vector<std::vector<std::string>> expected = {
      {"requestid bigint"},
      {"tenantid integer"},
      {"qty integer"},
      {"note text"},
      {"tenantname text"},
      {"locationid bigint"},
      {"locationname text"},
      {"productid bigint"},
      {"productname text"},
      {"productimage text"},
      {"status text"},
      {"created timestamp with time zone"},
      {"updated timestamp with time zone"},
  };
  EXPECT_EQ(columns, expected);
  // Adding a column with a default also fills the rows already there, so the old row reads
  // Pending. tenantname and created have no default and stay null, shown here as '-' and 't'.
  EXPECT_EQ(fresh.query("SELECT requestid, tenantid, qty, note, coalesce(tenantname, '-'), status, "
                        "created IS NULL FROM stockrequests"),
            (std::vector<std::vector<std::string>>{{"1", "5", "3", "keep me", "-", "Pending", "t"}}));
}

TEST_F(CoreProcessTest, ACompleteStockRequestTableIsLeftUnchanged) {
  TestDatabase fresh("coreprocess_complete");
  // Every column present, some with other types and defaults than the service would choose.
  fresh.exec(
      "CREATE TABLE stockrequests (requestid serial PRIMARY KEY, tenantid bigint, tenantname varchar(40), "
      "locationid bigint, locationname text, productid bigint, productname text, productimage text, "
      "qty numeric, status text DEFAULT 'Open', created timestamp, updated timestamptz);"
      "INSERT INTO stockrequests (tenantid, qty, status, created) VALUES (1, 2.5, 'Received', "
      "'2024-05-01 10:00');");
  // Covers length, default and nullability besides the type, so a column altered in any of these
  // ways would show.
  const std::string shape =
      "SELECT column_name, data_type, coalesce(character_maximum_length::text, ''), "
      "coalesce(column_default, ''), is_nullable FROM information_schema.columns "
      "WHERE table_name = 'stockrequests' ORDER BY ordinal_position";
  // Casts each row as a whole to text, so a changed value in any column shows without listing the
  // columns.
  const std::string rows = "SELECT stockrequests::text FROM stockrequests ORDER BY requestid";
  // The Idempotency-Key table is another start-up step's.
  const std::string relations =
      "SELECT relname, relkind FROM pg_class WHERE relnamespace = 'public'::regnamespace "
      "AND relname NOT LIKE 'idempotency_keys%' ORDER BY relname";
  // All three snapshots are taken before the run and repeated after it. The list of relations
  // would also reveal a sequence, index or table added beside the existing one.
  auto shape_before = fresh.query(shape);
  auto rows_before = fresh.query(rows);
  auto relations_before = fresh.query(relations);

  Finished f = run_until_listen(fresh.name());
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out, kStartLines);
  EXPECT_EQ(fresh.query(shape), shape_before);
  EXPECT_EQ(fresh.query(rows), rows_before);
  EXPECT_EQ(fresh.query(relations), relations_before);
}

TEST_F(CoreProcessTest, AFailingStockRequestStepDoesNotStopStartUp) {
  TestDatabase fresh("coreprocess_view");
  // A view of that name cannot be altered: the step fails and start-up goes on.
  fresh.exec("CREATE VIEW stockrequests AS SELECT 1 AS requestid");
  Finished f = run_until_listen(fresh.name());
  EXPECT_EQ(f.status, 1);
  // rfind from position 0 finds only a prefix, so further output may follow the start lines here.
  // Standard error must still hold nothing but the listen failure, which shows that start-up went
  // on past the failed step.
  EXPECT_EQ(f.out.rfind(kStartLines, 0), 0u) << f.out;
  EXPECT_TRUE(std::regex_match(f.err, std::regex(listen_failure()))) << f.err;
}

TEST_F(CoreProcessTest, ShutdownKeepsServingForTwoSecondsThatASecondSignalDoesNotShorten) {
  TestServer s(database_->name(), {{"DB_PASSWORD", kPassword}});
  ASSERT_TRUE(s.running());
  auto before = s.get(kRoute);
  ASSERT_NE(before.status, 0);

  // Taken before the signal, so the measured time covers the whole pause.
  auto start = std::chrono::steady_clock::now();
  s.signal(SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  auto during = s.get(kRoute);
  EXPECT_EQ(during.status, before.status);
  EXPECT_EQ(during.body, before.body);
  // Both signals arrive about 400 ms into the pause. The request about 600 ms later shows that
  // neither cut the serving short.
  s.signal(SIGTERM);
  s.signal(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(s.get(kRoute).status, before.status);
  int status = s.wait();
  auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(status, 0);
  // The lower bound allows 50 ms of tolerance below two seconds; the upper one leaves ample room
  // for a slow machine and catches a shutdown that hangs.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1950));
  EXPECT_LT(elapsed, std::chrono::milliseconds(6000));
  // Three signals were sent, yet the shutdown lines must appear once.
  EXPECT_EQ(s.stdout_text(),
            std::string(kStartLines) + "\nShutting down gracefully...\nShutdown complete.\n");
  EXPECT_EQ(s.stderr_text(), "");
}

TEST_F(CoreProcessTest, AnInterruptShutsDownTheSameWay) {
  TestServer s(database_->name(), {{"DB_PASSWORD", kPassword}});
  ASSERT_TRUE(s.running());
  s.signal(SIGINT);
  EXPECT_EQ(s.wait(), 0);
  EXPECT_EQ(s.stdout_text(),
            std::string(kStartLines) + "\nShutting down gracefully...\nShutdown complete.\n");
  // This server is not started through run(), so the search for the password is repeated here, for
  // a process that starts up fully and shuts down in order.
  EXPECT_EQ(s.stdout_text().find(kPassword), std::string::npos);
  EXPECT_EQ(s.stderr_text().find(kPassword), std::string::npos);
}

}  // namespace
