// Connections: prepared statements, pipelines for batches and for several requests' statements in
// one round trip, transactions, and reading result rows into records.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/db.hpp"
#include "platform/db/internal.hpp"
#include "platform/ops/metrics.hpp"
#include "platform/suspend.hpp"

namespace platform::db {
namespace {

constexpr auto kSlowStatement = std::chrono::milliseconds(200);
// How long past its own statement bound the server may stay silent before it is taken for paused or
// gone: time for its cancellation to arrive.
constexpr auto kAnswerMargin = std::chrono::seconds(2);

std::string trim_newline(const char* s) {
  std::string out = s ? s : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
    out.pop_back();
  }
  return out;
}

// "ERROR: duplicate key value violates unique constraint "x" (SQLSTATE 23505)".
Error server_error(PGresult* r, PGconn* c) {
  const char* sev = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (sev == nullptr) {
    sev = PQresultErrorField(r, PG_DIAG_SEVERITY);
  }
  const char* msg = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
  const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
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

thread_local std::optional<std::string> t_refusal;

struct Flat {
  std::string sql;
  std::vector<std::optional<std::string>> values;
  bool has_list = false;
};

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

}  // namespace

const std::optional<std::string>* refusal() {
  if (RequestContext* r = current_request(); r != nullptr && r->refusal) {
    return &r->refusal;
  }
  return t_refusal ? &t_refusal : nullptr;
}

int64_t Rows::affected() const {
  if (!res_) {
    return 0;
  }
  const char* n = PQcmdTuples(res_.get());
  return n && *n ? std::atoll(n) : 0;
}

void Rows::scan_into(int r, const RecordInfo& info, void* out, bool stop_at_null) const {
  int n = columns();
  if (mapped_ != &info) {
    fields_.resize(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      fields_[static_cast<size_t>(c)] = info.by_column(column(c));
    }
    mapped_ = &info;
  }
  PGresult* res = res_.get();
  for (int c = 0; c < n; ++c) {
    if (PQgetisnull(res, r, c)) {
      if (stop_at_null) {
        return;
      }
      continue;
    }
    int f = fields_[static_cast<size_t>(c)];
    if (f < 0) {
      continue;
    }
    const Field& fl = info.fields[static_cast<size_t>(f)];
    fl.ops->from_db(text(r, c), type(c), fl.in(out));
  }
}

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
         // Keepalives notice a peer that is gone (a lost host, a cut network) within about a minute.
         " keepalives=1 keepalives_idle=30 keepalives_interval=10 keepalives_count=3" +
         " options='-c TimeZone=Asia/Kolkata -c statement_timeout=" +
         std::to_string(s.statement_timeout.count()) + "'";
}

// One database session: a lane's, or a thread's own; used by one thread.
class Connection {
 public:
  Connection(const Settings& s, Reachability& reach) : settings_(s), reach_(reach) {}
  ~Connection() { close(); }

  bool in_tx = false;
  // A statement that waits to go out in the round trip of the next one: the transaction's BEGIN
  // (a transaction that ends before running anything sends neither), or the CLOSE of a cursor read
  // to its end (left out when the next statement ends the transaction, which closes it).
  std::optional<Statement> ahead;
  // The open transaction encloses everything the thread does until it ends (Db::enclosing):
  // transactions opened inside it are savepoints, and so is each statement run outside them.
  bool enclosing = false;
  bool in_savepoint = false;
  // Listing cursors open on this connection (each names its cursor by its depth).
  int cursors = 0;
  // The first statement that failed inside the open transaction. The server has then aborted
  // the transaction, whatever the caller did with that error.
  std::optional<Error> tx_error;

  // A usable connection, or the reason there is none. Outside a transaction a connection that
  // is broken, was closed by the server while idle, or is past its lifetime is replaced. While
  // the database is known not to answer, nothing waits for it: the connection (whose session
  // is most likely stopped too, its transaction included) is given up and the statement fails.
  Status ensure() {
    if (const auto* refused = refusal()) {
      return make_error(**refused);
    }
    if (auto why = reach_.down()) {
      close();
      return make_error("database unavailable: " + *why);
    }
    if (conn_ != nullptr && !in_tx) {
      if (Clock::now() - opened_ > settings_.max_lifetime) {
        close();
      } else if (PQstatus(conn_) == CONNECTION_OK) {
        // An idle connection has nothing to say. Input here is the server's goodbye (a restart,
        // a terminated backend): its message arrives first and the end of the stream after it,
        // so keep reading while there is input; the end of the stream marks the connection bad.
        for (int i = 0; i < 8 && PQstatus(conn_) == CONNECTION_OK; ++i) {
          pollfd p{PQsocket(conn_), POLLIN, 0};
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
      if (in_tx) {
        return make_error("database connection lost during the transaction");
      }
      Opened opened = connect_within(settings_, settings_.connect_timeout);
      if (opened.conn == nullptr) {
        if (opened.silent) {
          reach_.lost(opened.error);
        }
        return make_error(trim_newline(opened.error.c_str()));
      }
      conn_ = opened.conn;
      // Server notices ("already exists, skipping") are not the service's output.
      PQsetNoticeProcessor(
          conn_, [](void*, const char*) {}, nullptr);
      // Sends and waits go through flush() and next_result(), which bound how long they wait.
      PQsetnonblocking(conn_, 1);
      opened_ = Clock::now();
      metrics::db().open.fetch_add(1, std::memory_order_relaxed);
      counted_ = true;
    }
    return {};
  }

  Result<Rows> run(const Statement& st) {
    if (ahead) {
      Statement first = std::move(*ahead);
      ahead.reset();
      if (st.text == "COMMIT" || st.text == "ROLLBACK") {
        // A transaction that ran nothing ends without a word; one that did closes its cursors.
        return first.text == "BEGIN" ? Result<Rows>(Rows()) : run(st);
      }
      auto both = run_batch({std::move(first), st});
      if (!both) {
        return both.error();
      }
      return std::move(both->back());
    }
    auto r = run_one(st);
    if (!r) {
      metrics::db().errors.fetch_add(1, std::memory_order_relaxed);
    }
    if (!r && in_tx && !tx_error) {
      tx_error = r.error();
    }
    return r;
  }

  // True when running the statement would first have to prepare it on this connection: a parse
  // that fails there aborts an open transaction before anything of the statement's own is sent.
  bool needs_parse(const Statement& st) const {
    if (!settings_.prepared) {
      return false;
    }
    Flat f = flatten(st);
    return !f.has_list && !prepared_.contains(f.sql);
  }

  Result<std::vector<Rows>> run_batch(const std::vector<Statement>& sts) {
    if (ahead) {
      std::vector<Statement> after;
      after.reserve(sts.size() + 1);
      after.push_back(std::move(*ahead));
      ahead.reset();
      after.insert(after.end(), sts.begin(), sts.end());
      auto r = run_batch(after);
      if (!r) {
        return r.error();
      }
      r->erase(r->begin());
      return r;
    }
    auto r = run_many(sts);
    if (!r) {
      metrics::db().errors.fetch_add(1, std::memory_order_relaxed);
    }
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
    std::vector<const char*> values = pointers(f);
    auto n = static_cast<int>(values.size());
    Result<PGresult*> res = nullptr;
    if (f.has_list || !settings_.prepared) {
      res = exec(PQsendQueryParams(conn_, f.sql.c_str(), n, nullptr, values.data(), nullptr, nullptr, 0));
    } else {
      auto name = prepared(f.sql, n);
      if (!name) {
        return finish(st, start, name.error());
      }
      res = exec(PQsendQueryPrepared(conn_, name->c_str(), n, values.data(), nullptr, nullptr, 0));
      // Outside a transaction the refused statement did not run, so it can be prepared anew.
      if (res && forget_if_stale(f.sql, *res) && !in_tx) {
        PQclear(*res);
        name = prepared(f.sql, n);
        if (!name) {
          return finish(st, start, name.error());
        }
        res = exec(PQsendQueryPrepared(conn_, name->c_str(), n, values.data(), nullptr, nullptr, 0));
      }
    }
    if (!res) {
      return finish(st, start, res.error());
    }
    return finish(st, start, *res);
  }

  // ---- bounded waits: the connection is non-blocking, so every wait on the server is here ----

  // The error for a server that stayed silent past the bound; the connection is given up.
  // The database is then taken for down until the background reconnect gets an answer.
  Error silent() {
    close();
    auto bound =
        std::chrono::duration_cast<std::chrono::seconds>(settings_.statement_timeout + kAnswerMargin);
    std::string text = "no answer from the database within " + std::to_string(bound.count()) + " s";
    reach_.lost(text);
    return make_error(text);
  }

  // libpq's last error; the connection is closed when that error broke it.
  Error libpq_error() {
    std::string text = trim_newline(PQerrorMessage(conn_));
    if (PQstatus(conn_) != CONNECTION_OK) {
      close();
    }
    return make_error(text.empty() ? "database connection lost" : text);
  }

  // Waits until the socket is ready for `events`; false when the server said nothing within the
  // statement bound and its margin (no bound when statements have none). In a request's coroutine
  // the thread serves other requests meanwhile.
  bool wait_socket(short events) const {
    auto deadline = settings_.statement_timeout.count() > 0
                        ? Clock::now() + settings_.statement_timeout + kAnswerMargin
                        : Clock::time_point::max();
    return wait_fd(PQsocket(conn_), (events & POLLIN) != 0, (events & POLLOUT) != 0, deadline);
  }

  // Sends everything queued. The server's answers are read meanwhile, so neither side waits for
  // the other to read.
  Status flush() {
    for (;;) {
      int pending = PQflush(conn_);
      if (pending == 0) {
        return {};
      }
      if (pending < 0) {
        return libpq_error();
      }
      if (!wait_socket(POLLIN | POLLOUT)) {
        return silent();
      }
      if (PQconsumeInput(conn_) != 1) {
        return libpq_error();
      }
    }
  }

  // The next result of what was sent; nullptr at the end of one statement's results.
  Result<PGresult*> next_result() {
    while (PQisBusy(conn_) == 1) {
      if (!wait_socket(POLLIN)) {
        return silent();
      }
      if (PQconsumeInput(conn_) != 1) {
        break;  // the result below carries the error
      }
    }
    return PQgetResult(conn_);
  }

  // One statement sent (`sent` is what the PQsend call returned): its last result, as PQexec gives.
  Result<PGresult*> exec(int sent) {
    if (sent != 1) {
      return libpq_error();
    }
    if (Status sent_all = flush(); !sent_all) {
      return sent_all.error();
    }
    PGresult* last = nullptr;
    for (;;) {
      auto r = next_result();
      if (!r) {
        PQclear(last);
        return r.error();
      }
      if (*r == nullptr) {
        break;
      }
      PQclear(last);
      last = *r;
    }
    if (last == nullptr) {
      return libpq_error();
    }
    return last;
  }

  Result<std::vector<Rows>> run_many(const std::vector<Statement>& sts) {
    if (sts.size() == 1) {
      auto one = run(sts.front());
      if (!one) {
        return one.error();
      }
      return std::vector<Rows>{std::move(*one)};
    }
    return std::move(pipelined({&sts}, {}).front());
  }

 public:
  // Several requests' statements in one round trip: each group is followed by a sync point of its
  // own, so a failure ends only the rest of its group. One result per group. Outside a
  // transaction only.
  std::vector<Result<std::vector<Rows>>> run_groups(const std::vector<const std::vector<Statement>*>& groups,
                                                    const GroupReady& early) {
    std::vector<Result<std::vector<Rows>>> out;
    if (groups.size() == 1) {
      out.push_back(run_batch(*groups.front()));
    } else {
      out = pipelined(groups, early);
      for (size_t g = 0; g < groups.size(); ++g) {
        if (!out[g]) {
          metrics::db().errors.fetch_add(1, std::memory_order_relaxed);
        } else if (stale_[g] && conn_ != nullptr && groups[g]->size() == 1) {
          // Its prepared statement was refused as stale (and forgotten) before it ran: again, anew.
          auto again = run(groups[g]->front());
          out[g] = again ? Result<std::vector<Rows>>(std::vector<Rows>{std::move(*again)})
                         : Result<std::vector<Rows>>(again.error());
        }
      }
    }
    if (conn_ != nullptr && PQtransactionStatus(conn_) != PQTRANS_IDLE) {
      // Each request's statements end at their sync point; a session left inside a transaction
      // must not carry the next requests' statements.
      close();
    }
    return out;
  }

 private:
  // The groups' statements in one pipeline, a sync point after each group; `stale_` tells which
  // group failed on a prepared statement the server refused as stale.
  std::vector<Result<std::vector<Rows>>> pipelined(const std::vector<const std::vector<Statement>*>& groups,
                                                   const GroupReady& early) {
    size_t count = groups.size();
    std::vector<Result<std::vector<Rows>>> out(count, Result<std::vector<Rows>>(std::vector<Rows>{}));
    stale_.assign(count, false);
    if (Status usable = ensure(); !usable) {
      for (size_t g = 0; g < count; ++g) {
        if (count > 1 && !groups[g]->empty()) {
          log_statement(groups[g]->front(), {}, 0, &usable.error().message);
        }
        out[g] = usable.error();
      }
      return out;
    }
    auto start = Clock::now();
    std::vector<std::vector<Flat>> flats(count);
    std::vector<std::vector<std::string>> names(count);
    std::vector<bool> sending(count, true);
    for (size_t g = 0; g < count; ++g) {
      for (const auto& st : *groups[g]) {
        flats[g].push_back(flatten(st));
        Status ready = refuse_nul(flats[g].back());
        if (ready && !flats[g].back().has_list && settings_.prepared) {
          auto name = prepared(flats[g].back().sql, static_cast<int>(flats[g].back().values.size()));
          if (name) {
            names[g].push_back(*name);
          } else {
            ready = name.error();
          }
        } else {
          names[g].emplace_back();
        }
        if (!ready) {
          out[g] = finish(st, start, ready.error()).error();
          sending[g] = false;
          break;
        }
      }
      if (conn_ == nullptr) {
        // Preparing lost the connection: nothing more goes out.
        for (size_t rest = g + 1; rest < count; ++rest) {
          out[rest] = make_error("database connection lost");
          sending[rest] = false;
        }
        if (sending[g]) {
          out[g] = make_error("database connection lost");
          sending[g] = false;
        }
        return out;
      }
    }
    if (PQenterPipelineMode(conn_) != 1) {
      Error e = make_error(trim_newline(PQerrorMessage(conn_)));
      for (size_t g = 0; g < count; ++g) {
        if (sending[g]) {
          out[g] = e;
        }
      }
      return out;
    }
    bool queued = true;
    for (size_t g = 0; g < count && queued; ++g) {
      if (!sending[g]) {
        continue;
      }
      for (size_t i = 0; i < groups[g]->size() && queued; ++i) {
        std::vector<const char*> values = pointers(flats[g][i]);
        queued = (names[g][i].empty()
                      ? PQsendQueryParams(conn_, flats[g][i].sql.c_str(), static_cast<int>(values.size()),
                                          nullptr, values.data(), nullptr, nullptr, 0)
                      : PQsendQueryPrepared(conn_, names[g][i].c_str(), static_cast<int>(values.size()),
                                            values.data(), nullptr, nullptr, 0)) == 1;
      }
      queued = queued && PQpipelineSync(conn_) == 1;
      if (!queued) {
        // Whatever was queued of this group is answered, but not in full: the connection failed.
        for (size_t rest = g + 1; rest < count; ++rest) {
          sending[rest] = false;
          out[rest] = make_error("database connection lost");
        }
        if (PQpipelineSync(conn_) != 1) {
          sending[g] = false;
          out[g] = libpq_error();
        }
      }
    }
    std::optional<Error> lost;
    if (conn_ != nullptr && queued) {
      if (Status sent = flush(); !sent) {
        lost = sent.error();
      }
    } else if (conn_ != nullptr) {
      (void)flush();
    }
    for (size_t g = 0; g < count; ++g) {
      if (!sending[g]) {
        continue;
      }
      if (lost || conn_ == nullptr) {
        out[g] = lost ? *lost : make_error("database connection lost");
        continue;
      }
      const auto& sts = *groups[g];
      std::vector<Rows> rows;
      std::optional<Error> failure;
      size_t index = 0;
      bool synced = false;
      while (!synced) {
        auto next = next_result();
        if (!next) {
          // The server went silent: the connection is closed, so this is the last error.
          lost = next.error();
          break;
        }
        PGresult* r = *next;
        if (r == nullptr) {
          if (PQstatus(conn_) != CONNECTION_OK) {
            break;
          }
          continue;  // end of one statement's results
        }
        ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_PIPELINE_SYNC) {
          PQclear(r);
          synced = true;
          break;
        }
        if (index < sts.size()) {
          if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
            rows.emplace_back(r);
            r = nullptr;
          } else {
            stale_[g] = forget_if_stale(flats[g][index].sql, r) || stale_[g];
            if (!failure && st != PGRES_PIPELINE_ABORTED) {
              failure = server_error(r, conn_);
              log_statement(sts[index], Clock::now() - start, 0, &failure->message);
            }
          }
          ++index;
        }
        PQclear(r);
      }
      if (failure) {
        out[g] = *failure;
      } else if (lost) {
        out[g] = *lost;
      } else if (!synced || rows.size() != sts.size()) {
        out[g] = make_error("database connection lost");
      } else {
        if (count > 1 && sts.size() == 1 && Clock::now() - start > kSlowStatement) {
          const Rows& only = rows.front();
          log_statement(sts.front(), Clock::now() - start, only.columns() > 0 ? only.size() : only.affected(),
                        nullptr);
        }
        out[g] = std::move(rows);
        if (early) {
          early(g, out[g]);
        }
      }
      if (lost || conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
        lost = lost ? lost : std::optional<Error>(make_error("database connection lost"));
      }
    }
    if (conn_ != nullptr) {
      PQexitPipelineMode(conn_);
    }
    if (conn_ != nullptr && PQstatus(conn_) != CONNECTION_OK) {
      close();
    }
    return out;
  }

  static std::vector<const char*> pointers(const Flat& f) {
    std::vector<const char*> v;
    v.reserve(f.values.size());
    for (const auto& x : f.values) {
      v.push_back(x ? x->c_str() : nullptr);
    }
    return v;
  }

  Result<std::string> prepared(const std::string& sql, int nparams) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) {
      return it->second;
    }
    std::string name = "s" + std::to_string(++statements_);
    auto done = exec(PQsendPrepare(conn_, name.c_str(), sql.c_str(), nparams, nullptr));
    if (!done) {
      return done.error();
    }
    PGresult* r = *done;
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

  void close() {
    if (conn_ != nullptr) {
      if (counted_) {
        metrics::db().open.fetch_sub(1, std::memory_order_relaxed);
        counted_ = false;
      }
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
  Reachability& reach_;
  PGconn* conn_ = nullptr;
  Clock::time_point opened_{};
  bool counted_ = false;  // counted in the open connections
  std::unordered_map<std::string, std::string> prepared_;
  uint64_t statements_ =
      0;  // names are never reused: a forgotten statement stays until the connection closes
  std::vector<bool> stale_;
};

Result<std::vector<Rows>> Executor::batch(std::vector<Statement> statements) {
  return run_batch(statements);
}

// ---- handle and transactions ----

Lane::Lane() : impl_(std::make_unique<Impl>()) {}
Lane::~Lane() = default;

namespace {
thread_local Connections t_connections;
}

Connection& own_connection(const void* owner, const Settings& s, Reachability& reach) {
  auto& slot = t_connections[owner];
  if (!slot) {
    slot = std::make_unique<Connection>(s, reach);
  }
  return *slot;
}

void drop_thread_connection(const void* owner) {
  t_connections.erase(owner);
}

Connection& lane_connection(Lane& lane, const void* owner, const Settings& s, Reachability& reach) {
  auto& slot = lane.impl_->connections[owner];
  if (!slot) {
    slot = std::make_unique<Connection>(s, reach);
  }
  return *slot;
}

std::vector<Result<std::vector<Rows>>> run_groups_on(Connection& c,
                                                     const std::vector<const std::vector<Statement>*>& groups,
                                                     const GroupReady& early) {
  return c.run_groups(groups, early);
}

Result<std::vector<Rows>> run_batch_on(Connection& c, const std::vector<Statement>& sts) {
  return c.run_batch(sts);
}

Status open(Connection& c) {
  return c.ensure();
}

Result<Rows> run_on(Connection& c, const Statement& st) {
  return c.run(st);
}

bool in_transaction(const Connection& c) {
  return c.in_tx;
}

void refuse_statements_on_this_thread(std::string reason) {
  t_refusal = std::move(reason);
}

Db::Db(Settings s)
    : settings_(std::move(s)),
      reach_(std::make_unique<Reachability>(settings_, settings_.host + ":" + settings_.port)) {}

namespace {
Statement fixed(const char* sql, std::source_location w = std::source_location::current()) {
  return Statement{sql, {}, w, {}};
}

// Undoes what ran since SAVEPOINT `name` and leaves the enclosing transaction as it was before
// (a failed statement inside no longer aborts it).
void roll_back_to(Connection& c, std::string_view name) {
  std::string to = "ROLLBACK TO SAVEPOINT " + std::string(name);
  std::string release = "RELEASE SAVEPOINT " + std::string(name);
  auto undone = c.run_batch({Statement{to, {}, std::source_location::current(), {}},
                             Statement{release, {}, std::source_location::current(), {}}});
  c.tx_error.reset();
  if (!undone) {
    c.tx_error = undone.error();
  }
}

// Statements run in an enclosing transaction outside any of its savepoints: each batch gets a
// savepoint of its own, so that its failure undoes only itself, as it would have done on its own.
// The savepoint travels in the batch's round trip, except when a statement is yet to be prepared
// on this connection: preparing it comes before the batch, so the savepoint must be there first.
Result<std::vector<Rows>> run_guarded(Connection& c, const std::vector<Statement>& sts) {
  bool apart = std::any_of(sts.begin(), sts.end(), [&](const Statement& st) { return c.needs_parse(st); });
  std::vector<Statement> guarded;
  guarded.reserve(sts.size() + 2);
  if (apart) {
    if (auto set = c.run(fixed("SAVEPOINT statement")); !set) {
      return set.error();
    }
  } else {
    guarded.push_back(fixed("SAVEPOINT statement"));
  }
  guarded.insert(guarded.end(), sts.begin(), sts.end());
  guarded.push_back(fixed("RELEASE SAVEPOINT statement"));
  auto r = c.run_batch(guarded);
  if (!r) {
    roll_back_to(c, "statement");
    return r.error();
  }
  std::vector<Rows> out(std::make_move_iterator(r->begin() + (apart ? 0 : 1)),
                        std::make_move_iterator(r->end() - 1));
  return out;
}

// Everything between `open` and `close` runs in a transaction (or a savepoint); `undo` ends it
// when fn fails, throws, or lets a failed statement pass.
Status run_in(Connection& c, const std::function<Status(Tx&)>& fn, const std::function<void()>& undo,
              const Statement& close) {
  Tx tx(c);
  Status result;
  try {
    result = fn(tx);
  } catch (...) {
    undo();
    throw;
  }
  if (!result) {
    undo();
    return result;
  }
  if (c.tx_error) {
    // A failure the callback let pass: COMMIT would quietly roll back and report success.
    Error first = *c.tx_error;
    undo();
    return first;
  }
  auto closed = c.run(close);
  return Status::of(closed);
}
}  // namespace

Db::~Db() {
  drop_thread_connection(this);
}

size_t Db::descriptors(size_t threads) const {
  size_t databases = reads_.configured() ? 2 : 1;
  return databases * (threads + 1);
}

void Db::release_thread_connection() {
  drop_thread_connection(this);
}

bool Db::in_transaction() {
  Place p = place_of(this, settings_, *reach_);
  return p.held != nullptr && p.held->in_tx;
}

Status Db::ping() {
  Connection probe(settings_, *reach_);
  return probe.ensure();
}

Result<Rows> Db::run(const Statement& st) {
  Place p = place_of(this, settings_, *reach_);
  if (p.held != nullptr && !(p.held->enclosing && !p.held->in_savepoint)) {
    return p.held->run(st);
  }
  auto rows = p.held != nullptr ? run_guarded(*p.held, {st}) : run_free(this, settings_, *reach_, {st});
  if (!rows) {
    return rows.error();
  }
  return std::move(rows->front());
}

Result<std::vector<Rows>> Db::run_batch(const std::vector<Statement>& st) {
  Place p = place_of(this, settings_, *reach_);
  if (p.held == nullptr) {
    return run_free(this, settings_, *reach_, st);
  }
  if (p.held->enclosing && !p.held->in_savepoint) {
    return run_guarded(*p.held, st);
  }
  return p.held->run_batch(st);
}

Status Db::transaction(const std::function<Status(Tx&)>& fn) {
  Place p = place_of(this, settings_, *reach_);
  if (p.held != nullptr && p.held->in_tx && p.held->enclosing && !p.held->in_savepoint) {
    Connection& c = *p.held;
    // Inside an enclosing transaction: this one is a savepoint of it.
    if (auto begin = c.run(fixed("SAVEPOINT tx")); !begin) {
      return begin.error();
    }
    c.in_savepoint = true;
    struct leave {
      Connection& c;
      ~leave() { c.in_savepoint = false; }
    } left{c};
    return run_in(
        c, fn, [&] { roll_back_to(c, "tx"); }, fixed("RELEASE SAVEPOINT tx"));
  }
  if (p.held != nullptr && p.held->in_tx) {
    // Already inside a transaction of this request (or thread): join it.
    Tx tx(*p.held);
    return fn(tx);
  }
  return outermost(fn, false);
}

Status Db::enclosing(const std::function<Status(Tx&)>& fn) {
  if (in_transaction()) {
    return make_error("an enclosing transaction cannot start inside another transaction");
  }
  return outermost(fn, true);
}

Status Db::outermost(const std::function<Status(Tx&)>& fn, bool enclosing) {
  auto held = hold(this, settings_, *reach_);
  if (!held) {
    return held.error();
  }
  struct give_back {
    Held& h;
    ~give_back() { release(h); }
  } given{*held};
  Connection& c = *held->conn;
  Statement begin = fixed("BEGIN");
  if (Status usable = c.ensure(); !usable) {
    log_statement(begin, {}, 0, &usable.error().message);
    return usable.error();
  }
  c.ahead = begin;
  c.in_tx = true;
  c.enclosing = enclosing;
  c.tx_error.reset();
  // Both ends run while `in_tx` is still set, so they can only reach the transaction's own
  // connection: a COMMIT on a fresh connection would report success for lost work.
  struct leave {
    Connection& c;
    ~leave() {
      c.in_tx = false;
      c.enclosing = false;
      c.ahead.reset();
    }
  } left{c};
  return run_in(
      c, fn, [&] { (void)c.run(fixed("ROLLBACK")); }, fixed("COMMIT"));
}

namespace {

// A listing's cursor on one connection. Opened outside a transaction it has one of its own,
// from BEGIN until its rows end (COMMIT: statements the thread ran meanwhile joined it);
// opened inside one it lives in that transaction and is closed by name.
class ConnectionCursor : public Cursor {
 public:
  ConnectionCursor(Connection& c, std::string name, bool own_tx, int rows, std::source_location w, Held held)
      : c_(c),
        held_(held),
        name_(std::move(name)),
        own_tx_(own_tx),
        rows_(rows),
        fetch_(fetch(name_, rows, w)),
        where_(w) {
    ++c_.cursors;
    if (own_tx_) {
      c_.in_tx = true;
      c_.tx_error.reset();
    }
  }
  ~ConnectionCursor() override { close(); }
  ConnectionCursor(const ConnectionCursor&) = delete;
  ConnectionCursor& operator=(const ConnectionCursor&) = delete;

  Result<Rows> next() override {
    if (open_) {
      auto rows = c_.run(fetch_);
      if (!rows || rows->size() < rows_) {
        close();
      }
      return rows;
    }
    return make_error("the listing's rows have ended");
  }
  bool done() const override { return !open_; }

  static Statement fetch(const std::string& name, int rows, std::source_location w) {
    return Statement{"FETCH FORWARD " + std::to_string(rows) + " FROM " + name, {}, w, {}};
  }

  void close() {
    if (!open_) {
      return;
    }
    open_ = false;
    --c_.cursors;
    if (own_tx_) {
      (void)c_.run(Statement{c_.tx_error ? "ROLLBACK" : "COMMIT", {}, where_, {}});
      c_.in_tx = false;
      c_.tx_error.reset();
      release(held_);
    } else {
      (void)c_.run(Statement{"CLOSE " + name_, {}, where_, {}});
    }
  }

 private:
  Connection& c_;
  Held held_;  // the lane its own transaction holds until it ends
  std::string name_;
  bool own_tx_;
  int rows_;
  Statement fetch_;
  std::source_location where_;
  bool open_ = true;
};

// The first chunk of a statement's rows read through a cursor on `c`, in the round trip that opens
// it; the cursor is kept for the rest only when the chunk was full. A cursor with a transaction of
// its own gives `held` back when it ends.
Result<CursorRows> cursor_on(Connection& c, const Statement& st, int rows, Held held) {
  bool own_tx = !c.in_tx;
  std::string name = "platform_listing" + std::to_string(c.cursors);
  std::vector<Statement> opening;
  if (own_tx) {
    opening.push_back(Statement{"BEGIN", {}, st.where, {}});
  }
  opening.push_back(
      Statement{"DECLARE " + name + " NO SCROLL CURSOR FOR " + st.text, st.args, st.where, st.secret});
  opening.push_back(ConnectionCursor::fetch(name, rows, st.where));
  auto opened = c.run_batch(opening);
  if (!opened) {
    if (own_tx) {
      (void)c.run(Statement{"ROLLBACK", {}, st.where, {}});
    }
    release(held);
    return opened.error();
  }
  auto cursor =
      std::make_unique<ConnectionCursor>(c, std::move(name), own_tx, rows, st.where, own_tx ? held : Held{});
  CursorRows out{std::move(opened->back()), nullptr};
  if (out.first.size() < rows) {
    cursor->close();
  } else {
    out.rest = std::move(cursor);
  }
  return out;
}

}  // namespace

Result<CursorRows> open_cursor_on(Connection& c, const Statement& st, int rows, Held held) {
  return cursor_on(c, st, rows, held);
}

Result<CursorRows> Db::open_cursor(const Statement& st, int rows) {
  Place p = place_of(this, settings_, *reach_);
  if (p.held != nullptr && p.held->in_tx) {
    return cursor_on(*p.held, st, rows, {});
  }
  auto held = hold(this, settings_, *reach_);
  if (!held) {
    return held.error();
  }
  return cursor_on(*held->conn, st, rows, *held);
}

Result<CursorRows> Tx::open_cursor(const Statement& st, int rows) {
  return cursor_on(conn_, st, rows, {});
}

Result<Rows> Tx::run(const Statement& st) {
  return conn_.run(st);
}

Result<std::vector<Rows>> Tx::run_batch(const std::vector<Statement>& st) {
  return conn_.run_batch(st);
}

void Tx::close_later(Statement close) {
  conn_.ahead = std::move(close);
}

}  // namespace platform::db
