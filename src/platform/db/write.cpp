// Record writes: inserts, updates and upserts built from a record's described columns or from
// column values, and creating a record's table.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/db.hpp"
#include "platform/db/internal.hpp"

namespace platform::db {
namespace {

// The columns a write sets, their values and which of them the log masks.
struct Built {
  // The three vectors stay parallel: entry i of each belongs to the same column, and the "?" marks
  // are written in that same order.
  std::vector<std::string> columns;
  std::vector<Arg> args;
  std::vector<bool> secret;

  void add(const std::string& column, Arg value) {
    columns.push_back(column);
    args.push_back(std::move(value));
    secret.push_back(secret_column(column));
  }
  // A record field's column and value.
  void add(const Field& f, const void* p) {
    // A field whose to_param gives nothing is bound as a null argument; its column still appears
    // in the statement.
    auto v = f.ops->to_param(p);
    add(f.column, v ? Arg(*v) : Arg(nullptr));
  }
  // " (a,b) VALUES (?,?)"
  std::string values_clause() const {
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i) {
      marks += i ? ",?" : "?";
    }
    return " (" + list() + ") VALUES (" + marks + ")";
  }
  // "a,b" or, with a suffix, "a=?,b=?".
  std::string list(std::string_view suffix = {}) const {
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) {
        out += ',';
      }
      out += columns[i];
      out += suffix;
    }
    return out;
  }
};

Built from_columns(const Columns& cols) {
  Built b;
  for (const auto& [c, a] : cols) {
    b.add(c, a);
  }
  return b;
}

Built insert_columns(const RecordInfo& info, const void* rec) {
  Built b;
  for (const Field& f : info.fields) {
    if (!f.is_column() || f.has(readonly)) {
      continue;
    }
    const void* p = f.in(rec);
    // A zero key or database-defaulted field is left out so that the database fills it in, for a
    // bigserial key from its sequence. A zero in any other field is written as it is.
    if ((f.has(key) || f.has(dbdefault)) && f.ops->is_zero(p)) {
      continue;
    }
    b.add(f, p);
  }
  return b;
}

// A negative info.key means the record has no key column; the statement then returns no rows, just
// a count.
std::string returning_key(const RecordInfo& info) {
  return info.key >= 0 ? " RETURNING " + info.fields[static_cast<size_t>(info.key)].column : std::string();
}

// Zero stands both for a record without a key and for a key that holds no value, so callers can
// only rely on a result other than zero.
int64_t key_value(const RecordInfo& info, const void* rec) {
  if (info.key < 0) {
    return 0;
  }
  const Field& k = info.fields[static_cast<size_t>(info.key)];
  auto v = k.ops->to_param(k.in(rec));
  return v ? parse_int64(*v).value : 0;
}

// Stores the key an insert returned in the record; the key, or rows affected for a record
// without one.
int64_t take_key(const RecordInfo& info, void* rec, const Rows& rows) {
  if (info.key < 0) {
    return rows.affected();
  }
  // When no row comes back, the record's key is left alone and the result is whatever key it
  // already held.
  if (rows.size() > 0 && rows.columns() > 0 && !rows.is_null(0, 0)) {
    const Field& k = info.fields[static_cast<size_t>(info.key)];
    k.ops->from_db(rows.text(0, 0), rows.type(0), k.in(rec));
  }
  return key_value(info, rec);
}

Result<int64_t> affected(const Result<Rows>& rows) {
  if (!rows) {
    return rows.error();
  }
  return rows->affected();
}

// UPDATE table SET <built columns> WHERE <where>, the where's values after the columns'.
Result<int64_t> update_built(Executor& db, std::string_view table, Built b, Sql where,
                             std::vector<Arg> args) {
  // Columns a and b with the condition "id=?" give "UPDATE t SET a=?,b=? WHERE id=?".
  std::string sql =
      "UPDATE " + std::string(table) + " SET " + b.list("=?") + " WHERE " + std::string(where.text);
  // Arguments bind by position, so the condition's values must follow the column values, as their
  // marks do in the text.
  for (auto& a : args) {
    b.args.push_back(std::move(a));
  }
  return affected(db.run(Statement{sql, b.args, where.where, b.secret}));
}
}  // namespace

Statement Executor::insert_statement(const RecordInfo& info, const void* rec, std::source_location w) {
  Built b = insert_columns(info, rec);
  std::string sql = "INSERT INTO " + info.table;
  // With every column left to its default there is no list to write, and PostgreSQL rejects an
  // empty "() VALUES ()".
  sql += b.columns.empty() ? " DEFAULT VALUES" : b.values_clause();
  sql += returning_key(info);
  return Statement{sql, b.args, w, b.secret};
}

// Sets the sequence to the table's largest key, so that the next generated key is one above it:
// with keys 1, 2 and 50, the next is 51. The record must have a key, since info.key is used as an
// index unchecked.
Statement Executor::sequence_past_keys(const RecordInfo& info, std::source_location w) {
  const std::string& k = info.fields[static_cast<size_t>(info.key)].column;
  return Statement{"SELECT setval(pg_get_serial_sequence('" + info.table + "','" + k + "'), (SELECT MAX(" +
                       k + ") FROM " + info.table + "))",
                   {},
                   w,
                   {}};
}

// Draws a key before any row exists; a drawn number is not handed out again, even if the
// transaction rolls back. Needs a record with a key.
Statement Executor::next_key(const RecordInfo& info, std::source_location w) {
  const std::string& k = info.fields[static_cast<size_t>(info.key)].column;
  return Statement{"SELECT nextval(pg_get_serial_sequence('" + info.table + "','" + k + "'))", {}, w, {}};
}

Result<int64_t> Executor::insert_record(const RecordInfo& info, void* rec, std::source_location w) {
  // Only a key above zero can meet the sequence (which counts from 1); moving the sequence to
  // the table's largest key when that is zero or less would fail the whole insert.
  bool explicit_key = info.key >= 0 && key_value(info, rec) > 0;
  auto rows = run(insert_statement(info, rec, w));
  if (!rows) {
    return rows.error();
  }
  // This may store a generated key in the record, which is why explicit_key is worked out before
  // the insert: read afterwards, a generated key would look like one the caller chose.
  int64_t written = take_key(info, rec, *rows);
  if (explicit_key) {
    auto moved = run(sequence_past_keys(info, w));
    if (!moved) {
      return moved.error();
    }
  }
  return written;
}

Result<int64_t> Executor::insert(std::string_view table, const Columns& cols, std::source_location w) {
  Built b = from_columns(cols);
  std::string sql = "INSERT INTO " + std::string(table) + b.values_clause();
  return affected(run(Statement{sql, b.args, w, b.secret}));
}

Result<int64_t> Executor::update_record(const RecordInfo& info, const void* rec, Sql where,
                                        std::vector<Arg> args) {
  Built b;
  for (const Field& f : info.fields) {
    if (!f.is_column() || f.has(readonly) || f.has(key)) {
      continue;
    }
    const void* p = f.in(rec);
    // Zero fields count as not given and keep their stored value, so this path cannot reset a
    // column to zero; update_columns can, as it writes each value it is passed.
    if (!f.ops->is_zero(p)) {
      b.add(f, p);
    }
  }
  // An UPDATE with an empty SET list is a syntax error, so a record with nothing to set reports
  // zero rows without reaching the database.
  if (b.columns.empty()) {
    return int64_t{0};
  }
  return update_built(*this, info.table, std::move(b), where, std::move(args));
}

Result<int64_t> Executor::update_columns(std::string_view table, const Columns& cols, Sql where,
                                         std::vector<Arg> args) {
  return update_built(*this, table, from_columns(cols), where, std::move(args));
}

Result<int64_t> Executor::upsert_record(const RecordInfo& info, void* rec, std::string_view conflict,
                                        const std::vector<std::string>& update_columns,
                                        std::source_location w) {
  Built b = insert_columns(info, rec);
  std::string sql = "INSERT INTO " + info.table + b.values_clause() + " ON CONFLICT (" +
                    std::string(conflict) + ") DO UPDATE SET ";
  for (size_t i = 0; i < update_columns.size(); ++i) {
    // EXCLUDED is the row the insert proposed: columns a and b give "a=EXCLUDED.a,b=EXCLUDED.b",
    // and other columns of an existing row keep their values.
    sql += (i ? "," : "") + update_columns[i] + "=EXCLUDED." + update_columns[i];
  }
  // On a conflict this returns the key of the row that was updated, so the record ends up with the
  // existing row's key even if it came in with none.
  sql += returning_key(info);
  auto rows = run(Statement{sql, b.args, w, b.secret});
  if (!rows) {
    return rows.error();
  }
  return take_key(info, rec, *rows);
}

// Only ever adds: a missing table is created, then missing columns are added to one that existed
// before. Existing columns are neither retyped nor dropped, and the first failing statement ends
// the run, leaving the later ones undone.
Status migrate(Executor& db, const RecordInfo& info) {
  std::string create = "CREATE TABLE IF NOT EXISTS " + info.table + " (";
  std::vector<std::string> adds;
  bool first = true;
  for (const Field& f : info.fields) {
    if (!f.is_column()) {
      continue;
    }
    // A field's own ddl wins, even for the key; otherwise a key becomes bigserial, which creates
    // the sequence that inserts without a key draw from.
    std::string type = !f.ddl.empty() ? f.ddl : f.has(key) ? "bigserial" : f.ops->sql_type;
    create += (first ? "" : ",") + f.column + " " + type + (f.has(key) ? " PRIMARY KEY" : "");
    first = false;
    // On a table just created these find each column present and change nothing. PRIMARY KEY
    // appears only in the CREATE statement.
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

}  // namespace platform::db
