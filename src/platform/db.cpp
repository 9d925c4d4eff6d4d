/*
 * Runs SQL text with "?" placeholders against PostgreSQL through libpq and logs failed or slow
 * statements with passwords and PINs masked. The record helpers of Executor build a Statement and
 * hand it to run, which Db and Tx forward to a Connection. That Connection makes sure a session
 * exists, rewrites the text to $n form, executes it and wraps the result in Rows. Sessions are
 * kept per thread, so code inside a transaction callback and the Db it came from share one
 * Connection and its in_tx flag. A transaction must end on the session it began on, which is why
 * reconnecting and retrying happen only outside one.
 */
#include "platform/db.hpp"

#include <poll.h>

#include <cctype>
#include <chrono>
#include <unordered_map>

#include "platform/log.hpp"

namespace platform::db {
namespace {

using Clock = std::chrono::steady_clock;
// log_statement spells this limit out in its text, so both must change together.
constexpr auto kSlowStatement = std::chrono::milliseconds(200);

// libpq ends its messages with a newline, which would break the one-line log entries. A null
// message becomes an empty string, which server_error takes as "nothing to report".
std::string trim_newline(const char* s) {
  std::string out = s ? s : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
    out.pop_back();
  }
  return out;
}

// "ERROR: duplicate key value violates unique constraint "x" (SQLSTATE 23505)".
Error server_error(PGresult* r, PGconn* c) {
  // The non-localized severity keeps the text the same whatever language the server speaks;
  // servers that do not send it fall back to the localized one. The detail field is not used,
  // since it can quote row values.
  const char* sev = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (sev == nullptr) {
    sev = PQresultErrorField(r, PG_DIAG_SEVERITY);
  }
  const char* msg = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
  const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  // Errors raised by libpq itself, such as a lost connection, lack these fields. The text then
  // comes from the result, next from the connection, and last from a fixed phrase, so the message
  // is not empty. The sqlstate stays unset on this path.
  if (sev == nullptr || msg == nullptr || code == nullptr) {
    std::string text = trim_newline(PQresultErrorMessage(r));
    if (text.empty() && c != nullptr) {
      text = trim_newline(PQerrorMessage(c));
    }
    return make_error(text.empty() ? "database connection lost" : text);
  }
  Error e = make_error(std::string(sev) + ": " + msg + " (SQLSTATE " + code + ")");
  e.sqlstate = code;
  return e;
}

bool is_ident(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Compares the last part of a qualified name exactly, ignoring case: "u.Password" is cut to
// "Password" and matches, while "password_hash" does not. A new secret column has to be added here
// to be masked by name.
bool secret_column(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    name = name.substr(dot + 1);
  }
  std::string l = lower(name);
  return l == "password" || l == "pin";
}

// Positions of the "?" placeholders outside quotes and comments.
std::vector<size_t> placeholders(std::string_view t) {
  std::vector<size_t> out;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\'' || c == '"') {
      // A doubled quote stands for one quote inside the literal, so the scan stays inside: in
      // 'it''s ?' the "?" is text and not a placeholder. Afterwards i rests on the closing quote
      // and the loop steps past it.
      size_t j = i + 1;
      while (j < t.size()) {
        if (t[j] == c) {
          if (j + 1 < t.size() && t[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      i = j;
    } else if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
      while (i < t.size() && t[i] != '\n') {
        ++i;
      }
    } else if (c == '?') {
      out.push_back(i);
    }
  }
  return out;
}

// Which placeholders carry a password or PIN: "password = ?" and INSERT column lists.
std::vector<bool> secret_placeholders(std::string_view t, const std::vector<size_t>& marks) {
  std::vector<bool> secret(marks.size(), false);
  for (size_t k = 0; k < marks.size(); ++k) {
    // Walks left from the placeholder over blanks, comparison signs and blanks again to the name
    // before them. For "u.password = ?" the name found is "u.password", which marks the value as
    // secret. In "LOWER(?)" a bracket stands directly to the left, so no name is found.
    size_t i = marks[k];
    while (i > 0 && (t[i - 1] == ' ' || t[i - 1] == '\n' || t[i - 1] == '\t')) {
      --i;
    }
    while (i > 0 && (t[i - 1] == '=' || t[i - 1] == '<' || t[i - 1] == '>' || t[i - 1] == '!')) {
      --i;
    }
    while (i > 0 && (t[i - 1] == ' ' || t[i - 1] == '\n' || t[i - 1] == '\t')) {
      --i;
    }
    size_t end = i;
    while (i > 0 && is_ident(t[i - 1])) {
      --i;
    }
    if (end > i && secret_column(t.substr(i, end - i))) {
      secret[k] = true;
    }
  }
  // INSERT INTO t (a, b, ...) VALUES (x, y, ...): a placeholder inside the n-th value of a row
  // belongs to the n-th column, whatever else the values hold ("NOW()", "LOWER(?)"). Without a
  // VALUES list (INSERT ... SELECT ?, ?) the n-th placeholder is taken as the n-th column.
  size_t lead = t.find_first_not_of(" \t\r\n");
  std::string head = lead == std::string_view::npos ? std::string() : lower(t.substr(lead, 6));
  if (head == "insert") {
    auto open = t.find('(');
    auto close = t.find(')', open == std::string_view::npos ? 0 : open);
    if (open != std::string_view::npos && close != std::string_view::npos) {
      std::vector<std::string_view> cols;
      size_t s = open + 1;
      // The loop includes the closing bracket so that the last column, which no comma follows, is
      // stored too. Trimming to identifier characters removes blanks and quotes around a name.
      for (size_t i = open + 1; i <= close; ++i) {
        if (t[i] == ',' || i == close) {
          std::string_view col = t.substr(s, i - s);
          while (!col.empty() && !is_ident(col.front())) {
            col.remove_prefix(1);
          }
          while (!col.empty() && !is_ident(col.back())) {
            col.remove_suffix(1);
          }
          cols.push_back(col);
          s = i + 1;
        }
      }
      // The walk below knows a placeholder by its offset in the text, while the flags are indexed
      // by its number, so the offset is looked up in marks first.
      auto mark_secret = [&](size_t pos, size_t column) {
        for (size_t k = 0; k < marks.size(); ++k) {
          if (marks[k] == pos && column < cols.size() && secret_column(cols[column])) {
            secret[k] = true;
          }
        }
      };
      size_t after = close + 1;
      while (after < t.size() && std::isspace(static_cast<unsigned char>(t[after]))) {
        ++after;
      }
      if (lower(t.substr(after, 6)) == "values") {
        // Walk each row of the VALUES list, counting top-level commas; quotes are skipped.
        int depth = 0;
        // Example: for (authname,password) VALUES (LOWER(?),?) the first "?" is met at depth 2 in
        // column 0. The comma at depth 1 moves on to column 1, so the second "?" belongs to
        // password and is flagged. Commas inside a function call sit at depth 2 or more and do not
        // count.
        size_t column = 0;
        for (size_t i = after + 6; i < t.size(); ++i) {
          char c = t[i];
          if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < t.size() && !(t[j] == c && (j + 1 >= t.size() || t[j + 1] != c))) {
              j += t[j] == c ? 2 : 1;
            }
            i = j;
          } else if (c == '(') {
            // An opening bracket at depth 0 starts a new row, so in a multi-row insert the columns
            // count from zero again.
            if (depth++ == 0) {
              column = 0;
            }
          } else if (c == ')') {
            if (--depth < 0) {
              break;
            }
          } else if (c == ',' && depth == 1) {
            ++column;
          } else if (c == '?' && depth >= 1) {
            mark_secret(i, column);
          } else if (depth == 0 && !std::isspace(static_cast<unsigned char>(c)) && c != ',') {
            break;  // ON CONFLICT, RETURNING ...
          }
        }
      } else {
        // Counts only placeholders after the column list, so that n lines up with the columns.
        size_t n = 0;
        for (size_t k = 0; k < marks.size(); ++k) {
          if (marks[k] > close) {
            if (n < cols.size() && secret_column(cols[n])) {
              secret[k] = true;
            }
            ++n;
          }
        }
      }
    }
  }
  return secret;
}

bool looks_numeric(const std::string& v) {
  if (v.empty()) {
    return false;
  }
  for (char c : v) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '+' && c != 'e') {
      return false;
    }
  }
  return true;
}

// NULL is tested before the mask, so the log still shows whether a secret was missing. Quotes
// inside a value are doubled as in SQL: O'Brien is shown as 'O''Brien'. The result is for display;
// execution sends the values separately.
std::string render(const std::optional<std::string>& v, bool secret) {
  if (!v) {
    return "NULL";
  }
  if (secret) {
    return "'***'";
  }
  if (looks_numeric(*v)) {
    return *v;
  }
  std::string out = "'";
  for (char c : *v) {
    out += c;
    if (c == '\'') {
      out += '\'';
    }
  }
  return out + "'";
}

// A statement ready for libpq: values[0] belongs to $1, values[1] to $2 and so on. has_list marks
// a text that depends on the length of a list argument; such statements are sent unprepared, as
// each length would otherwise leave one more prepared statement in the session.
struct Flat {
  std::string sql;
  std::vector<std::optional<std::string>> values;
  bool has_list = false;
};

// The values must be pushed in the order in which to_dollar hands out numbers. An empty list keeps
// the two in step: it becomes NULL in the text, takes no number and adds no value.
Flat flatten(const Statement& st) {
  Flat f;
  f.sql = to_dollar(st.text, st.args);
  for (const Arg& a : st.args) {
    f.has_list = f.has_list || a.is_list();
    for (const auto& v : a.values()) {
      f.values.push_back(v);
    }
  }
  return f;
}

// Values travel as C strings, so a NUL would silently cut them short; the server refuses NUL in
// text anyway, so refuse it the same way before sending.
Status refuse_nul(const Flat& f) {
  for (const auto& v : f.values) {
    if (v && v->find('\0') != std::string::npos) {
      Error e = make_error("ERROR: invalid byte sequence for encoding \"UTF8\": 0x00 (SQLSTATE 22021)");
      e.sqlstate = "22021";
      return e;
    }
  }
  return {};
}

// A non-null error makes this a failure entry, a null one a slow-statement entry. The file and
// line are those stored in the statement, and the SQL goes through describe so that secrets are
// masked.
void log_statement(const Statement& st, Clock::duration elapsed, int64_t rows, const std::string* error) {
  double ms = std::chrono::duration<double, std::milli>(elapsed).count();
  char timing[64];
  std::snprintf(timing, sizeof timing, "[%.3fms] [rows:%lld] ", ms, static_cast<long long>(rows));
  std::string line = std::string(st.where.file_name()) + ":" + std::to_string(st.where.line()) + " ";
  if (error != nullptr) {
    line += *error + " ";
  } else {
    line += "SLOW SQL >= 200ms ";
  }
  line += timing;
  line += describe(st);
  log::console(line);
}

}  // namespace

// Lists are flattened into the same sequence: the arguments 5, {7,8} and NULL give "[5 7 8
// <nil>]".
std::string Query::shown() const {
  std::string out = "[";
  bool first = true;
  for (const Arg& a : args_) {
    for (const auto& v : a.values()) {
      out += first ? "" : " ";
      out += v ? *v : "<nil>";
      first = false;
    }
  }
  return out + "]";
}

// PQcmdTuples gives an empty string for commands that report no row count, such as BEGIN; that
// counts as 0, as does an object without a result.
int64_t Rows::affected() const {
  if (!res_) {
    return 0;
  }
  const char* n = PQcmdTuples(res_.get());
  return n && *n ? std::atoll(n) : 0;
}

// Columns are matched to fields by name, so their order in the query does not matter and unknown
// columns are ignored. A NULL leaves the field as it was. With stop_at_null the first NULL ends
// the scan, and the columns after it are not read even if they hold values.
void Rows::scan_into(int r, const RecordInfo& info, void* out, bool stop_at_null) const {
  int n = columns();
  for (int c = 0; c < n; ++c) {
    if (is_null(r, c)) {
      if (stop_at_null) {
        return;
      }
      continue;
    }
    int f = info.by_column(column(c));
    if (f < 0) {
      continue;
    }
    const Field& fl = info.fields[static_cast<size_t>(f)];
    fl.ops->from_db(text(r, c), type(c), fl.in(out));
  }
}

// Example: "a = ? AND id IN ?" with 5 and the list {7,8} becomes "a = $1 AND id IN ($2,$3)". The
// brackets of a list are added here, so the statement text must not supply them.
std::string to_dollar(std::string_view text, const std::vector<Arg>& args) {
  std::vector<size_t> marks = placeholders(text);
  std::string out;
  out.reserve(text.size() + marks.size() * 3);
  size_t prev = 0;
  int next = 1;
  for (size_t k = 0; k < marks.size(); ++k) {
    out.append(text.substr(prev, marks[k] - prev));
    prev = marks[k] + 1;
    if (k < args.size() && args[k].is_list()) {
      out += '(';
      // "IN ()" is a syntax error in PostgreSQL, while "IN (NULL)" is valid and matches no row.
      if (args[k].values().empty()) {
        out += "NULL";
      }
      for (size_t i = 0; i < args[k].values().size(); ++i) {
        if (i) {
          out += ',';
        }
        out += '$' + std::to_string(next++);
      }
      out += ')';
    } else {
      out += '$' + std::to_string(next++);
    }
  }
  out.append(text.substr(prev));
  return out;
}

// Builds the readable form of a statement for the log. A value is masked when the SQL text shows
// it belongs to a secret column or when the statement's own flags say so.
std::string describe(const Statement& st) {
  std::vector<size_t> marks = placeholders(st.text);
  std::vector<bool> secret = secret_placeholders(st.text, marks);
  std::string out;
  size_t prev = 0;
  for (size_t k = 0; k < marks.size(); ++k) {
    out.append(st.text.substr(prev, marks[k] - prev));
    prev = marks[k] + 1;
    // The flags may be fewer than the placeholders: the update helpers set them for the SET
    // columns only, so WHERE values are judged by the text alone.
    bool masked = secret[k] || (k < st.secret.size() && st.secret[k]);
    // A placeholder without an argument stays "?", so a statement with too few arguments can still
    // be logged.
    if (k >= st.args.size()) {
      out += '?';
      continue;
    }
    const Arg& a = st.args[k];
    if (a.is_list()) {
      out += '(';
      for (size_t i = 0; i < a.values().size(); ++i) {
        out += (i ? "," : "") + render(a.values()[i], masked);
      }
      out += ')';
    } else {
      out += render(a.values().front(), masked);
    }
  }
  out.append(st.text.substr(prev));
  return out;
}

// In a libpq connection string a quoted value needs a backslash before quotes and backslashes;
// without it, a password containing one would end early or change the settings after it. The time
// zone is set for the whole session, so it governs how the server reads and prints timestamps with
// time zone.
std::string connection_string(const Settings& s) {
  auto quote = [](const std::string& v) {
    std::string out = "'";
    for (char c : v) {
      if (c == '\'' || c == '\\') {
        out += '\\';
      }
      out += c;
    }
    return out + "'";
  };
  return "host=" + quote(s.host) + " user=" + quote(s.user) + " password=" + quote(s.password) +
         " dbname=" + quote(s.name) + " port=" + quote(s.port) + " sslmode=" + quote(s.sslmode) +
         " connect_timeout=" + quote(std::to_string(s.connect_timeout.count())) +
         " options='-c TimeZone=Asia/Kolkata'";
}

// One database session, owned by one thread.
class Connection {
 public:
  // Does not connect; the first ensure does. The settings are held by reference and read again at
  // each reconnect, so they must outlive this object.
  explicit Connection(const Settings& s) : settings_(s) {}
  ~Connection() { close(); }

  // Set and cleared by Db::transaction. While it is set, ensure keeps the present session, run_one
  // does not retry, and the first failure is stored in tx_error.
  bool in_tx = false;
  // The first statement that failed inside the open transaction. The server has then aborted
  // the transaction, whatever the caller did with that error.
  std::optional<Error> tx_error;

  // A usable connection, or the reason there is none. Outside a transaction a connection that
  // is broken, was closed by the server while idle, or is past its lifetime is replaced.
  Status ensure() {
    if (conn_ != nullptr && !in_tx) {
      if (Clock::now() - opened_ > settings_.max_lifetime) {
        close();
      } else if (PQstatus(conn_) == CONNECTION_OK) {
        // An idle connection has nothing to say. Input here is the server's goodbye (a restart,
        // a terminated backend): its message arrives first and the end of the stream after it,
        // so keep reading while there is input; the end of the stream marks the connection bad.
        for (int i = 0; i < 8 && PQstatus(conn_) == CONNECTION_OK; ++i) {
          pollfd p{PQsocket(conn_), POLLIN, 0};
          // A timeout of 0 only looks and does not wait, so a quiet connection leaves the loop on
          // its first pass.
          if (::poll(&p, 1, 0) <= 0 || PQconsumeInput(conn_) == 0) {
            break;
          }
        }
      }
      if (conn_ != nullptr && PQstatus(conn_) != CONNECTION_OK) {
        close();
      }
    }
    if (conn_ == nullptr) {
      // A new session would know nothing of the statements already run in this transaction, so the
      // caller gets an error instead of a reconnect.
      if (in_tx) {
        return make_error("database connection lost during the transaction");
      }
      conn_ = PQconnectdb(connection_string(settings_).c_str());
      if (PQstatus(conn_) != CONNECTION_OK) {
        // The text is copied first because it belongs to the connection that close frees. A failed
        // PQconnectdb still returns an object that has to be released.
        std::string text = trim_newline(PQerrorMessage(conn_));
        close();
        return make_error(text);
      }
      // Server notices ("already exists, skipping") are not the service's output.
      PQsetNoticeProcessor(
          conn_, [](void*, const char*) {}, nullptr);
      opened_ = Clock::now();
    }
    return {};
  }

  Result<Rows> run(const Statement& st) {
    // Only the first failure is kept: once the server has aborted the transaction, later
    // statements fail merely because of it and would hide the cause.
    auto r = run_one(st);
    if (!r && in_tx && !tx_error) {
      tx_error = r.error();
    }
    return r;
  }

  Result<std::vector<Rows>> run_batch(const std::vector<Statement>& sts) {
    auto r = run_many(sts);
    if (!r && in_tx && !tx_error) {
      tx_error = r.error();
    }
    return r;
  }

 private:
  Result<Rows> run_one(const Statement& st) {
    if (Status usable = ensure(); !usable) {
      log_statement(st, {}, 0, &usable.error().message);
      return usable.error();
    }
    auto start = Clock::now();
    Flat f = flatten(st);
    if (Status clean = refuse_nul(f); !clean) {
      return finish(st, start, clean.error());
    }
    // These pointers refer to the strings inside f, so f must stay alive and unchanged until the
    // call below returns.
    std::vector<const char*> values = pointers(f);
    PGresult* res;
    if (f.has_list) {
      res = PQexecParams(conn_, f.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                         nullptr, nullptr, 0);
    } else {
      auto name = prepared(f.sql, static_cast<int>(values.size()));
      if (!name) {
        return finish(st, start, name.error());
      }
      res = PQexecPrepared(conn_, name->c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                           nullptr, 0);
      // Outside a transaction the refused statement did not run, so it can be prepared anew.
      if (forget_if_stale(f.sql, res) && !in_tx) {
        // The statement was forgotten even if a transaction is open; there the error goes back to
        // the caller and a later run prepares it anew. Here it is tried once more, and a second
        // refusal is reported through finish like any other error.
        PQclear(res);
        name = prepared(f.sql, static_cast<int>(values.size()));
        if (!name) {
          return finish(st, start, name.error());
        }
        res = PQexecPrepared(conn_, name->c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                             nullptr, 0);
      }
    }
    return finish(st, start, res);
  }

  // Sends several statements in one libpq pipeline, which saves a round trip for each. The caller
  // gets one Rows per statement in the given order, or a single error and no partial result.
  Result<std::vector<Rows>> run_many(const std::vector<Statement>& sts) {
    // A single statement gains nothing from a pipeline; through run it also gets the retry for
    // stale statements and the slow-statement log.
    if (sts.size() == 1) {
      auto one = run(sts.front());
      if (!one) {
        return one.error();
      }
      return std::vector<Rows>{std::move(*one)};
    }
    if (Status usable = ensure(); !usable) {
      return usable.error();
    }
    auto start = Clock::now();
    std::vector<Flat> flats;
    std::vector<std::string> names;
    // Everything is prepared before pipeline mode starts, because PQprepare waits for its answer
    // and libpq refuses such calls inside a pipeline.
    for (const auto& st : sts) {
      flats.push_back(flatten(st));
      if (Status clean = refuse_nul(flats.back()); !clean) {
        return finish(st, start, clean.error()).error();
      }
      if (!flats.back().has_list) {
        auto name = prepared(flats.back().sql, static_cast<int>(flats.back().values.size()));
        if (!name) {
          return finish(st, start, name.error()).error();
        }
        names.push_back(*name);
      } else {
        // The empty name keeps names aligned with sts and tells the send loop to use the
        // unprepared form.
        names.emplace_back();
      }
    }
    if (PQenterPipelineMode(conn_) != 1) {
      return make_error(trim_newline(PQerrorMessage(conn_)));
    }
    for (size_t i = 0; i < sts.size(); ++i) {
      std::vector<const char*> values = pointers(flats[i]);
      int ok = names[i].empty()
                   ? PQsendQueryParams(conn_, flats[i].sql.c_str(), static_cast<int>(values.size()), nullptr,
                                       values.data(), nullptr, nullptr, 0)
                   : PQsendQueryPrepared(conn_, names[i].c_str(), static_cast<int>(values.size()),
                                         values.data(), nullptr, nullptr, 0);
      if (ok != 1) {
        break;
      }
    }
    // The sync point is sent even after the send loop stopped early: its result ends the read loop
    // below and lets the session leave pipeline mode.
    PQpipelineSync(conn_);
    std::vector<Rows> out;
    std::optional<Error> failure;
    size_t index = 0;
    for (;;) {
      PGresult* r = PQgetResult(conn_);
      // In a pipeline a null result only separates one statement from the next, so reading goes on
      // unless the connection is broken.
      if (r == nullptr) {
        if (PQstatus(conn_) != CONNECTION_OK) {
          break;
        }
        continue;  // end of one statement's results
      }
      ExecStatusType s = PQresultStatus(r);
      if (s == PGRES_PIPELINE_SYNC) {
        PQclear(r);
        break;
      }
      if (index < sts.size()) {
        if (s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK) {
          // Rows takes over the result here; in the other branches it must be cleared by hand.
          out.emplace_back(r);
        } else {
          // The batch is not repeated. Forgetting the statement makes the next call prepare it
          // again.
          forget_if_stale(flats[index].sql, r);
          // Statements after the failed one come back as PGRES_PIPELINE_ABORTED. They did not run,
          // so only the statement that caused the failure is logged and returned.
          if (!failure && s != PGRES_PIPELINE_ABORTED) {
            failure = server_error(r, conn_);
            log_statement(sts[index], Clock::now() - start, 0, &failure->message);
          }
          PQclear(r);
        }
        ++index;
      } else {
        PQclear(r);
      }
    }
    PQexitPipelineMode(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
      close();
      if (!failure) {
        failure = make_error("database connection lost");
      }
    }
    if (failure) {
      return *failure;
    }
    // Fewer results than statements means that some were not sent or not answered. Returning the
    // rest would break the match between results and statements.
    if (out.size() != sts.size()) {
      return make_error("database connection lost");
    }
    return out;
  }

  // A null pointer means SQL NULL to libpq, while an empty string stays an empty string.
  static std::vector<const char*> pointers(const Flat& f) {
    std::vector<const char*> v;
    v.reserve(f.values.size());
    for (const auto& x : f.values) {
      v.push_back(x ? x->c_str() : nullptr);
    }
    return v;
  }

  // Returns the name under which this session knows the SQL text, preparing it on first use. The
  // key is the $n text, so statements that differ only in their values share one entry. The server
  // infers the parameter types. A broken connection is closed here, so after an error callers must
  // not go on using conn_.
  Result<std::string> prepared(const std::string& sql, int nparams) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) {
      return it->second;
    }
    std::string name = "s" + std::to_string(++statements_);
    PGresult* r = PQprepare(conn_, name.c_str(), sql.c_str(), nparams, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      Error e = server_error(r, conn_);
      PQclear(r);
      if (PQstatus(conn_) != CONNECTION_OK) {
        close();
      }
      return e;
    }
    PQclear(r);
    prepared_.emplace(sql, name);
    return name;
  }

  Result<Rows> finish(const Statement& st, Clock::time_point start, const Error& e) {
    log_statement(st, Clock::now() - start, 0, &e.message);
    return e;
  }

  // Takes ownership of res: it is cleared on failure and passed to Rows on success. The error is
  // built before PQclear because its parts point into the result. A broken connection is closed so
  // that the next statement outside a transaction reconnects.
  Result<Rows> finish(const Statement& st, Clock::time_point start, PGresult* res) {
    auto elapsed = Clock::now() - start;
    ExecStatusType s = PQresultStatus(res);
    if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK) {
      Error e = server_error(res, conn_);
      PQclear(res);
      if (PQstatus(conn_) != CONNECTION_OK) {
        close();
      }
      log_statement(st, elapsed, 0, &e.message);
      return e;
    }
    Rows rows(res);
    if (elapsed > kSlowStatement) {
      log_statement(st, elapsed, s == PGRES_TUPLES_OK ? rows.size() : rows.affected(), nullptr);
    }
    return rows;
  }

  // Prepared statements end with the session, so the cache must be emptied too, or the next
  // session would be asked for names it does not have. in_tx is left alone, which lets ensure
  // report a connection lost during a transaction.
  void close() {
    if (conn_ != nullptr) {
      PQfinish(conn_);
      conn_ = nullptr;
    }
    prepared_.clear();
    statements_ = 0;
  }

  // When a table behind a prepared statement changes shape (another system added a column to a
  // "SELECT *" table), the server refuses that statement from then on. Forget it so that it is
  // prepared again; true when that happened.
  bool forget_if_stale(const std::string& sql, PGresult* res) {
    const char* code = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    if (code == nullptr || std::string_view(code) != "0A000") {
      return false;
    }
    return prepared_.erase(sql) > 0;
  }

  const Settings& settings_;
  PGconn* conn_ = nullptr;
  Clock::time_point opened_{};
  std::unordered_map<std::string, std::string> prepared_;
  uint64_t statements_ =
      0;  // names are never reused: a forgotten statement stays until the connection closes
};

// ---- Executor helpers ----

void Executor::log_not_found(const Statement& st) {
  // Runs nothing: it logs a statement as failed with zero time and zero rows.
  std::string text = "record not found";
  log_statement(st, {}, 0, &text);
}

Result<std::vector<Rows>> Executor::batch(std::vector<Statement> statements) {
  return run_batch(statements);
}

namespace {
// The three lists run in parallel: entry i of each describes the same column. The update helpers
// append their WHERE arguments to args alone.
struct Built {
  std::vector<std::string> columns;
  std::vector<Arg> args;
  std::vector<bool> secret;
};

// The suffix follows each element: {"a","b"} with "," and "=?" gives "a=?,b=?".
std::string join(const std::vector<std::string>& v, std::string_view sep, std::string_view suffix = {}) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) {
      out += sep;
    }
    out += v[i];
    out += suffix;
  }
  return out;
}

std::string marks(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += i ? ",?" : "?";
  }
  return out;
}

Arg text_arg(std::optional<std::string> v) {
  if (!v) {
    return Arg(nullptr);
  }
  return Arg(*v);
}

// A key or dbdefault field that is zero is left out so that the database fills it, for instance
// from the key's sequence. Other zero fields stay in the list, so an insert writes them and the
// column default does not apply.
Built insert_columns(const RecordInfo& info, const void* rec) {
  Built b;
  for (const Field& f : info.fields) {
    if (!f.is_column() || f.has(readonly)) {
      continue;
    }
    const void* p = f.in(rec);
    if ((f.has(key) || f.has(dbdefault)) && f.ops->is_zero(p)) {
      continue;
    }
    b.columns.push_back(f.column);
    b.args.push_back(text_arg(f.ops->to_param(p)));
    b.secret.push_back(secret_column(f.column));
  }
  return b;
}

// Relies on the key being the first column of the RETURNING clause. Without a row, or with a NULL,
// the record keeps the key it had.
void read_key(const RecordInfo& info, void* rec, const Rows& rows) {
  if (info.key >= 0 && rows.size() > 0 && rows.columns() > 0 && !rows.is_null(0, 0)) {
    const Field& k = info.fields[static_cast<size_t>(info.key)];
    k.ops->from_db(rows.text(0, 0), rows.type(0), k.in(rec));
  }
}

int64_t key_value(const RecordInfo& info, const void* rec) {
  if (info.key < 0) {
    return 0;
  }
  const Field& k = info.fields[static_cast<size_t>(info.key)];
  auto v = k.ops->to_param(k.in(rec));
  return v ? parse_int64(*v).value : 0;
}
}  // namespace

Statement Executor::insert_statement(const RecordInfo& info, const void* rec, std::source_location w) {
  Built b = insert_columns(info, rec);
  std::string sql = "INSERT INTO " + info.table;
  // With no column left, an empty column list would be a syntax error, so the row is requested
  // with DEFAULT VALUES.
  sql += b.columns.empty() ? " DEFAULT VALUES"
                           : " (" + join(b.columns, ",") + ") VALUES (" + marks(b.columns.size()) + ")";
  if (info.key >= 0) {
    sql += " RETURNING " + info.fields[static_cast<size_t>(info.key)].column;
  }
  return Statement{sql, b.args, w, b.secret};
}

// The record must have a key. Example: after a row with the explicit key 50 in a table whose
// sequence stands at 40, the sequence is set to 50 and the next generated key is 51. Otherwise it
// would reach 50 later and fail as a duplicate.
Statement Executor::sequence_past_keys(const RecordInfo& info, std::source_location w) {
  const std::string& k = info.fields[static_cast<size_t>(info.key)].column;
  return Statement{"SELECT setval(pg_get_serial_sequence('" + info.table + "','" + k + "'), (SELECT MAX(" +
                       k + ") FROM " + info.table + "))",
                   {},
                   w,
                   {}};
}

Result<int64_t> Executor::insert_record(const RecordInfo& info, void* rec, std::source_location w) {
  // Only a key above zero can meet the sequence (which counts from 1); moving the sequence to
  // the table's largest key when that is zero or less would fail the whole insert.
  bool explicit_key = info.key >= 0 && key_value(info, rec) > 0;
  // Whether the key was explicit had to be settled before this point, because read_key stores a
  // generated key in the record as well.
  auto rows = run(insert_statement(info, rec, w));
  if (!rows) {
    return rows.error();
  }
  read_key(info, rec, *rows);
  if (explicit_key) {
    auto moved = run(sequence_past_keys(info, w));
    if (!moved) {
      return moved.error();
    }
  }
  // The meaning of the result depends on the record: its key if it has one, otherwise the number
  // of rows inserted.
  return info.key >= 0 ? key_value(info, rec) : rows->affected();
}

// Table and column names go into the SQL text as they are; only the values travel as parameters.
// Names must therefore come from the code and not from input.
Result<int64_t> Executor::insert(std::string_view table, const Columns& cols, std::source_location w) {
  Built b;
  for (const auto& [c, a] : cols) {
    b.columns.push_back(c);
    b.args.push_back(a);
    b.secret.push_back(secret_column(c));
  }
  std::string sql = "INSERT INTO " + std::string(table) + " (" + join(b.columns, ",") + ") VALUES (" +
                    marks(b.columns.size()) + ")";
  auto rows = run(Statement{sql, b.args, w, b.secret});
  if (!rows) {
    return rows.error();
  }
  return rows->affected();
}

// Writes only fields that are not zero, so it cannot set a column to 0 or to an empty string;
// update_columns can. Key and readonly fields are skipped as well.
Result<int64_t> Executor::update_record(const RecordInfo& info, const void* rec, Sql where,
                                        std::vector<Arg> args) {
  Built b;
  for (const Field& f : info.fields) {
    if (!f.is_column() || f.has(readonly) || f.has(key)) {
      continue;
    }
    const void* p = f.in(rec);
    if (f.ops->is_zero(p)) {
      continue;
    }
    b.columns.push_back(f.column);
    b.args.push_back(text_arg(f.ops->to_param(p)));
    b.secret.push_back(secret_column(f.column));
  }
  // An empty SET list would be invalid SQL, so a record with nothing to write reports 0 rows
  // without reaching the database.
  if (b.columns.empty()) {
    return int64_t{0};
  }
  std::string sql =
      "UPDATE " + info.table + " SET " + join(b.columns, ",", "=?") + " WHERE " + std::string(where.text);
  // Placeholders are numbered from left to right and SET stands before WHERE, so the WHERE
  // arguments must follow the column values: "SET a=?,b=? WHERE id=?" takes a, b, id.
  for (auto& a : args) {
    b.args.push_back(std::move(a));
  }
  auto rows = run(Statement{sql, b.args, where.where, b.secret});
  if (!rows) {
    return rows.error();
  }
  return rows->affected();
}

// Writes the given columns exactly as passed, zero and empty values included.
Result<int64_t> Executor::update_columns(std::string_view table, const Columns& cols, Sql where,
                                         std::vector<Arg> args) {
  Built b;
  for (const auto& [c, a] : cols) {
    b.columns.push_back(c);
    b.args.push_back(a);
    b.secret.push_back(secret_column(c));
  }
  std::string sql = "UPDATE " + std::string(table) + " SET " + join(b.columns, ",", "=?") + " WHERE " +
                    std::string(where.text);
  for (auto& a : args) {
    b.args.push_back(std::move(a));
  }
  auto rows = run(Statement{sql, b.args, where.where, b.secret});
  if (!rows) {
    return rows.error();
  }
  return rows->affected();
}

Result<int64_t> Executor::upsert_record(const RecordInfo& info, void* rec, std::string_view conflict,
                                        const std::vector<std::string>& update_columns,
                                        std::source_location w) {
  Built b = insert_columns(info, rec);
  std::string sql = "INSERT INTO " + info.table + " (" + join(b.columns, ",") + ") VALUES (" +
                    marks(b.columns.size()) + ") ON CONFLICT (" + std::string(conflict) + ") DO UPDATE SET ";
  for (size_t i = 0; i < update_columns.size(); ++i) {
    // EXCLUDED is the row that the insert proposed, so on a conflict the listed columns take the
    // new values and the others keep the stored ones.
    sql += (i ? "," : "") + update_columns[i] + "=EXCLUDED." + update_columns[i];
  }
  if (info.key >= 0) {
    sql += " RETURNING " + info.fields[static_cast<size_t>(info.key)].column;
  }
  auto rows = run(Statement{sql, b.args, w, b.secret});
  if (!rows) {
    return rows.error();
  }
  // RETURNING also answers for an updated row, so the record ends up with the key of the row
  // stored in the table, whether it was new or already there.
  read_key(info, rec, *rows);
  return info.key >= 0 ? key_value(info, rec) : rows->affected();
}

// Brings a table up to the record and can be repeated: on an existing table CREATE does nothing
// and the ALTER statements add the missing columns. Columns that exist keep their type, and none
// is dropped. The first failure stops it, leaving earlier steps in place unless a transaction
// surrounds the call.
Status migrate(Executor& db, const RecordInfo& info) {
  std::string create = "CREATE TABLE IF NOT EXISTS " + info.table + " (";
  std::vector<std::string> adds;
  bool first = true;
  for (const Field& f : info.fields) {
    if (!f.is_column()) {
      continue;
    }
    // A field's own ddl wins, then a key becomes bigserial, which also creates the sequence that
    // inserts rely on; otherwise the type follows from the field.
    std::string type = !f.ddl.empty() ? f.ddl : f.has(key) ? "bigserial" : f.ops->sql_type;
    create += (first ? "" : ",") + f.column + " " + type + (f.has(key) ? " PRIMARY KEY" : "");
    first = false;
    adds.push_back("ALTER TABLE " + info.table + " ADD COLUMN IF NOT EXISTS " + f.column + " " + type);
  }
  create += ")";
  if (auto r = db.exec(Sql(create)); !r) {
    return r.error();
  }
  for (const auto& a : adds) {
    if (auto r = db.exec(Sql(a)); !r) {
      return r.error();
    }
  }
  return {};
}

// ---- handle and transactions ----

namespace {
// One session per thread and Db, so a session is not shared between threads and needs no lock.
thread_local std::unordered_map<const Db*, std::unique_ptr<Connection>> t_connections;
}

Db::~Db() {
  t_connections.erase(this);
}

Connection& Db::connection() {
  auto& slot = t_connections[this];
  if (!slot) {
    slot = std::make_unique<Connection>(settings_);
  }
  return *slot;
}

Status Db::ping() {
  // Sends no query: an open session is only checked for a close by the server, and a missing one
  // is connected.
  return connection().ensure();
}

Result<Rows> Db::run(const Statement& st) {
  return connection().run(st);
}

Result<std::vector<Rows>> Db::run_batch(const std::vector<Statement>& st) {
  return connection().run_batch(st);
}

Status Db::transaction(const std::function<Status(Tx&)>& fn) {
  // Runs fn between BEGIN and COMMIT. An error from fn, an exception or a failed statement leads
  // to ROLLBACK instead.
  Connection& c = connection();
  if (c.in_tx) {
    // Already inside a transaction on this thread: join it.
    Tx tx(c);
    // An inner call neither commits nor rolls back; its result goes to the outer callback, and the
    // outer transaction decides what happens to the work.
    return fn(tx);
  }
  if (auto begin = c.run(Statement{"BEGIN", {}, std::source_location::current(), {}}); !begin) {
    return begin.error();
  }
  // Set only after BEGIN succeeded: until then ensure may still replace a dead connection.
  c.in_tx = true;
  c.tx_error.reset();
  Tx tx(c);
  // Both ends run while `in_tx` is still set, so they can only reach the transaction's own
  // connection: a COMMIT on a fresh connection would report success for lost work.
  auto rollback = [&] {
    (void)c.run(Statement{"ROLLBACK", {}, std::source_location::current(), {}});
    c.in_tx = false;
  };
  Status result;
  try {
    result = fn(tx);
  } catch (...) {
    rollback();
    throw;
  }
  if (!result) {
    rollback();
    return result;
  }
  if (c.tx_error) {
    // A failure the callback let pass: COMMIT would quietly roll back and report success.
    Error first = *c.tx_error;
    rollback();
    return first;
  }
  auto commit = c.run(Statement{"COMMIT", {}, std::source_location::current(), {}});
  // Cleared whether or not COMMIT succeeded, so that the next statement on this thread may
  // reconnect.
  c.in_tx = false;
  if (!commit) {
    return commit.error();
  }
  return {};
}

Result<Rows> Tx::run(const Statement& st) {
  return conn_.run(st);
}

Result<std::vector<Rows>> Tx::run_batch(const std::vector<Statement>& st) {
  return conn_.run_batch(st);
}

}  // namespace platform::db
