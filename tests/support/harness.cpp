#include "support/harness.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string lower(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return s;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

PGconn* connect(const std::string& db) {
  std::string conninfo =
      "host=" + TestDatabase::host() + " port=" + TestDatabase::port() + " user=postgres dbname=" + db;
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot connect to test database " << db << ": " << PQerrorMessage(c);
  }
  PQsetNoticeProcessor(
      c, [](void*, const char*) {}, nullptr);
  return c;
}

bool port_open(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

}  // namespace

boost::json::value HttpResponse::json() const {
  boost::json::error_code ec;
  auto v = boost::json::parse(body, ec);
  EXPECT_FALSE(ec) << "not JSON: " << body;
  return v;
}

HttpResponse http(int port, const std::string& method, const std::string& target, const std::string& body,
                  const std::string& content_type,
                  const std::vector<std::pair<std::string, std::string>>& headers) {
  HttpResponse r;
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    ADD_FAILURE() << "cannot connect to port " << port;
    return r;
  }
  std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& [k, v] : headers) {
    req += k + ": " + v + "\r\n";
  }
  if (!body.empty() || method == "POST" || method == "PUT") {
    if (!content_type.empty()) {
      req += "Content-Type: " + content_type + "\r\n";
    }
    req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  req += "\r\n" + body;
  size_t sent = 0;
  while (sent < req.size()) {
    ssize_t n = ::send(s, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      break;
    }
    sent += static_cast<size_t>(n);
  }
  std::string raw;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) {
      break;
    }
    raw.append(buf, static_cast<size_t>(n));
  }
  ::close(s);
  auto head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos) {
    ADD_FAILURE() << "no HTTP response for " << method << " " << target;
    return r;
  }
  std::istringstream head(raw.substr(0, head_end));
  std::string line;
  std::getline(head, line);
  r.status = std::atoi(line.substr(9, 3).c_str());
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string v = line.substr(colon + 1);
      while (!v.empty() && v.front() == ' ') {
        v.erase(0, 1);
      }
      r.headers[lower(line.substr(0, colon))] = v;
    }
  }
  r.body = raw.substr(head_end + 4);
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
  std::string sql = "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)";
  PQclear(PQexec(c, sql.c_str()));
  PQfinish(c);
}

void TestDatabase::exec(const std::string& sql) {
  PGconn* c = connect(name_);
  PGresult* r = PQexec(c, sql.c_str());
  auto st = PQresultStatus(r);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    ADD_FAILURE() << "SQL failed: " << PQresultErrorMessage(r) << "\n" << sql;
  }
  PQclear(r);
  PQfinish(c);
}

std::vector<std::vector<std::string>> TestDatabase::query(const std::string& sql) {
  std::vector<std::vector<std::string>> out;
  PGconn* c = connect(name_);
  PGresult* r = PQexec(c, sql.c_str());
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    ADD_FAILURE() << "query failed: " << PQresultErrorMessage(r) << "\n" << sql;
  } else {
    for (int i = 0; i < PQntuples(r); ++i) {
      std::vector<std::string> row;
      for (int j = 0; j < PQnfields(r); ++j) {
        row.emplace_back(PQgetvalue(r, i, j));
      }
      out.push_back(std::move(row));
    }
  }
  PQclear(r);
  PQfinish(c);
  return out;
}

std::string TestDatabase::scalar(const std::string& sql) {
  auto rows = query(sql);
  return rows.empty() || rows[0].empty() ? std::string{} : rows[0][0];
}

int free_port() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

namespace {
// Child side: replace the environment, redirect output, exec the server.
[[noreturn]] void exec_server(const std::map<std::string, std::string>& env, const std::string& cwd,
                              const std::string& out, const std::string& err) {
  ::clearenv();
  ::setenv("PATH", "/usr/bin:/bin", 1);
  ::setenv("TZ", "UTC", 1);
  for (const auto& [k, v] : env) {
    ::setenv(k.c_str(), v.c_str(), 1);
  }
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) {
    std::_Exit(127);
  }
  int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(o, 1);
  ::dup2(e, 2);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execl(SERVER_BINARY, SERVER_BINARY, static_cast<char*>(nullptr));
  std::_Exit(127);
}

std::map<std::string, std::string> db_env(const std::string& database) {
  return {{"DB_HOST", TestDatabase::host()},
          {"DB_PORT", TestDatabase::port()},
          {"DB_USER", "postgres"},
          {"DB_PASSWORD", "test-secret-pw"},
          {"DB_NAME", database},
          {"DB_POOL_SIZE", "8"}};
}
}  // namespace

TestServer::TestServer(const std::string& database, std::map<std::string, std::string> env) {
  port_ = free_port();
  auto full = db_env(database);
  full["LISTEN_PORT"] = std::to_string(port_);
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
  for (int i = 0; i < 200 && !port_open(port_); ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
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
  ::unlink(out_path_.c_str());
  ::unlink(err_path_.c_str());
}

int TestServer::stop() {
  signal(SIGTERM);
  return wait();
}

void TestServer::signal(int sig) const {
  if (pid_ > 0) {
    ::kill(pid_, sig);
  }
}

int TestServer::wait() {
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
  std::string base = "/tmp/liveapi-run-" + std::to_string(::getpid()) + "-" + std::to_string(free_port());
  std::string out = base + ".out", err = base + ".err";
  int pid = ::fork();
  if (pid == 0) {
    exec_server(env, cwd, out, err);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  f.out = read_file(out);
  f.err = read_file(err);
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
  shared_server().reset();
  shared_db().reset();
}

}  // namespace testing_support
