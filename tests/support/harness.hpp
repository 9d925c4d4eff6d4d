#pragma once
// Integration test support: a database of its own per test binary (copied from the schema
// template that scripts/test.sh prepares), the real server binary running against it, and a
// small HTTP client.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/db.hpp"

namespace testing_support {

struct HttpResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string{} : it->second;
  }
  // The body parsed as JSON (fails the test when it is not JSON).
  boost::json::value json() const;
};

// Marks the requests sent while it lives as bad input on purpose: their answers are exempt from
// the check against the API description (tools/conformance). Open one around such requests only:
//   { BadInput bad; auto r = server().post(path, "{not json"); ... }
class BadInput {
 public:
  BadInput();
  ~BadInput();
  BadInput(const BadInput&) = delete;
  BadInput& operator=(const BadInput&) = delete;
};

// One HTTP/1.1 exchange on a fresh connection; with ANSWERS_DIR set, its answer is recorded.
HttpResponse http(int port, const std::string& method, const std::string& target,
                  const std::string& body = {}, const std::string& content_type = "application/json",
                  const std::vector<std::pair<std::string, std::string>>& headers = {});

// A value bound to a $n placeholder, sent as text and typed by the server from where it stands;
// NULL when empty (nullptr, std::nullopt).
struct sql_value {
  std::optional<std::string> text;

  sql_value(std::nullptr_t) {}
  sql_value(const char* v) : text(v) {}
  sql_value(std::string v) : text(std::move(v)) {}
  sql_value(bool v) : text(v ? "true" : "false") {}
  template <std::integral T>
  sql_value(T v) : text(std::to_string(v)) {}
  sql_value(double v);
  template <typename T>
  sql_value(const std::optional<T>& v) : text(v ? sql_value(*v).text : std::nullopt) {}
};

// One column of a row to insert.
struct sql_column {
  std::string name;
  sql_value value;
};

using sql_rows = std::vector<std::vector<std::string>>;

// A database of the test's own, dropped at the end.
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& name);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& name() const { return name_; }
  // Runs SQL; fails the test on error. Values fill the placeholders $1, $2, ... in order;
  // without values the text may hold several statements.
  template <typename... Values>
  void exec(const std::string& sql, const Values&... values) {
    run(sql, {sql_value(values)...});
  }
  // Rows as text ("" for NULL); fails the test on error.
  template <typename... Values>
  sql_rows query(const std::string& sql, const Values&... values) {
    return run(sql, {sql_value(values)...});
  }
  // First column of the first row, "" when none.
  template <typename... Values>
  std::string scalar(const std::string& sql, const Values&... values) {
    return first_cell(run(sql, {sql_value(values)...}));
  }
  // Inserts one row and returns its `key` column (0 when no key is named).
  int64_t insert(const std::string& table, const std::vector<sql_column>& columns,
                 const std::string& key = {});

  static std::string host();
  static std::string port();

 private:
  sql_rows run(const std::string& sql, const std::vector<sql_value>& values);
  static std::string first_cell(const sql_rows& rows);

  std::string name_;
};

// The server binary running against a database.
class TestServer {
 public:
  // Extra environment entries are applied on top of the database settings.
  TestServer(const std::string& database, std::map<std::string, std::string> env = {});
  ~TestServer();

  int port() const { return port_; }
  int pid() const { return pid_; }
  HttpResponse get(const std::string& target) const { return http(port_, "GET", target); }
  HttpResponse post(const std::string& target, const std::string& body) const {
    return http(port_, "POST", target, body);
  }
  HttpResponse put(const std::string& target, const std::string& body) const {
    return http(port_, "PUT", target, body);
  }
  HttpResponse del(const std::string& target) const { return http(port_, "DELETE", target); }

  // Sends SIGTERM and waits; returns the exit status.
  int stop();
  // Sends a signal and returns at once.
  void signal(int sig) const;
  // Waits for the process to end; returns the exit status (-1 when a signal ended it).
  int wait();
  bool running() const { return pid_ > 0; }
  std::string stdout_text() const;
  std::string stderr_text() const;

 private:
  int pid_ = -1;
  int port_ = 0;
  std::string out_path_, err_path_;
};

// Runs the server binary in the foreground with the given environment (nothing inherited but
// PATH) and working directory; returns {exit status, stdout, stderr}. Kills it after `seconds`.
struct Finished {
  int status = -1;
  std::string out, err;
};
Finished run_server_to_exit(const std::map<std::string, std::string>& env, const std::string& cwd,
                            int seconds);

// A free TCP port on 127.0.0.1.
int free_port();

// Database handle settings for a test database (user postgres, no TLS) with the given password.
platform::db::Settings db_settings(const std::string& database, const std::string& password);

// One database and one server shared by every test of a binary:
//   class OrdersTest : public testing_support::ServerTest {};
// then use db() and server() in TEST_F bodies.
class ServerTest : public ::testing::Test {
 public:
  static TestDatabase& db();
  static TestServer& server();
  static void TearDownTestSuite();
};

}  // namespace testing_support
