/*
 * Gives integration tests a throwaway PostgreSQL database, a child process running the real
 * server, and an HTTP client to talk to it. ServerTest builds the database first and then the
 * server on first use, keeps both in function-local statics, and tears them down in reverse order.
 * Requests go through http(), which also logs answers when recording is on. Server output goes to
 * files under /tmp, which are read back for failure messages and sanitizer reports. Helpers report
 * trouble as non-fatal test failures and return an empty or default result, so callers keep
 * running after an error.
 */
#include "support/harness.hpp"

#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // A variable set to the empty string counts as unset and gives the fallback.
  return v && *v ? v : fallback;
}

std::string lower(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return s;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string, with no failure reported.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The caller owns the handle and must pass it to PQfinish, even when the connection failed.
PGconn* connect(const std::string& db) {
  std::string conninfo =
      "host=" + TestDatabase::host() + " port=" + TestDatabase::port() + " user=postgres dbname=" + db;
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot connect to test database " << db << ": " << PQerrorMessage(c);
  }
  // By default libpq prints server notices to standard error; the empty callback keeps them out of
  // the test output.
  PQsetNoticeProcessor(
      c, [](void*, const char*) {}, nullptr);
  return c;
}

boost::asio::ip::tcp::endpoint loopback(int port) {
  return {boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)};
}

bool port_open(int port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket s(io);
  boost::system::error_code ec;
  s.connect(loopback(port), ec);
  return !ec;
}

// Requests sent as bad input on purpose (BadInput scopes open), process-wide: a test's helper
// threads send on its behalf.
std::atomic<int> bad_input_scopes{0};

// With ANSWERS_DIR set, every answer is appended to <dir>/<test binary>.jsonl, one JSON line
// each, for the check against docs/openapi.json that runs after the suites (tools/conformance).
void record_answer(const std::string& method, const std::string& target, const HttpResponse& r) {
  // Read once per process, so changing ANSWERS_DIR after the first answer has no effect.
  static const char* dir = std::getenv("ANSWERS_DIR");
  if (dir == nullptr || *dir == '\0') {
    return;
  }
  static std::mutex lock;
  // Opened at the first recorded answer. The kernel ends comm with a newline and cuts it to 15
  // characters; the pid keeps processes with equal names apart. For example, "orders_test\n" in
  // process 412 gives orders_test.412.jsonl.
  static std::ofstream out = [] {
    std::string name = read_file("/proc/self/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) {
      name.pop_back();
    }
    return std::ofstream(std::string(dir) + "/" + name + "." + std::to_string(getpid()) + ".jsonl",
                         std::ios::app);
  }();
  // The counter is read when the answer is recorded, so a BadInput scope must stay open until
  // http() returns.
  boost::json::object line{{"method", method},   {"target", target},
                           {"status", r.status}, {"type", r.header("content-type")},
                           {"body", r.body},     {"bad_input", bad_input_scopes.load() > 0}};
  std::lock_guard<std::mutex> hold(lock);
  out << boost::json::serialize(line) << '\n';
  out.flush();
}

}  // namespace

BadInput::BadInput() {
  // A counter rather than a flag lets scopes nest or overlap across threads: closing one leaves
  // the others in force.
  ++bad_input_scopes;
}
BadInput::~BadInput() {
  --bad_input_scopes;
}

boost::json::value HttpResponse::json() const {
  boost::json::error_code ec;
  auto v = boost::json::parse(body, ec);
  // The expectation is non-fatal, so a body that does not parse still returns to the caller, as a
  // JSON null.
  EXPECT_FALSE(ec) << "not JSON: " << body;
  return v;
}

HttpResponse http(int port, const std::string& method, const std::string& target, const std::string& body,
                  const std::string& content_type,
                  const std::vector<std::pair<std::string, std::string>>& headers) {
  namespace beast = boost::beast;
  namespace bhttp = beast::http;
  // Stays at status 0 with no headers if the connection fails or no complete response header
  // arrives.
  HttpResponse r;
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  beast::error_code ec;
  stream.connect(loopback(port), ec);
  if (ec) {
    ADD_FAILURE() << "cannot connect to port " << port;
    return r;
  }
  bhttp::request<bhttp::string_body> req;
  req.method_string(method);
  req.target(target);
  req.version(11);
  req.set(bhttp::field::host, "127.0.0.1");
  req.set(bhttp::field::connection, "close");
  for (const auto& [k, v] : headers) {
    // insert adds a field beside an existing one of the same name, so a caller can send
    // duplicates. A Content-Type given here is replaced below unless content_type is empty.
    req.insert(k, v);
  }
  // POST and PUT announce a length of 0 for an empty body, while a GET without a body sends
  // neither Content-Length nor Content-Type.
  if (!body.empty() || method == "POST" || method == "PUT") {
    if (!content_type.empty()) {
      req.set(bhttp::field::content_type, content_type);
    }
    req.content_length(body.size());
  }
  req.body() = body;
  // A server may answer and close before reading all of a body it refuses: read the answer anyway.
  bhttp::write(stream, req, ec);

  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  // Lifts the parser's default size limit so that large answers are read whole.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  // A HEAD answer may state a Content-Length without sending a body; without this the read would
  // wait for bytes that never come.
  parser.skip(method == "HEAD");
  bhttp::read(stream, buffer, parser, ec);
  // Tests the header rather than ec: an error after the header still yields an answer, with
  // whatever part of the body arrived.
  if (!parser.is_header_done()) {
    ADD_FAILURE() << "no HTTP response for " << method << " " << target << ": " << ec.message();
    return r;
  }
  auto& res = parser.get();
  r.status = static_cast<int>(res.result_int());
  for (const auto& field : res) {
    // A repeated header keeps only its last value, because each assignment overwrites the previous
    // one.
    r.headers[lower(std::string(field.name_string()))] = std::string(field.value());
  }
  r.body = std::move(res.body());
  record_answer(method, target, r);
  return r;
}

std::string TestDatabase::host() {
  return env_or("TEST_PG_HOST", "127.0.0.1");
}
std::string TestDatabase::port() {
  return env_or("TEST_PG_PORT", "55433");
}

TestDatabase::TestDatabase(const std::string& name) {
  std::random_device rd;
  // The name goes into SQL unquoted, where PostgreSQL folds it to lower case, but into the
  // connection string as it is. The caller's part must therefore be lower case and valid in an
  // identifier, such as "orderstest" giving t_orderstest_412_7731.
  name_ = "t_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(rd() % 100000);
  PGconn* c = connect("postgres");
  std::string sql = "CREATE DATABASE " + name_ + " TEMPLATE liveapi_template";
  PGresult* r = PQexec(c, sql.c_str());
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    ADD_FAILURE() << "create database: " << PQresultErrorMessage(r);
  }
  PQclear(r);
  PQfinish(c);
}

TestDatabase::~TestDatabase() {
  PGconn* c = connect("postgres");
  // FORCE ends sessions still open on the database, which would otherwise block the drop; IF
  // EXISTS covers a creation that failed.
  std::string sql = "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)";
  PQclear(PQexec(c, sql.c_str()));
  PQfinish(c);
}

sql_value::sql_value(double v) {
  // The shortest form of a double needs at most 24 characters, so 32 always suffice.
  char buf[32];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;  // shortest text that reads back the same
  text.emplace(buf, end);
}

sql_rows TestDatabase::run(const std::string& sql, const std::vector<sql_value>& values) {
  std::vector<const char*> texts;
  for (const auto& v : values) {
    // These pointers borrow from values, which must stay unchanged until the query has run; a null
    // pointer is sent as SQL NULL.
    texts.push_back(v.text ? v.text->c_str() : nullptr);
  }
  PGconn* c = connect(name_);
  // PQexec accepts several statements in one string, PQexecParams only one. The null type array
  // leaves parameter types to the server, and the final 0 asks for results as text.
  PGresult* r = values.empty() ? PQexec(c, sql.c_str())
                               : PQexecParams(c, sql.c_str(), static_cast<int>(texts.size()), nullptr,
                                              texts.data(), nullptr, nullptr, 0);
  sql_rows out;
  auto st = PQresultStatus(r);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    ADD_FAILURE() << "SQL failed: " << PQresultErrorMessage(r) << "\n" << sql;
  }
  for (int i = 0; i < PQntuples(r); ++i) {
    std::vector<std::string> row;
    for (int j = 0; j < PQnfields(r); ++j) {
      row.emplace_back(PQgetvalue(r, i, j));
    }
    out.push_back(std::move(row));
  }
  PQclear(r);
  PQfinish(c);
  return out;
}

std::string TestDatabase::first_cell(const sql_rows& rows) {
  return rows.empty() || rows[0].empty() ? std::string{} : rows[0][0];
}

int64_t TestDatabase::insert(const std::string& table, const std::vector<sql_column>& columns,
                             const std::string& key) {
  std::string names, placeholders;
  std::vector<sql_value> values;
  for (const auto& c : columns) {
    // Chosen before the push, so the first column gets no separator; the placeholder number is
    // taken after it, so numbering starts at $1. Columns id and name give "id, name" and "$1, $2".
    // Table and column names enter the SQL as written; only values are bound.
    const char* sep = values.empty() ? "" : ", ";
    values.push_back(c.value);
    names += sep + c.name;
    placeholders += sep + ("$" + std::to_string(values.size()));
  }
  std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + placeholders + ")";
  if (key.empty()) {
    run(sql, values);
    return 0;
  }
  std::string id = first_cell(run(sql + " RETURNING " + key, values));
  // A failed insert returns no row and so gives 0. The key must be an integer column, since stoll
  // throws on text that does not start with a number.
  return id.empty() ? 0 : std::stoll(id);
}

platform::db::Settings db_settings(const std::string& database, const std::string& password) {
  platform::db::Settings s;
  s.host = TestDatabase::host();
  s.port = TestDatabase::port();
  s.user = "postgres";
  s.password = password;
  s.name = database;
  s.sslmode = "disable";
  return s;
}

int free_port() {
  boost::asio::io_context io;
  // Binding to port 0 makes the kernel pick a port. The acceptor closes on return so that the
  // server can bind it; nothing holds it in between.
  boost::asio::ip::tcp::acceptor probe(io, loopback(0));
  return probe.local_endpoint().port();
}

namespace {
// Child side: replace the environment, redirect output, exec the server.
[[noreturn]] void exec_server(const std::map<std::string, std::string>& env, const std::string& cwd,
                              const std::string& out, const std::string& err) {
  // The sanitizers' options of the test run reach the server too.
  std::map<std::string, std::string> kept;
  // Copied into strings before clearenv, after which these variables can no longer be looked up.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) {
      kept[name] = v;
    }
  }
  ::clearenv();
  ::setenv("PATH", "/usr/bin:/bin", 1);
  ::setenv("TZ", "UTC", 1);
  for (const auto& [k, v] : kept) {
    ::setenv(k.c_str(), v.c_str(), 1);
  }
  // Applied last and overwriting, so the caller's entries win over PATH, TZ and the sanitizer
  // options.
  for (const auto& [k, v] : env) {
    ::setenv(k.c_str(), v.c_str(), 1);
  }
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
    // _Exit skips the exit handlers and buffered output that the forked child inherited from the
    // test process.
    std::_Exit(127);
  }
  // Opened after chdir, so a relative path would resolve inside cwd; both callers pass absolute
  // ones.
  int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(o, 1);
  ::dup2(e, 2);
  // A blocked signal stays blocked across exec, so the mask is emptied to let the server receive
  // SIGTERM whatever the test process had blocked.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execl(SERVER_BINARY, SERVER_BINARY, static_cast<char*>(nullptr));
  // Reached only if execl failed, since it does not return on success.
  std::_Exit(127);
}

// The first sanitizer report in a process's standard error, or "".
std::string sanitizer_report(const std::string& err) {
  // Marks are tried in this order, so an AddressSanitizer error is chosen even if a "runtime
  // error:" line stands earlier in the text.
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    if (size_t at = err.find(mark); at != std::string::npos) {
      // Backs up to the start of the marked line to keep its prefix. In "ready\n==7==ERROR:
      // AddressSanitizer" the mark is at 11 and the newline at 5, so the report starts at 6.
      size_t line = err.rfind('\n', at);
      return err.substr(line == std::string::npos ? 0 : line + 1, 6000);
    }
  }
  return {};
}

std::map<std::string, std::string> db_env(const std::string& database) {
  std::map<std::string, std::string> env{{"DB_HOST", TestDatabase::host()},
                                         {"DB_PORT", TestDatabase::port()},
                                         {"DB_USER", "postgres"},
                                         {"DB_PASSWORD", "test-secret-pw"},
                                         {"DB_NAME", database},
                                         {"DB_POOL_SIZE", "8"}};
  // A suite run again in another statement mode (ctest sets it).
  if (const char* mode = std::getenv("DB_PREPARED")) {
    env["DB_PREPARED"] = mode;
  }
  return env;
}
}  // namespace

TestServer::TestServer(const std::string& database, std::map<std::string, std::string> env) {
  port_ = free_port();
  auto full = db_env(database);
  full["LISTEN_PORT"] = std::to_string(port_);
  // Caller entries override the defaults. Overriding LISTEN_PORT would not change port_, which the
  // start-up poll and the request methods use.
  for (auto& [k, v] : env) {
    full[k] = v;
  }
  std::string base = "/tmp/liveapi-server-" + std::to_string(::getpid()) + "-" + std::to_string(port_);
  out_path_ = base + ".out";
  err_path_ = base + ".err";
  std::string cwd = "/tmp";
  pid_ = ::fork();
  if (pid_ == 0) {
    exec_server(full, cwd, out_path_, err_path_);
  }
  // Up to 30 s: a sanitized server on a loaded machine can take several seconds to listen.
  for (int i = 0; i < 1200 && !port_open(port_); ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The process is already reaped, so its pid may be reused; -1 stops later calls from
      // signalling or waiting for it.
      pid_ = -1;
      ADD_FAILURE() << "server exited at start: " << stderr_text();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

TestServer::~TestServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Read once the process has ended, so its output is complete, and before the files are removed.
  if (std::string report = sanitizer_report(stderr_text()); !report.empty()) {
    ADD_FAILURE() << "the server reported:\n" << report;
  }
  ::unlink(out_path_.c_str());
  ::unlink(err_path_.c_str());
}

int TestServer::stop() {
  signal(SIGTERM);
  return wait();
}

void TestServer::signal(int sig) const {
  // The guard matters because kill with pid -1 signals every process the user is allowed to
  // signal.
  if (pid_ > 0) {
    ::kill(pid_, sig);
  }
}

int TestServer::wait() {
  // A server already waited for gives -1, the same value as one ended by a signal.
  if (pid_ <= 0) {
    return -1;
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string TestServer::stdout_text() const {
  return read_file(out_path_);
}
std::string TestServer::stderr_text() const {
  return read_file(err_path_);
}

Finished run_server_to_exit(const std::map<std::string, std::string>& env, const std::string& cwd,
                            int seconds) {
  Finished f;
  // The port number only makes the file names distinct; the server is not told to listen on it.
  std::string base = "/tmp/liveapi-run-" + std::to_string(::getpid()) + "-" + std::to_string(free_port());
  std::string out = base + ".out", err = base + ".err";
  int pid = ::fork();
  if (pid == 0) {
    exec_server(env, cwd, out, err);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // waitpid returns 0 while the child still runs. The steady clock keeps the deadline independent
  // of wall-clock changes.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A run killed at the deadline gives -1, while 127 can mean that the child could not enter cwd
  // or start the binary.
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  f.out = read_file(out);
  f.err = read_file(err);
  if (std::string report = sanitizer_report(f.err); !report.empty()) {
    ADD_FAILURE() << "the server reported:\n" << report;
  }
  ::unlink(out.c_str());
  ::unlink(err.c_str());
  return f;
}

namespace {
std::unique_ptr<TestDatabase>& shared_db() {
  static std::unique_ptr<TestDatabase> db;
  return db;
}
std::unique_ptr<TestServer>& shared_server() {
  static std::unique_ptr<TestServer> s;
  return s;
}
}  // namespace

TestDatabase& ServerTest::db() {
  if (!shared_db()) {
    // No suite is current outside a running one, hence the fixed name. Lower case is needed for
    // the database name to match after PostgreSQL folds it.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_suite();
    std::string name = info ? lower(info->name()) : "suite";
    shared_db() = std::make_unique<TestDatabase>(name);
  }
  return *shared_db();
}

TestServer& ServerTest::server() {
  if (!shared_server()) {
    shared_server() = std::make_unique<TestServer>(db().name());
  }
  return *shared_server();
}

void ServerTest::TearDownTestSuite() {
  // A clean shutdown, so a sanitized build also checks for leaks on the way out.
  if (shared_server() && shared_server()->running()) {
    int status = shared_server()->stop();
    EXPECT_EQ(status, 0) << shared_server()->stderr_text();
  }
  // The server goes first because it uses the database. Emptying both pointers makes a later suite
  // in the same binary build a new pair.
  shared_server().reset();
  shared_db().reset();
}

}  // namespace testing_support
