#pragma once
// PostgreSQL access for repositories: "?" placeholders with bound values, rows read into
// described records by column name, and the write helpers every domain shares.
//
// Statements run on connections its thread shares among its requests (a Pool, below) or, outside a
// request, on the calling thread's own; they are prepared once per connection and reused. A broken connection
// is dropped and replaced on the next call; its error reaches the caller as a value. A database that stops
// answering (a statement or a new connection waited out its bound) is reconnected to in the background, and
// meanwhile every statement fails at once instead of waiting again.
#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/error.hpp"
#include "platform/json/record.hpp"

namespace platform::db {

// A bound value: text (or SQL NULL) sent untyped, so the server infers its type. A list binds
// "IN ?" as "IN ($k,$k+1,...)".
class Arg {
 public:
  Arg(std::nullptr_t) : values_{std::nullopt} {}
  Arg(const char* s) : values_{std::string(s)} {}
  Arg(std::string_view s) : values_{std::string(s)} {}
  Arg(const std::string& s) : values_{s} {}
  template <class T>
  requires(!std::is_convertible_v<T, std::string_view> && !std::is_same_v<T, std::nullptr_t> &&
           requires { Traits<T>::is_column; } && Traits<T>::is_column) Arg(const T& v)
      : values_{Traits<T>::to_param(v)} {}
  template <class T>
  Arg(const std::vector<T>& list) : list_(true) {
    for (const auto& v : list) {
      values_.push_back(Arg(v).values_.front());
    }
  }

  bool is_list() const { return list_; }
  const std::vector<std::optional<std::string>>& values() const { return values_; }

 private:
  std::vector<std::optional<std::string>> values_;
  bool list_ = false;
};

// Statement text with the place it was written, for the statement log.
struct Sql {
  Sql(const char* t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
  Sql(std::string_view t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
  Sql(const std::string& t, std::source_location w = std::source_location::current()) : text(t), where(w) {}
  std::string_view text;
  std::source_location where;
};

// A statement ready to run: "?" text, its arguments, and which values the log must mask.
struct Statement {
  std::string text;
  std::vector<Arg> args;
  std::source_location where;
  std::vector<bool> secret;  // per placeholder; filled from column names when known
};

// A statement assembled from fixed fragments where filters are optional:
//   Query q("SELECT ... WHERE 1=1");
//   if (tenantid != 0) q.add(" AND a.tenantid = ?", tenantid);
//   auto rows = db.list<Orders>(q);
class Query {
 public:
  explicit Query(std::string_view head = {}, std::source_location w = std::source_location::current())
      : sql_(head), where_(w) {}

  // Appends a fixed fragment and the values of its "?" placeholders.
  template <class... A>
  Query& add(std::string_view fragment, const A&... values) {
    sql_ += fragment;
    (args_.emplace_back(values), ...);
    return *this;
  }

  // Appends a fragment whose every "?" takes the same value (a keyword matched in several columns).
  template <class A>
  Query& add_each(std::string_view fragment, const A& value) {
    sql_ += fragment;
    for (char c : fragment) {
      if (c == '?') {
        args_.emplace_back(value);
      }
    }
    return *this;
  }

  // Optional filters of a listing: each appends its fragment only when its value is given.
  // A condition with one "?" when the text is not empty.
  Query& add_if(std::string_view fragment, const std::string& value) {
    return value.empty() ? *this : add(fragment, value);
  }
  // A condition with one "?" when the id is not zero.
  Query& add_if(std::string_view fragment, int64_t id) { return id == 0 ? *this : add(fragment, id); }
  // A condition with two "?" (from, to) when both ends are given.
  Query& add_range(std::string_view fragment, const std::string& from, const std::string& to) {
    return from.empty() || to.empty() ? *this : add(fragment, from, to);
  }
  // A condition whose every "?" takes "%keyword%", when a keyword is given.
  Query& add_keyword(std::string_view fragment, const std::string& keyword) {
    return keyword.empty() ? *this : add_each(fragment, "%" + keyword + "%");
  }
  // " LIMIT ? OFFSET ?".
  Query& add_page(int64_t limit, int64_t offset) { return add(" LIMIT ? OFFSET ?", limit, offset); }

  // Appends another query's text and values (shared conditions under several heads).
  Query& add(const Query& other) {
    sql_ += other.sql_;
    args_.insert(args_.end(), other.args_.begin(), other.args_.end());
    return *this;
  }

  const std::string& sql() const { return sql_; }
  // The bound values as "[v1 v2 ...]" (texts unquoted, NULL as <nil>), for diagnostics.
  std::string shown() const;

  operator Statement() const { return Statement{sql_, args_, where_, {}}; }

 private:
  std::string sql_;
  std::vector<Arg> args_;
  std::source_location where_;
};

// One result set. Owns the PGresult.
class Rows {
 public:
  Rows() = default;
  explicit Rows(PGresult* r) : res_(r, &PQclear) {}

  int size() const { return res_ ? PQntuples(res_.get()) : 0; }
  int columns() const { return res_ ? PQnfields(res_.get()) : 0; }
  std::string_view column(int c) const { return PQfname(res_.get(), c); }
  unsigned type(int c) const { return PQftype(res_.get(), c); }
  bool is_null(int r, int c) const { return PQgetisnull(res_.get(), r, c) != 0; }
  std::string_view text(int r, int c) const {
    return std::string_view(PQgetvalue(res_.get(), r, c), static_cast<size_t>(PQgetlength(res_.get(), r, c)));
  }
  int64_t affected() const;

  // Reads row `r` into a record: columns matched by name, NULL columns skipped, a later
  // non-NULL column of the same name overwriting an earlier one. The columns are matched to the
  // record's fields once per result (on the first row read into that kind of record); every
  // further row reuses the match.
  template <Described T>
  void scan(int r, T& out) const {
    scan_into(r, T::record_info(), &out, false);
  }
  // As scan(), but stops at the first NULL column, leaving later columns unread.
  template <Described T>
  void scan_until_null(int r, T& out) const {
    scan_into(r, T::record_info(), &out, true);
  }
  // Every row, each read into a record as scan() reads it.
  template <Described T>
  std::vector<T> records() const {
    std::vector<T> out(static_cast<size_t>(size()));
    for (int r = 0; r < size(); ++r) {
      scan(r, out[static_cast<size_t>(r)]);
    }
    return out;
  }
  // A plain value (number, text) from the first column of the last row; zero when no row or NULL.
  template <class V>
  V value() const {
    V out{};
    int n = size();
    if (n > 0 && columns() > 0 && !is_null(n - 1, 0)) {
      Traits<V>::from_db(text(n - 1, 0), type(0), out);
    }
    return out;
  }

 private:
  void scan_into(int r, const RecordInfo& info, void* out, bool stop_at_null) const;
  std::shared_ptr<PGresult> res_;
  // Field index per column (-1: no field) for the record last read; a result is read by one
  // thread at a time.
  mutable const RecordInfo* mapped_ = nullptr;
  mutable std::vector<int> fields_;
};

// The rows of a statement still to be read after its first chunk, through a cursor that holds the
// connection's transaction (one of its own, or the one open on the thread) until the rows end.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // The next chunk of rows; fewer than a chunk (none included), or a failure, ends the reading
  // and closes the cursor.
  virtual Result<Rows> next() = 0;
  virtual bool done() const = 0;
};

// A statement's first chunk of rows and, when there may be more, the cursor for the rest.
struct CursorRows {
  Rows first;
  std::unique_ptr<Cursor> rest;
};

// Rows read for a listing: one chunk at a time, while the listing is written as a JSON list, so
// that however many rows it has, only a chunk's result, records and text exist at once (the text
// is taken on by json::drain). `db.listing<T>(q)` reads the first chunk, so whether there are any
// rows, and a failure to run the statement, are known before anything is written.
//
// Written once. Reading on after the first chunk runs statements on the connection the cursor's
// transaction holds, so it is written by the request (or thread) that read it while that
// transaction is open: other statements it runs meanwhile join that transaction. A default listing is absent
// and written as `null`; so is an empty one read with raw_listing().
template <Described T>
class Listing {
 public:
  Listing() = default;
  Listing(std::vector<T> rows) : chunk_(std::move(rows)), present_(true) {}
  Listing(CursorRows rows, bool empty_as_null = false)
      : rest_(std::move(rows.rest)), present_(true), empty_as_null_(empty_as_null) {
    take(rows.first);
  }

  // True unless absent.
  explicit operator bool() const { return present_; }
  // True when there are no rows at all (as read before anything is written).
  bool empty() const { return chunk_.empty(); }
  // Called once every row has been written, with how many there were.
  void when_written(std::function<void(size_t rows)> fn) { written_ = std::move(fn); }
  // Runs `fn` on each chunk's records before they are written, completing or adjusting them: on
  // the first chunk at once (its failure returned), on each later one as it is read (its failure
  // breaks the listing off as a failed read would).
  Status each_chunk(std::function<Status(std::vector<T>& chunk)> fn) {
    if (!chunk_.empty()) {
      if (Status st = fn(chunk_); !st) {
        return st;
      }
    }
    each_ = std::move(fn);
    return {};
  }

  // "[...]" (or `null`), the rest of the rows read chunk by chunk; throws json::WriteFailed when a
  // chunk cannot be read.
  void write(std::string& out) const {
    if (!present_ || (empty_as_null_ && chunk_.empty())) {
      out += "null";
      return;
    }
    out += '[';
    size_t n = 0;
    for (bool first = true;; first = false) {
      if (!first && each_ && !chunk_.empty()) {
        if (Status st = each_(chunk_); !st) {
          rest_.reset();
          throw json::WriteFailed(st.error().text());
        }
      }
      for (const T& rec : chunk_) {
        if (n++ > 0) {
          out += ',';
        }
        Traits<T>::write(out, rec);
      }
      if (!rest_) {
        break;
      }
      json::drain(out);
      auto more = rest_->next();
      if (!more) {
        rest_.reset();
        throw json::WriteFailed(more.error().text());
      }
      take(*more);
      if (rest_->done()) {
        rest_.reset();
      }
    }
    out += ']';
    if (written_) {
      written_(n);
    }
  }
  // Written where it stands in an answer.
  json::Ref ref() const {
    return json::Ref{this,
                     [](std::string& out, const void* p) { static_cast<const Listing*>(p)->write(out); }};
  }

 private:
  void take(const Rows& rows) const {
    chunk_.assign(static_cast<size_t>(rows.size()), T{});
    for (int r = 0; r < rows.size(); ++r) {
      rows.scan(r, chunk_[static_cast<size_t>(r)]);
    }
  }
  mutable std::vector<T> chunk_;
  mutable std::unique_ptr<Cursor> rest_;
  bool present_ = false;
  bool empty_as_null_ = false;
  std::function<void(size_t)> written_;
  std::function<Status(std::vector<T>&)> each_;
};

// Rows per chunk of a listing.
inline constexpr int kListingChunk = 500;

// Column values for inserts and updates, in order.
using Columns = std::vector<std::pair<std::string, Arg>>;

// Statements and their helpers, shared by the handle and its transactions.
class Executor {
 public:
  virtual ~Executor() = default;

  // The rows of a statement.
  template <class... A>
  Result<Rows> query(Sql sql, const A&... args) {
    return run(make(sql, args...));
  }

  // Rows affected.
  template <class... A>
  Result<int64_t> exec(Sql sql, const A&... args) {
    return exec(make(sql, args...));
  }
  Result<int64_t> exec(const Statement& st) {
    auto rows = run(st);
    if (!rows) {
      return rows.error();
    }
    return rows->affected();
  }

  // Raw read: the list stays absent (JSON null) when no row comes back.
  template <Described T, class... A>
  Result<std::optional<std::vector<T>>> raw(Sql sql, const A&... args) {
    return raw<T>(make(sql, args...));
  }
  template <Described T>
  Result<std::optional<std::vector<T>>> raw(const Statement& st) {
    auto rows = run(st);
    if (!rows) {
      return rows.error();
    }
    std::optional<std::vector<T>> out;
    if (rows->size() > 0) {
      out = rows->records<T>();
    }
    return out;
  }

  // List read: always a list, empty (JSON []) when no row comes back.
  template <Described T, class... A>
  Result<std::vector<T>> list(Sql sql, const A&... args) {
    return list<T>(make(sql, args...));
  }
  template <Described T>
  Result<std::vector<T>> list(const Statement& st) {
    auto rows = run(st);
    if (!rows) {
      return rows.error();
    }
    return rows->records<T>();
  }

  // A listing read a chunk at a time while it is written (see Listing): `[]` when no row comes
  // back. `at_most`: the statement's LIMIT when it has one (a page's size); a page that fits in
  // one chunk is read in one statement, without a cursor.
  template <Described T, class... A>
  Result<Listing<T>> listing(Sql sql, const A&... args) {
    return listing<T>(make(sql, args...));
  }
  template <Described T>
  Result<Listing<T>> listing(const Statement& st, int64_t at_most = 0) {
    return listing_of<T>(st, at_most, false);
  }

  // As listing(), `null` when no row comes back (as raw()).
  template <Described T>
  Result<Listing<T>> raw_listing(const Statement& st, int64_t at_most = 0) {
    return listing_of<T>(st, at_most, true);
  }

  // One record from the first row; a zero record when there is none.
  template <Described T, class... A>
  Result<T> one(Sql sql, const A&... args) {
    return one<T>(make(sql, args...));
  }
  template <Described T>
  Result<T> one(const Statement& st) {
    auto rows = run(st);
    if (!rows) {
      return rows.error();
    }
    T out{};
    if (rows->size() > 0) {
      rows->scan(0, out);
    }
    return out;
  }

  // One record from the first row; "record not found" when there is none.
  template <Described T, class... A>
  Result<T> first(Sql sql, const A&... args) {
    return first<T>(make(sql, args...));
  }
  template <Described T>
  Result<T> first(const Statement& st) {
    auto rows = run(st);
    if (!rows) {
      return rows.error();
    }
    if (rows->size() == 0) {
      log_not_found(st);
      return record_not_found();
    }
    T out{};
    rows->scan(0, out);
    return out;
  }

  // A plain value (number, text) from the first column of the last row; zero when no row.
  template <class V, class... A>
  Result<V> value(Sql sql, const A&... args) {
    return value<V>(make(sql, args...));
  }
  template <class V>
  Result<V> value(const Statement& st) {
    auto rows = run(st);
    if (!rows) {
      return rows.error();
    }
    return rows->value<V>();
  }

  // Inserts a record into its table: every column field except a zero key (and zero
  // `dbdefault` fields). Returns the key the row received and stores it in the record.
  // An explicit key moves the table's sequence past it, so later inserts do not collide.
  template <Described T>
  Result<int64_t> insert(T& rec, std::source_location w = std::source_location::current()) {
    return insert_record(T::record_info(), &rec, w);
  }

  // The statement insert() runs for a record (INSERT ... RETURNING its key), to be sent with
  // others through batch(); scan its result row into the record to receive the key. Unlike
  // insert(), an explicit key does not move the table's sequence: the caller adds that step.
  template <Described T>
  static Statement insert_statement(const T& rec, std::source_location w = std::source_location::current()) {
    return insert_statement(T::record_info(), &rec, w);
  }
  static Statement insert_statement(const RecordInfo& info, const void* rec, std::source_location w);

  // The statement that moves a record table's key sequence past its largest key, for a batch
  // that inserted rows with explicit keys above zero (insert() does this by itself).
  template <Described T>
  static Statement sequence_past_keys(std::source_location w = std::source_location::current()) {
    return sequence_past_keys(T::record_info(), w);
  }
  static Statement sequence_past_keys(const RecordInfo& info, std::source_location w);

  // The statement taking the next key from a record table's key sequence (one row, one value), for
  // a record whose key must be known before the batch that inserts it and rows that refer to it.
  template <Described T>
  static Statement next_key(std::source_location w = std::source_location::current()) {
    return next_key(T::record_info(), w);
  }
  static Statement next_key(const RecordInfo& info, std::source_location w);

  // The statement's first `rows` rows, in the statement's own order: a plain read of a result
  // that is most often short, to be read again through a cursor only when it is not.
  static Statement first_rows(const Statement& st, int rows);

  // Inserts column values into a table; returns rows affected.
  Result<int64_t> insert(std::string_view table, const Columns& cols,
                         std::source_location w = std::source_location::current());

  // UPDATE table SET <every non-zero column field except the key> WHERE <where>. Runs nothing
  // and returns 0 when no field is set.
  template <Described T, class... A>
  Result<int64_t> update_nonzero(const T& rec, Sql where, const A&... args) {
    return update_record(T::record_info(), &rec, where, {Arg(args)...});
  }

  // UPDATE table SET <cols> WHERE <where>.
  template <class... A>
  Result<int64_t> update(std::string_view table, const Columns& cols, Sql where, const A&... args) {
    return update_columns(table, cols, where, {Arg(args)...});
  }

  // UPDATE table SET column = <expression> WHERE <where>. The expression is a fixed fragment of
  // the caller's (for example "orderseqno + 1"); values still go through "?".
  template <class... A>
  Result<int64_t> update_expr(std::string_view table, std::string_view column, std::string_view expression,
                              Sql where, const A&... args) {
    std::string sql = "UPDATE " + std::string(table) + " SET " + std::string(column) + " = " +
                      std::string(expression) + " WHERE " + std::string(where.text);
    return exec(Sql(sql, where.where), args...);
  }

  // DELETE FROM table WHERE <where>; rows deleted.
  template <class... A>
  Result<int64_t> remove(std::string_view table, Sql where, const A&... args) {
    std::string sql = "DELETE FROM " + std::string(table) + " WHERE " + std::string(where.text);
    return exec(Sql(sql, where.where), args...);
  }

  // SELECT COUNT(*) FROM table WHERE <where>.
  template <class... A>
  Result<int64_t> count(std::string_view table, Sql where, const A&... args) {
    std::string sql = "SELECT COUNT(*) FROM " + std::string(table) + " WHERE " + std::string(where.text);
    return value<int64_t>(Sql(sql, where.where), args...);
  }

  // INSERT ... ON CONFLICT (<conflict>) DO UPDATE SET <update columns> = EXCLUDED.<column>.
  template <Described T>
  Result<int64_t> upsert(T& rec, std::string_view conflict, const std::vector<std::string>& update_columns,
                         std::source_location w = std::source_location::current()) {
    return upsert_record(T::record_info(), &rec, conflict, update_columns, w);
  }

  // Runs several statements in one round trip (pipeline); stops at the first failure.
  Result<std::vector<Rows>> batch(std::vector<Statement> statements);

  template <class... A>
  static Statement make(Sql sql, const A&... args) {
    return Statement{std::string(sql.text), {Arg(args)...}, sql.where, {}};
  }

  virtual Result<Rows> run(const Statement& st) = 0;

 protected:
  virtual Result<std::vector<Rows>> run_batch(const std::vector<Statement>& st) = 0;
  // The statement's first `rows` rows, and a cursor for the rest when there may be more.
  virtual Result<CursorRows> open_cursor(const Statement& st, int rows) = 0;
  void log_not_found(const Statement& st);

 private:
  template <Described T>
  Result<Listing<T>> listing_of(const Statement& st, int64_t at_most, bool empty_as_null) {
    Result<CursorRows> rows = CursorRows{};
    if (at_most > 0 && at_most <= kListingChunk) {
      auto all = run(st);
      if (!all) {
        return all.error();
      }
      rows->first = std::move(*all);
    } else if (at_most == 0) {
      // A listing of no set length is most often short: first one plain read of a row more than
      // a chunk (a round trip shared with other requests, no transaction); only a longer one is
      // read again, through a cursor.
      auto first = run(first_rows(st, kListingChunk + 1));
      if (!first) {
        return first.error();
      }
      if (first->size() <= kListingChunk) {
        rows->first = std::move(*first);
      } else {
        first = Rows();
        rows = open_cursor(st, kListingChunk);
      }
    } else {
      rows = open_cursor(st, kListingChunk);
    }
    if (!rows) {
      return rows.error();
    }
    return Listing<T>(std::move(*rows), empty_as_null);
  }
  Result<int64_t> insert_record(const RecordInfo& info, void* rec, std::source_location w);
  Result<int64_t> update_record(const RecordInfo& info, const void* rec, Sql where, std::vector<Arg> args);
  Result<int64_t> update_columns(std::string_view table, const Columns& cols, Sql where,
                                 std::vector<Arg> args);
  Result<int64_t> upsert_record(const RecordInfo& info, void* rec, std::string_view conflict,
                                const std::vector<std::string>& update_columns, std::source_location w);
};

struct Settings {
  std::string host, user, password, name, port, sslmode;
  std::chrono::seconds max_lifetime{300};
  std::chrono::seconds connect_timeout{5};
  // Set for each session; a statement running longer is cancelled by the server. Zero: no bound.
  std::chrono::milliseconds statement_timeout{60000};
  // False: every statement is sent unnamed (parsed on each run), as a pooler in transaction mode
  // needs, since a later transaction may run on another server session.
  bool prepared = true;
};

class Connection;

// An open transaction. Everything the calling request (or, outside one, thread) runs through the
// handle while it is open runs inside it, on the connection it holds.
class Tx : public Executor {
 public:
  explicit Tx(Connection& c) : conn_(c) {}
  Result<Rows> run(const Statement& st) override;

  // Reads a query's rows in chunks of up to `rows` records through a cursor of this transaction,
  // in the order the query returns them: `fn` receives each chunk (the same list, refilled with
  // fresh records) and may stop the reading with an error, which is returned (the cursor is closed
  // then too). Only one chunk's result and records exist at a time, however many rows the query
  // has. One such reading at a time per transaction.
  template <Described T>
  Status chunks(const Statement& st, int rows, const std::function<Status(std::vector<T>&)>& fn) {
    Statement fetch = cursor_fetch(rows, st.where);
    // Declared and its first chunk fetched in one round trip.
    auto opened = run_batch({cursor_open(st), fetch});
    if (!opened) {
      return opened.error();
    }
    Result<Rows> got = std::move(opened->back());
    opened = std::vector<Rows>{};
    std::vector<T> chunk;
    for (;;) {
      int n = got->size();
      chunk.assign(static_cast<size_t>(n), T{});
      for (int r = 0; r < n; ++r) {
        got->scan(r, chunk[static_cast<size_t>(r)]);
      }
      got = Rows();
      if (n > 0) {
        if (Status st_fn = fn(chunk); !st_fn) {
          (void)run(cursor_close(st.where));
          return st_fn;
        }
      }
      if (n < rows) {
        break;
      }
      got = run(fetch);
      if (!got) {
        return got.error();
      }
    }
    // Read to its end: its CLOSE goes out with the transaction's next statement, or not at all
    // when that statement ends the transaction (which closes it).
    close_later(cursor_close(st.where));
    return {};
  }

 protected:
  Result<std::vector<Rows>> run_batch(const std::vector<Statement>& st) override;
  Result<CursorRows> open_cursor(const Statement& st, int rows) override;

 private:
  static Statement cursor_open(const Statement& st);
  static Statement cursor_fetch(int rows, std::source_location w);
  static Statement cursor_close(std::source_location w);
  void close_later(Statement close);
  Connection& conn_;
};

// Where the read replica is, and how far behind the primary it may fall before the reads it
// serves go back to the primary.
struct ReplicaSettings {
  std::string host, port;
  std::chrono::seconds max_lag{30};
  // How long one check of the replica's state (reachable, lag) is trusted.
  std::chrono::milliseconds check_every{1000};
};

class Db;
class Reachability;

// Reads that may be served by the read replica: listings, history and analytics, never a read
// that must see a write just made. Only reads are offered here, so nothing can write through it.
// Without a replica, while it is unreachable or lags past its bound, and inside a transaction
// open for the calling request, they run on the primary. Each lane (and each thread outside a
// request) reads on a replica connection of its own; the replica's state is checked at most once
// per interval by whichever read comes first, and every other read only loads the cached answer.
class Reads : private Executor {
 public:
  explicit Reads(Db& primary);
  ~Reads() override;

  using Executor::count;
  using Executor::first;
  using Executor::list;
  using Executor::listing;
  using Executor::one;
  using Executor::raw;
  using Executor::raw_listing;
  using Executor::value;

  // Sends these reads to a replica from now on; called once, before serving.
  void use(const Settings& primary, ReplicaSettings replica);
  // True while these reads go to the replica, as of the last check (which this may run).
  bool on_replica();
  // True when a replica is set (whether in use or not).
  bool configured() const { return replica_ != nullptr; }

 private:
  Result<Rows> run(const Statement& st) override;
  Result<std::vector<Rows>> run_batch(const std::vector<Statement>& st) override;
  Result<CursorRows> open_cursor(const Statement& st, int rows) override;

  struct Replica;
  std::unique_ptr<Replica> replica_;
  Db& primary_;
};

// The process-wide database handle.
class Db : public Executor {
 public:
  explicit Db(Settings s);
  ~Db() override;

  // The most descriptors the database layer holds at once with `threads` connection lanes (or
  // threads of their own) running statements: a connection per lane to the primary and, when set,
  // one to the replica, and one per database for its background reconnect. Each closes a
  // connection before it opens the next, so a slot never needs two.
  size_t descriptors(size_t threads) const;

  // Opens a connection to prove the settings work and closes it again, so that a thread that only
  // checks holds none; the error text otherwise.
  Status ping();
  // One round trip ("SELECT 1") on a connection of its own, given up after `deadline` whatever
  // the database does (a paused server included); for the readiness probe.
  Status check(std::chrono::milliseconds deadline) const;
  // Closes the calling thread's connection, for a thread that is done with the database (start-up
  // work on the main thread), so that only the requests' lanes hold connections while serving.
  void release_thread_connection();

  // BEGIN; fn; COMMIT. The first error (or an exception) rolls everything back. Inside an
  // enclosing transaction it is a savepoint of it: its failure undoes only its own work.
  Status transaction(const std::function<Status(Tx&)>& fn);

  // BEGIN; fn; COMMIT around code written for transactions of its own (a whole request's
  // handler): every transaction it opens becomes a savepoint, and every statement it runs outside
  // them a savepoint of its own, so a failure inside undoes just what it would have undone alone,
  // yet nothing is committed before fn ends. Statements fn runs through `Tx` are not guarded.
  Status enclosing(const std::function<Status(Tx&)>& fn);

  Result<Rows> run(const Statement& st) override;

  // Reads that may go to the read replica: `db.replica().list<T>(q)`.
  Reads& replica() { return reads_; }
  // Sends those reads to a replica; called once at start-up, before serving.
  void read_from(ReplicaSettings r) { reads_.use(settings_, std::move(r)); }

 protected:
  Result<std::vector<Rows>> run_batch(const std::vector<Statement>& st) override;
  Result<CursorRows> open_cursor(const Statement& st, int rows) override;

 private:
  friend class Reads;
  // True inside a transaction of the calling request (or thread).
  bool in_transaction();
  Status outermost(const std::function<Status(Tx&)>& fn, bool enclosing);
  Settings settings_;
  std::unique_ptr<Reachability> reach_;
  Reads reads_{*this};
};

// Creates the record's table when it is missing and adds the columns it lacks. Never drops or
// changes a column and never touches a row.
Status migrate(Executor& db, const RecordInfo& info);
template <Described T>
Status migrate(Executor& db) {
  return migrate(db, T::record_info());
}

// Builds the libpq key/value connection string; every value is quoted.
std::string connection_string(const Settings& s);

// From now on every statement the calling thread runs fails at once with `reason`, without
// reaching the server (for a thread that must not wait for the database).
void refuse_statements_on_this_thread(std::string reason);

// One connection per database (the primary and, when set, the replica): a slot of a thread's Pool.
class Lane {
 public:
  Lane();
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The database connections of one I/O thread, its share of DB_POOL_SIZE (a Lane each), shared by
// the requests the thread runs (platform::RequestContext). A statement run outside a transaction
// waits in the pool until the end of the loop's turn; then the waiting statements go out
// together, several requests' in one pipelined round trip per free lane, each request's followed
// by a sync point of its own, so each sees its own results and its own failure. A transaction or
// a listing's cursor takes a lane to itself until it ends. A statement waits at most `wait` for
// a lane; past it that statement and every later one of its request fail at once with `late`.
// Used on its thread only. Code outside a request uses connections of its thread's own.
class Pool {
 public:
  using Post = std::function<void(std::function<void()>)>;
  Pool(size_t lanes, Post post, std::chrono::milliseconds wait, std::string late);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The lanes neither running statements nor held.
  size_t idle() const;
  // Called (through `post`) each time a lane comes free, with the number free.
  void when_free(std::function<void(size_t)> fn);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// "$n" text of a "?" statement, lists expanded; false when the text has no "?" outside quotes
// that needs one. Exposed for tests.
std::string to_dollar(std::string_view text, const std::vector<Arg>& args);

// The statement with its values filled in and passwords and PINs masked, for the log.
std::string describe(const Statement& st);

}  // namespace platform::db
