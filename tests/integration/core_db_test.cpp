// The database layer against a real PostgreSQL: reads, row mapping, writes, transactions,
// batches, error texts, the statement log and recovery from dropped connections.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "models/shared.hpp"
#include "platform/db/db.hpp"
#include "support/harness.hpp"

namespace {

using platform::db::Db;
using platform::db::Tx;
using platform::json::encode;
using testing_support::TestDatabase;

// The record most tests write and read. Its options show in the tests: the key is left out of an
// insert while zero and filled in afterwards, a zero dbdefault field leaves the column's default
// to the database, and the value of Password is masked in the statement log.
struct Widget {
  int64_t Widgetid = 0;
  std::string Name;
  int64_t Qty = 0;
  double Price = 0;
  float Weight = 0;
  std::string Status;
  std::string Password;
  std::string Amount;
  PLATFORM_RECORD(Widget, "widgets", FIELD(Widgetid, platform::key), FIELD(Name), FIELD(Qty), FIELD(Price),
                  FIELD(Weight), FIELD(Status, platform::dbdefault), FIELD(Password),
                  FIELD(Amount, platform::readonly))
};

// Fields named as the row mapper expects: snake case of the member name.
struct Mapped {
  int64_t A = 0;
  std::string B;
  int64_t TenantCustomerID = 0;
  std::string Text;
  double Dbl = 0;
  float Flt = 0;
  bool Flag = false;
  app::FlexibleString Flex;
  // TenantCustomerID has two names: "tcid" is given for JSON and "tenant_customer_id" for the
  // column. The table name is empty because the tests fill this record from SELECT lists and do
  // not insert it.
  PLATFORM_RECORD(Mapped, "", FIELD(A), FIELD(B), FIELD(TenantCustomerID, "tcid", 0, "tenant_customer_id"),
                  FIELD(Text), FIELD(Dbl), FIELD(Flt), FIELD(Flag), FIELD(Flex))
};

// The password holds spaces, a quote and a backslash, so a connect with these settings also tries
// out their quoting. Pasted unquoted into a connection string, such a value would spoil the
// settings around it.
platform::db::Settings settings_for(const std::string& database) {
  return testing_support::db_settings(database, "pw with 'quote' and \\ backslash");
}

// One database and one Db serve the suite, while the table is made anew for each test. db() is the
// layer under test and pg() a separate way into the same database: what pg() sees is committed,
// which is how the transaction tests tell kept work from pending work.
class CoreDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The process runs in UTC by the time the first connection is made, so the session time zone
    // expected below has to come from the database layer and not from the environment.
    database_ = new TestDatabase("coredb");
    db_ = new Db(settings_for(database_->name()));
  }
  static void TearDownTestSuite() {
    // The Db goes before the database it is connected to.
    delete db_;
    delete database_;
  }
  void SetUp() override {
    // Dropping the table drops its sequence too, so keys start at 1 in each test, and the batch
    // test relies on ids 1 and 2. The unique name gives the constraint widgets_name_key that the
    // error texts mention.
    database_->exec(
        "DROP TABLE IF EXISTS widgets;"
        "CREATE TABLE widgets (widgetid bigserial PRIMARY KEY, name text UNIQUE, qty bigint, "
        "price double precision, weight real, status text DEFAULT 'new', password text, amount numeric)");
  }

  static Db& db() { return *db_; }
  static TestDatabase& pg() { return *database_; }

  static Widget widget(std::string name, int64_t qty = 1) {
    Widget w;
    w.Name = std::move(name);
    w.Qty = qty;
    return w;
  }

  static TestDatabase* database_;
  static Db* db_;
};
TestDatabase* CoreDbTest::database_ = nullptr;
Db* CoreDbTest::db_ = nullptr;

TEST_F(CoreDbTest, ConnectionsUseTheServiceTimeZone) {
  auto tz = db().value<std::string>("SELECT current_setting('TimeZone')");
  ASSERT_TRUE(tz) << tz.error().message;
  EXPECT_EQ(*tz, "Asia/Kolkata");
}

TEST_F(CoreDbTest, RawReadsStayNullAndListReadsAreEmptyWhenNoRowComesBack) {
  // raw wraps the rows in an optional that stays empty when there are none, which encodes as null,
  // while list gives an empty vector and "[]". Callers that answer with JSON depend on the
  // difference.
  auto raw = db().raw<Widget>("SELECT * FROM widgets WHERE qty > ?", 0);
  ASSERT_TRUE(raw) << raw.error().message;
  EXPECT_FALSE(raw->has_value());
  EXPECT_EQ(encode(*raw), "null");
  auto list = db().list<Widget>("SELECT * FROM widgets WHERE qty > ?", 0);
  ASSERT_TRUE(list);
  EXPECT_EQ(encode(*list), "[]");

  Widget a = widget("a", 1), b = widget("b", 2);
  ASSERT_TRUE(db().insert(a));
  ASSERT_TRUE(db().insert(b));
  auto some = db().raw<Widget>("SELECT * FROM widgets WHERE qty > ? ORDER BY widgetid", 0);
  ASSERT_TRUE(some && some->has_value());
  ASSERT_EQ((*some)->size(), 2u);
  // The first star opens the result, the second the optional inside it.
  EXPECT_EQ((**some)[1].Name, "b");
  EXPECT_EQ(db().list<Widget>("SELECT * FROM widgets WHERE qty > ?", 1)->size(), 1u);
}

TEST_F(CoreDbTest, OneGivesAZeroRecordAndFirstFailsWhenNoRowComesBack) {
  auto none = db().one<Widget>("SELECT * FROM widgets WHERE widgetid = ?", 42);
  // A missing row is no error for one: the caller gets a zeroed record and can tell by the key
  // being 0. first reports the same case as an error and logs it.
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Widgetid, 0);

  testing::internal::CaptureStdout();
  auto missing = db().first<Widget>("SELECT * FROM widgets WHERE widgetid = ?", 42);
  std::string log = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "record not found");
  EXPECT_TRUE(missing.error().not_found());
  EXPECT_NE(log.find("core_db_test.cpp:"), std::string::npos) << log;
  EXPECT_NE(log.find("record not found"), std::string::npos) << log;
  // The log shows the statement with its values filled in, where the call had a placeholder.
  EXPECT_NE(log.find("WHERE widgetid = 42"), std::string::npos) << log;

  Widget a = widget("a", 5), b = widget("b", 6);
  ASSERT_TRUE(db().insert(a));
  ASSERT_TRUE(db().insert(b));
  auto found = db().first<Widget>("SELECT * FROM widgets ORDER BY widgetid DESC");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Name, "b");
  // With several rows, one takes the first, just as first does. value, tested next, takes the
  // last.
  EXPECT_EQ(db().one<Widget>("SELECT * FROM widgets ORDER BY widgetid")->Name, "a");
}

TEST_F(CoreDbTest, PlainValuesComeFromTheLastRow) {
  // Each row overwrites the value before it, so 1, 2, 3 leaves 3. No row and a NULL both leave the
  // zero value, and the numeric read as text keeps its trailing zero.
  EXPECT_EQ(db().value<int64_t>("SELECT x FROM (VALUES (1), (2), (3)) v(x)").value(), 3);
  EXPECT_EQ(db().value<int64_t>("SELECT 1 WHERE false").value(), 0);
  EXPECT_EQ(db().value<int64_t>("SELECT NULL::bigint").value(), 0);
  EXPECT_EQ(db().value<std::string>("SELECT 12.50::numeric").value(), "12.50");
  EXPECT_EQ(db().value<double>("SELECT 2.5::float8").value(), 2.5);
}

TEST_F(CoreDbTest, InsertLeavesOutAZeroKeyAndReturnsTheAssignedOne) {
  Widget a = widget("a");
  auto id = db().insert(a);
  ASSERT_TRUE(id) << id.error().message;
  EXPECT_GT(*id, 0);
  // insert takes the record by reference and writes the assigned key back into it.
  EXPECT_EQ(a.Widgetid, *id);
  // A zero `dbdefault` field leaves the column default in place.
  EXPECT_EQ(pg().scalar("SELECT status FROM widgets WHERE widgetid = $1", *id), "new");
}

TEST_F(CoreDbTest, AnExplicitKeyMovesTheSequenceSoLaterInsertsDoNotCollide) {
  Widget first = widget("first");
  ASSERT_TRUE(db().insert(first));
  Widget fixed = widget("fixed");
  // In a fresh table the first key is 1 and this one 6. Had the sequence stayed behind, the
  // inserts below would get 2, 3, 4, 5 and then 6, and the fifth would collide. Six rounds are
  // enough to reach that point.
  fixed.Widgetid = first.Widgetid + 5;
  auto id = db().insert(fixed);
  ASSERT_TRUE(id) << id.error().message;
  EXPECT_EQ(*id, first.Widgetid + 5);
  for (int i = 0; i < 6; ++i) {
    Widget next = widget("next" + std::to_string(i));
    auto r = db().insert(next);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_GT(next.Widgetid, fixed.Widgetid);
  }
}

TEST_F(CoreDbTest, UpdateNonzeroWritesOnlyTheFieldsThatAreSet) {
  Widget a = widget("a", 3);
  a.Price = 9.5;
  a.Password = "old";
  ASSERT_TRUE(db().insert(a));

  Widget change;
  change.Widgetid = a.Widgetid + 100;  // the key is never written
  change.Qty = 7;
  auto n = db().update_nonzero(change, "widgetid = ?", a.Widgetid);
  ASSERT_TRUE(n) << n.error().message;
  EXPECT_EQ(*n, 1);
  auto row = pg().query("SELECT widgetid, name, qty, price, password FROM widgets");
  ASSERT_EQ(row.size(), 1u);
  // Only qty changed. The zero price and the empty name and password of the change were taken as
  // not set, so this call cannot reset a field to zero or empty. The column map of update, tested
  // next, writes the values it is given.
  EXPECT_EQ(row[0], (std::vector<std::string>{std::to_string(a.Widgetid), "a", "7", "9.5", "old"}));

  // Nothing set: no statement runs at all (this WHERE clause would fail).
  Widget nothing;
  auto none = db().update_nonzero(nothing, "no_such_column = ?", 1);
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_EQ(*none, 0);
}

TEST_F(CoreDbTest, ColumnMapWritesAndUpserts) {
  // With a column map there is no record to take a key, so the result is the number of rows
  // written. nullptr is stored as NULL.
  auto ins = db().insert("widgets", {{"name", "m"}, {"qty", int64_t(2)}, {"price", nullptr}});
  ASSERT_TRUE(ins) << ins.error().message;
  EXPECT_EQ(*ins, 1);
  auto upd = db().update("widgets", {{"qty", int64_t(4)}, {"status", "done"}}, "name = ?", "m");
  ASSERT_TRUE(upd) << upd.error().message;
  EXPECT_EQ(*upd, 1);
  EXPECT_EQ(pg().query("SELECT qty, status, price IS NULL FROM widgets")[0],
            (std::vector<std::string>{"4", "done", "t"}));

  Widget again = widget("m", 9);
  // The name exists already, so the conflict on it turns the insert into an update of qty, the one
  // column listed. "1:9" below means still one row, now with quantity 9, and the record takes over
  // the key of the row that was there.
  auto up = db().upsert(again, "name", {"qty"});
  ASSERT_TRUE(up) << up.error().message;
  EXPECT_EQ(pg().scalar("SELECT count(*) || ':' || max(qty) FROM widgets"), "1:9");
  EXPECT_EQ(again.Widgetid, std::stoll(pg().scalar("SELECT widgetid FROM widgets")));
}

TEST_F(CoreDbTest, ExpressionUpdatesDeletesAndCounts) {
  for (const char* name : {"a", "b", "c"}) {
    Widget w = widget(name, 5);
    ASSERT_TRUE(db().insert(w));
  }
  // "a" and "b" go from 5 to 6 and "c" stays at 5. After "a" is removed, one row with 6 is left to
  // count.
  auto bumped = db().update_expr("widgets", "qty", "qty + 1", "name <> ?", "c");
  ASSERT_TRUE(bumped) << bumped.error().message;
  EXPECT_EQ(*bumped, 2);
  auto removed = db().remove("widgets", "name = ?", "a");
  ASSERT_TRUE(removed) << removed.error().message;
  EXPECT_EQ(*removed, 1);
  auto six = db().count("widgets", "qty = ?", int64_t(6));
  ASSERT_TRUE(six) << six.error().message;
  EXPECT_EQ(*six, 1);
}

TEST_F(CoreDbTest, QueriesJoinOptionalFiltersWithTheirValuesInOrder) {
  for (const char* name : {"apple", "apricot", "banana"}) {
    Widget w = widget(name, 3);
    ASSERT_TRUE(db().insert(w));
  }
  platform::db::Query conditions;
  // add_each binds its one value to each placeholder of its fragment, so "ap%" is there twice.
  // Values keep the order of their fragments, which gives "[3 ap% ap% 1 1]" once the conditions
  // are joined in ahead of LIMIT and OFFSET.
  conditions.add(" WHERE qty = ?", int64_t(3)).add_each(" AND (name LIKE ? OR status LIKE ?)", "ap%");
  platform::db::Query q("SELECT * FROM widgets");
  q.add(conditions).add(" ORDER BY name LIMIT ? OFFSET ?", int64_t(1), int64_t(1));
  EXPECT_EQ(q.sql(),
            "SELECT * FROM widgets WHERE qty = ? AND (name LIKE ? OR status LIKE ?) ORDER BY name LIMIT ? "
            "OFFSET ?");
  EXPECT_EQ(q.shown(), "[3 ap% ap% 1 1]");
  auto page = db().list<Widget>(q);
  ASSERT_TRUE(page) << page.error().message;
  ASSERT_EQ(page->size(), 1u);
  // "apple" and "apricot" match, and OFFSET 1 skips the first of them.
  EXPECT_EQ((*page)[0].Name, "apricot");
  // An empty fragment adds just a value, here for the placeholder already in the constructor's
  // text.
  auto none = db().raw<Widget>(platform::db::Query("SELECT * FROM widgets WHERE name = ?").add("", "kiwi"));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST_F(CoreDbTest, TextWithANulIsRefusedInsteadOfCutShort) {
  // The length is given because the constructor would otherwise stop at the NUL: three characters,
  // the NUL and four more make 8.
  Widget w = widget(std::string("cut\0here", 8));
  auto r = db().insert(w);
  ASSERT_FALSE(r);
  // The refusal carries the SQLSTATE PostgreSQL uses for characters not valid in the encoding, so
  // callers can treat it like a server error.
  EXPECT_EQ(r.error().sqlstate, "22021");
  EXPECT_EQ(pg().scalar("SELECT count(*) FROM widgets"), "0");
}

TEST_F(CoreDbTest, ServerErrorsReadAsSeverityMessageAndSqlstate) {
  Widget a = widget("dup");
  ASSERT_TRUE(db().insert(a));
  Widget b = widget("dup");
  b.Password = "hunter2";
  // The statement log goes to stdout, so it is captured just around the failing insert.
  testing::internal::CaptureStdout();
  auto r = db().insert(b);
  std::string log = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "ERROR: duplicate key value violates unique constraint \"widgets_name_key\" (SQLSTATE 23505)");
  EXPECT_EQ(r.error().sqlstate, "23505");
  // The statement log: call site, timing, values filled in, the password masked.
  EXPECT_NE(log.find("core_db_test.cpp:"), std::string::npos) << log;
  EXPECT_NE(log.find("(SQLSTATE 23505)"), std::string::npos) << log;
  EXPECT_NE(log.find("'dup'"), std::string::npos) << log;
  // The insert's text keeps the password's place but shows asterisks. The name beside it stays
  // readable, which keeps the log useful for finding the row.
  EXPECT_NE(log.find("'***'"), std::string::npos) << log;
  EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;

  auto syntax = db().exec("SELEC 1");
  ASSERT_FALSE(syntax);
  EXPECT_EQ(syntax.error().message, "ERROR: syntax error at or near \"SELEC\" (SQLSTATE 42601)");
  auto table = db().list<Widget>("SELECT * FROM no_such_table WHERE password = ?", "hunter2");
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().message, "ERROR: relation \"no_such_table\" does not exist (SQLSTATE 42P01)");
}

TEST_F(CoreDbTest, SlowStatementsAreLoggedWithTheirValuesAndSecretsMasked) {
  testing::internal::CaptureStdout();
  auto fast = db().value<int64_t>("SELECT count(*) FROM widgets WHERE name = ?", "quick");
  std::string quiet = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(fast);
  // A statement that succeeds quickly leaves no line at all.
  EXPECT_EQ(quiet, "");

  testing::internal::CaptureStdout();
  // The sleep of 250 ms passes the 200 ms limit for slow statements. The second value is compared
  // with a column called pin and has to be masked, while the first has no such column beside it
  // and stays readable.
  auto slow = db().value<int64_t>(
      "SELECT count(*) FROM (SELECT pg_sleep(0.25), 5 AS pin) s WHERE ? <> 'x' AND pin <> ?", "visible",
      1234);
  std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(slow) << slow.error().message;
  // The anchors require the log to be one single line: call site, limit, time taken, row count,
  // then the statement.
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(^\S*core_db_test\.cpp:\d+ SLOW SQL >= 200ms \[\d+\.\d+ms\] \[rows:1\] )"
                      R"(SELECT count\(\*\) FROM \(SELECT pg_sleep\(0\.25\), 5 AS pin\) s )"
                      R"(WHERE 'visible' <> 'x' AND pin <> '\*\*\*'\n$)")))
      << log;
  EXPECT_EQ(log.find("1234"), std::string::npos) << log;
}

TEST_F(CoreDbTest, RowsMapByColumnNameSkippingNullsWithTheLaterColumnWinning) {
  auto m = db().one<Mapped>(
      "SELECT 1 AS a, 'x' AS b, NULL::text AS b, 2 AS a, 5 AS tenant_customer_id, 'zz' AS not_a_field, "
      "NULL::bigint AS tenant_customer_id");
  ASSERT_TRUE(m) << m.error().message;
  // A later column of the same name wins, so 1 and then 2 gives 2, but a NULL is skipped and
  // leaves what came before: "x" and 5 survive the NULLs after them. not_a_field has no member and
  // is ignored.
  EXPECT_EQ(m->A, 2);
  EXPECT_EQ(m->B, "x");
  EXPECT_EQ(m->TenantCustomerID, 5);

  auto nulls = db().one<Mapped>("SELECT NULL::bigint AS a, NULL::text AS text, NULL::numeric AS flex");
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls->A, 0);
  EXPECT_EQ(nulls->Text, "");
  EXPECT_EQ(nulls->Flex.text, "");
}

TEST_F(CoreDbTest, TextFieldsTakeEachColumnTypeInItsOwnForm) {
  // Numerics keep their digits, and large or tiny floats turn to exponent form. Dates and times
  // become RFC 3339 text: a date gets midnight, a fraction loses its trailing zeros (.250 becomes
  // .25), and a time with a zone is moved to UTC, so 10:15 at +05:30 reads 04:45Z.
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
      {"12.50::numeric", "12.50"},
      {"7::bigint", "7"},
      {"0.5::float8", "0.5"},
      {"1234567.5::float8", "1.2345675e+06"},
      {"1e21::float8", "1e+21"},
      {"0.00001::float8", "1e-05"},
      {"0.1::real", "0.1"},
      {"true", "true"},
      {"'2024-05-01'::date", "2024-05-01T00:00:00Z"},
      {"'2024-05-01 10:15:00.250'::timestamp", "2024-05-01T10:15:00.25Z"},
      {"'2024-05-01 10:15:00+05:30'::timestamptz", "2024-05-01T04:45:00Z"},
      {"'<as is>'::text", "<as is>"},
  };
  for (const auto& c : cases) {
    auto m = db().one<Mapped>(std::string("SELECT ") + c.expr + " AS text");
    ASSERT_TRUE(m) << c.expr << ": " << m.error().message;
    EXPECT_EQ(m->Text, c.text) << c.expr;
  }
}

TEST_F(CoreDbTest, FlexibleStringsTakeNumericColumnsAsPlainText) {
  // Unlike the text fields above, a float is written out without an exponent here: 1e21 becomes a
  // 1 with 21 zeros. The JSON is a quoted string whatever the column type.
  struct Case {
    const char* expr;
    const char* json;
  } cases[] = {
      {"7::numeric", "\"7\""},
      {"12.50::numeric", "\"12.50\""},
      {"7::bigint", "\"7\""},
      {"12.5::float8", "\"12.5\""},
      {"1e21::float8", "\"1000000000000000000000\""},
      {"'12.50'::text", "\"12.50\""},
  };
  for (const auto& c : cases) {
    auto m = db().one<Mapped>(std::string("SELECT ") + c.expr + " AS flex");
    ASSERT_TRUE(m) << c.expr << ": " << m.error().message;
    EXPECT_EQ(encode(m->Flex), c.json) << c.expr;
  }
}

TEST_F(CoreDbTest, FloatsKeepTheirWidthBothWays) {
  Widget a = widget("f");
  // 0.1f widened to a double is about 0.100000001, so a float has to be written with its own
  // precision, or the stored value and the JSON would show the extra digits.
  a.Weight = 0.1f;
  a.Price = 0.1;
  ASSERT_TRUE(db().insert(a));
  EXPECT_EQ(pg().scalar("SELECT weight::text || ' ' || price::text FROM widgets"), "0.1 0.1");
  auto back = db().one<Widget>("SELECT * FROM widgets");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Weight, 0.1f);
  EXPECT_EQ(back->Price, 0.1);
  auto m = db().one<Mapped>("SELECT weight AS flt, weight AS dbl FROM widgets");
  EXPECT_EQ(m->Flt, 0.1f);
  // The comma belongs to the search: it proves that the number ends after 0.1.
  EXPECT_EQ(encode(*m).find(R"("flt":0.1,)") != std::string::npos, true) << encode(*m);
}

TEST_F(CoreDbTest, ValuesAreBoundUntypedAndListsExpand) {
  Widget a = widget("a"), b = widget("b"), c = widget("c");
  ASSERT_TRUE(db().insert(a));
  ASSERT_TRUE(db().insert(b));
  ASSERT_TRUE(db().insert(c));
  // Text into a bigint comparison: the server infers the parameter's type.
  EXPECT_EQ(db().value<int64_t>("SELECT count(*) FROM widgets WHERE widgetid = ?", std::to_string(b.Widgetid))
                .value(),
            1);
  // A vector fills a single placeholder as a whole list in parentheses, and the values after it
  // still find their own places.
  auto two = db().list<Widget>("SELECT * FROM widgets WHERE widgetid IN ? AND name <> ? ORDER BY widgetid",
                               std::vector<int64_t>{a.Widgetid, c.Widgetid}, "zzz");
  ASSERT_TRUE(two) << two.error().message;
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].Name, "c");
  // An empty list has to match nothing. Written out plainly it would be "IN ()", which PostgreSQL
  // rejects as a syntax error.
  auto none = db().list<Widget>("SELECT * FROM widgets WHERE widgetid IN ?", std::vector<int64_t>{});
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_TRUE(none->empty());
  // Placeholders inside quotes are text, not parameters.
  EXPECT_EQ(db().value<std::string>("SELECT '?' || ?", "x").value(), "?x");
}

TEST_F(CoreDbTest, StatementsArePreparedOncePerConnection) {
  for (int i = 0; i < 3; ++i) {
    // The comment in the SQL is a marker to find the statement by. Its text is the same in each
    // round, only the bound value goes from 0 to 2, so it should be prepared once.
    ASSERT_TRUE(db().value<int64_t>("SELECT ? + 1 /* prepared-once marker */", i));
  }
  // pg_prepared_statements lists the statements of the asking session, so the question goes
  // through db() and not pg(). The asking statement contains the marker itself and may be listed
  // too, hence the second condition.
  EXPECT_EQ(
      db().value<int64_t>(
              "SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE '%prepared-once marker%' "
              "AND statement NOT LIKE '%pg_prepared_statements%'")
          .value(),
      1);
}

TEST_F(CoreDbTest, TransactionsCommitOrRollBackOnTheFirstError) {
  // The handler's Status decides: success commits, an error rolls back and becomes the result of
  // transaction().
  auto ok = db().transaction([](Tx& tx) -> platform::Status {
    Widget a = widget("kept");
    if (auto r = tx.insert(a); !r) {
      return r.error();
    }
    return {};
  });
  EXPECT_TRUE(ok);

  auto failed = db().transaction([](Tx& tx) -> platform::Status {
    Widget a = widget("lost");
    if (auto r = tx.insert(a); !r) {
      return r.error();
    }
    // The handle runs inside the open transaction too.
    if (auto r = db().exec("UPDATE widgets SET qty = 99"); !r) {
      return r.error();
    }
    // The name exists already, so this fails and takes the row "lost" and the update to 99 with
    // it. "kept1" below is the name followed by its old quantity. It would read 99 if the update
    // made through db() had been committed on its own.
    if (auto r = tx.exec("INSERT INTO widgets (name) VALUES (?)", "kept"); !r) {
      return r.error();
    }
    return {};
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().sqlstate, "23505");
  EXPECT_EQ(pg().scalar("SELECT string_agg(name || qty, ',') FROM widgets"), "kept1");

  // An exception rolls back as an error does and then reaches the caller.
  EXPECT_THROW((void)db().transaction([](Tx& tx) -> platform::Status {
    (void)tx.exec("UPDATE widgets SET qty = 5");
    throw std::runtime_error("handler bug");
  }),
               std::runtime_error);
  EXPECT_EQ(pg().scalar("SELECT qty FROM widgets"), "1");

  // A nested transaction joins the outer one: its failure undoes the outer work as well.
  auto nested = db().transaction([](Tx& tx) -> platform::Status {
    (void)tx.exec("UPDATE widgets SET qty = 6");
    return db().transaction([](Tx& inner) -> platform::Status { return inner.exec("SELEC").error(); });
  });
  EXPECT_FALSE(nested);
  EXPECT_EQ(pg().scalar("SELECT qty FROM widgets"), "1");

  // A failure the handler chose to ignore still ends the transaction: the commit reports it
  // instead of success for work that was not kept.
  auto ignored = db().transaction([](Tx& tx) -> platform::Status {
    (void)tx.exec("UPDATE widgets SET qty = 7");
    (void)tx.exec("SELEC");
    (void)tx.exec("UPDATE widgets SET qty = 8");
    return {};
  });
  ASSERT_FALSE(ignored);
  // The report is the first failure, not the complaint PostgreSQL makes about statements sent
  // after it in an aborted transaction.
  EXPECT_EQ(ignored.error().message, "ERROR: syntax error at or near \"SELEC\" (SQLSTATE 42601)");
  EXPECT_EQ(pg().scalar("SELECT qty FROM widgets"), "1");

  // The connection is usable afterwards, outside any transaction.
  EXPECT_EQ(db().value<int64_t>("SELECT 1").value(), 1);
  ASSERT_TRUE(db().exec("INSERT INTO widgets (name) VALUES ('after')"));
  EXPECT_EQ(pg().scalar("SELECT count(*) FROM widgets WHERE name = 'after'"), "1");
}

// Code written for transactions of its own, run inside an enclosing one: each failure undoes only
// what it would have undone alone, and nothing is committed before the enclosing transaction ends.
TEST_F(CoreDbTest, AnEnclosingTransactionTurnsInnerOnesIntoSavepoints) {
  // EXPECT is used inside these handlers because ASSERT returns without a value, which does not
  // compile in a function that returns a Status.
  auto whole = db().enclosing([](Tx& tx) -> platform::Status {
    Widget a = widget("inner");
    EXPECT_TRUE(db().transaction([&](Tx& inner) { return platform::Status::of(inner.insert(a)); }));
    // An inner transaction that fails is undone alone; the enclosing one goes on.
    auto failed = db().transaction([](Tx& inner) -> platform::Status {
      (void)inner.exec("UPDATE widgets SET qty = 50");
      return inner.exec("SELEC").error();
    });
    EXPECT_EQ(failed.error().sqlstate, "42601");
    // So does a failed statement outside any transaction, and a failed batch.
    EXPECT_EQ(db().exec("INSERT INTO widgets (name) VALUES ('inner')").error().sqlstate, "23505");
    EXPECT_FALSE(db().batch({platform::db::Executor::make("UPDATE widgets SET qty = 60"),
                             platform::db::Executor::make("SELEC")}));
    // Still 1: the update to 50 went with the failed inner transaction and the one to 60 with the
    // failed batch, while the row inserted before them stayed.
    EXPECT_EQ(db().value<int64_t>("SELECT qty FROM widgets WHERE name = 'inner'").value(), 1);
    EXPECT_TRUE(db().exec("UPDATE widgets SET qty = 2"));
    // Nothing is visible outside before the end.
    EXPECT_EQ(pg().scalar("SELECT count(*) FROM widgets"), "0");
    // The quantity was just set to 2, so this makes it 3 and the row reads "inner3" once the whole
    // is committed.
    return platform::Status::of(tx.exec("UPDATE widgets SET qty = qty + 1"));
  });
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_EQ(pg().scalar("SELECT string_agg(name || qty, ',') FROM widgets"), "inner3");

  // Its failure undoes everything inside, committed savepoints included.
  auto undone = db().enclosing([](Tx& tx) -> platform::Status {
    EXPECT_TRUE(db().transaction(
        [](Tx& inner) { return platform::Status::of(inner.exec("UPDATE widgets SET qty = 9")); }));
    EXPECT_TRUE(db().exec("INSERT INTO widgets (name) VALUES ('gone')"));
    return tx.exec("SELEC").error();
  });
  EXPECT_FALSE(undone);
  EXPECT_EQ(pg().scalar("SELECT string_agg(name || qty, ',') FROM widgets"), "inner3");
  // Afterwards transactions are transactions of their own again.
  auto plain = db().transaction([](Tx& tx) -> platform::Status {
    (void)tx.exec("UPDATE widgets SET qty = 4");
    // Within a plain transaction the inner failure again undoes the outer update to 4, so the
    // quantity stays 3.
    return db().transaction([](Tx& inner) { return inner.exec("SELEC").error(); });
  });
  EXPECT_FALSE(plain);
  EXPECT_EQ(pg().scalar("SELECT qty FROM widgets"), "3");
}

// A long read a chunk at a time: every row once, in the query's order, each into a fresh record
// (a NULL column reads as zero, not as the previous row's value), an exact multiple of the chunk
// size without an empty last chunk, and a chunk handler's error stopping the reading.
TEST_F(CoreDbTest, ChunkedReadsGiveEveryRowInOrderIntoFreshRecords) {
  // Seven rows, of which w2, w4 and w6 have a NULL quantity. In descending order each of them
  // comes right after a row with a value, which would show through if a record were reused.
  ASSERT_TRUE(
      db().exec("INSERT INTO widgets (name, qty) SELECT 'w' || i, CASE WHEN i % 2 = 0 THEN NULL ELSE i END "
                "FROM generate_series(1, 7) i"));
  // Reads the seven rows in chunks of the given size, noting the chunk sizes and the rows as text.
  // With stop_after above 0 the handler fails on that chunk, and 0 reads to the end.
  auto read = [](int rows, std::vector<size_t>& sizes, std::string& seen, int stop_after = 0) {
    return db().transaction([&](Tx& tx) -> platform::Status {
      return tx.chunks<Widget>(
          Db::make("SELECT * FROM widgets WHERE qty IS NULL OR qty > ? ORDER BY widgetid DESC", 0), rows,
          [&](std::vector<Widget>& chunk) -> platform::Status {
            sizes.push_back(chunk.size());
            for (const Widget& w : chunk) {
              seen += w.Name + ":" + std::to_string(w.Qty) + " ";
            }
            if (stop_after > 0 && static_cast<int>(sizes.size()) == stop_after) {
              return platform::make_error("enough");
            }
            return {};
          });
    });
  };
  const std::string all = "w7:7 w6:0 w5:5 w4:0 w3:3 w2:0 w1:1 ";
  // Chunks of 3 give 3, 3 and 1. A chunk of exactly 7 must not be followed by an empty one, and a
  // size above the row count gives one short chunk.
  for (auto [rows, chunks] :
       std::vector<std::pair<int, std::vector<size_t>>>{{3, {3, 3, 1}}, {7, {7}}, {1000, {7}}}) {
    std::vector<size_t> sizes;
    std::string seen;
    auto st = read(rows, sizes, seen);
    ASSERT_TRUE(st) << st.error().message;
    EXPECT_EQ(sizes, chunks) << rows;
    EXPECT_EQ(seen, all) << rows;
  }

  std::vector<size_t> sizes;
  std::string seen;
  auto stopped = read(2, sizes, seen, 2);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "enough");
  // Two chunks of two rows were handed over before the error, and nothing after them.
  EXPECT_EQ(seen, "w7:7 w6:0 w5:5 w4:0 ");

  // A reading its handler stopped leaves the transaction free for the next one; with nothing to
  // read the handler is not called.
  int calls = 0;
  auto twice = db().transaction([&](Tx& tx) -> platform::Status {
    auto stop = tx.chunks<Widget>(
        Db::make("SELECT * FROM widgets WHERE qty > ?", 0), 1,
        [](std::vector<Widget>&) -> platform::Status { return platform::make_error("stop"); });
    // The handler's own error is not a failed statement, so the transaction is still good and
    // commits once the second reading succeeds. No quantity exceeds 100, so the counter stays 0.
    EXPECT_FALSE(stop);
    return tx.chunks<Widget>(Db::make("SELECT * FROM widgets WHERE qty > ?", 100), 5,
                             [&](std::vector<Widget>&) -> platform::Status {
                               ++calls;
                               return {};
                             });
  });
  EXPECT_TRUE(twice) << twice.error().message;
  EXPECT_EQ(calls, 0);

  // Readings to their end, one after another in one transaction, and a statement after them: each
  // cursor is closed before the next one is declared, and before that statement runs.
  std::string names;
  auto after = db().transaction([&](Tx& tx) -> platform::Status {
    for (int i = 0; i < 2; ++i) {
      auto st = tx.chunks<Widget>(Db::make("SELECT * FROM widgets WHERE qty > ? ORDER BY widgetid", 4), 1,
                                  [&](std::vector<Widget>& chunk) -> platform::Status {
                                    for (const Widget& w : chunk) {
                                      names += w.Name + " ";
                                    }
                                    return {};
                                  });
      if (!st) {
        return st;
      }
    }
    // pg_cursors shows the cursors of the asking session, so this has to run in the same
    // transaction as the readings.
    EXPECT_EQ(tx.value<int64_t>("SELECT count(*) FROM pg_cursors WHERE name = 'platform_chunks'").value(), 0);
    return {};
  });
  ASSERT_TRUE(after) << after.error().message;
  // Quantities above 4 belong to w5 and w7, read twice.
  EXPECT_EQ(names, "w5 w7 w5 w7 ");
}

// A listing reads its rows 500 at a time while it is written: across the chunk boundaries it writes
// exactly what a whole read would, whatever takes the text on meanwhile, and its cursor's
// transaction is over once the rows end.
TEST_F(CoreDbTest, ListingsWriteWhatAWholeReadWouldAcrossChunks) {
  const platform::db::Statement all = Db::make("SELECT * FROM widgets WHERE qty >= ? ORDER BY widgetid", 0);
  // The counts lie on both sides of the chunk borders: nothing, one row, a full chunk, one more,
  // two full chunks, one more.
  for (int rows : {0, 1, 500, 501, 1000, 1001}) {
    pg().exec("TRUNCATE widgets");
    pg().exec(
        "INSERT INTO widgets (name, qty, price) SELECT 'w' || i, i, i / 4.0 FROM generate_series(1, $1) i",
        rows);
    auto whole = db().list<Widget>(all);
    ASSERT_TRUE(whole) << whole.error().message;
    // The text of the whole read is what each listing below is measured against.
    const std::string expected = encode(*whole);

    auto listing = db().listing<Widget>(all);
    ASSERT_TRUE(listing) << listing.error().message;
    // Whether there are rows is known before anything is written.
    EXPECT_EQ(listing->empty(), rows == 0);
    std::vector<size_t> chunks;
    ASSERT_TRUE(listing->each_chunk([&](std::vector<Widget>& chunk) {
      chunks.push_back(chunk.size());
      return platform::Status{};
    }));
    size_t written = 0;
    listing->when_written([&](size_t n) { written = n; });
    std::string drained, out;
    // Stands in for whatever sends the text on while it is being made: it takes what has gathered
    // in the buffer and clears it. The full text is therefore what was drained followed by what is
    // left in the buffer at the end.
    platform::json::Drain drain = [&](std::string& text) {
      drained += text;
      text.clear();
    };
    {
      platform::json::ScopedDrain scope(&drain);
      listing->write(out);
    }
    EXPECT_EQ(drained + out, expected) << rows;
    EXPECT_EQ(written, static_cast<size_t>(rows));
    std::vector<size_t> want;
    // For 1001 rows this gives 500, 500 and 1, and for 0 rows no chunk at all.
    for (int left = rows; left > 0; left -= 500) {
      want.push_back(static_cast<size_t>(std::min(left, 500)));
    }
    EXPECT_EQ(chunks, want) << rows;
    // Asked from a separate connection after the writing. A cursor's transaction left open would
    // show here as an idle session and would hold its connection and snapshot.
    EXPECT_EQ(pg().scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                          "AND state LIKE 'idle in transaction%'"),
              "0")
        << rows << ": the cursor's transaction is still open";

    // A page known to fit in a chunk is read in one statement, to the same text.
    auto page = Db::make("SELECT * FROM widgets WHERE qty >= ? ORDER BY widgetid LIMIT ?", 0, 10);
    // The second argument is the most rows the query can return, the same 10 as its LIMIT.
    auto small = db().listing<Widget>(page, 10);
    ASSERT_TRUE(small);
    std::string small_text;
    small->write(small_text);
    EXPECT_EQ(small_text, encode(*db().list<Widget>(page)));

    auto raw = db().raw_listing<Widget>(all);
    ASSERT_TRUE(raw);
    std::string raw_text;
    raw->write(raw_text);
    // As with raw and list, no rows means null here where the plain listing writes "[]".
    EXPECT_EQ(raw_text, rows == 0 ? "null" : expected);
  }

  // Inside a transaction the cursor is that transaction's, and the work around it commits.
  auto st = db().transaction([&](Tx& tx) -> platform::Status {
    auto listing = tx.listing<Widget>(all);
    if (!listing) {
      return listing.error();
    }
    std::string out;
    listing->write(out);
    // The listing has been written to its end, so the connection is free for the second read and
    // for the update after it.
    EXPECT_EQ(out, encode(*db().list<Widget>(all)));
    return platform::Status::of(tx.exec("UPDATE widgets SET qty = 0 WHERE name = 'w1'"));
  });
  ASSERT_TRUE(st) << st.error().message;
  EXPECT_EQ(pg().scalar("SELECT qty FROM widgets WHERE name = 'w1'"), "0");

  // A statement that fails is the listing's failure before anything is written.
  auto failed = db().listing<Widget>("SELECT * FROM no_such_table");
  // The error shows when the listing is asked for, while a caller can still answer with a failure
  // instead of half a body.
  ASSERT_FALSE(failed);
  EXPECT_EQ(db().value<int64_t>("SELECT 1").value(), 1);
}

TEST_F(CoreDbTest, BatchesReturnEveryResultOrTheFirstFailure) {
  // The statements run in order in one unit, so the SELECTs see the rows inserted before them. Ids
  // 1 and 2 can be named because the table was just created, and the quantities 1 and 2 add up to
  // 3.
  std::vector<platform::db::Statement> ok;
  ok.push_back(Db::make("INSERT INTO widgets (name, qty) VALUES (?, ?)", "a", 1));
  ok.push_back(Db::make("INSERT INTO widgets (name, qty) VALUES (?, ?)", "b", 2));
  ok.push_back(
      Db::make("SELECT name FROM widgets WHERE widgetid IN ? ORDER BY name", std::vector<int64_t>{1, 2}));
  ok.push_back(Db::make("SELECT sum(qty) FROM widgets"));
  auto rows = db().batch(ok);
  ASSERT_TRUE(rows) << rows.error().message;
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[1].affected(), 1);
  ASSERT_EQ((*rows)[2].size(), 2);
  // Row first, then column, both counted from 0: the second name in order.
  EXPECT_EQ((*rows)[2].text(1, 0), "b");
  EXPECT_EQ((*rows)[3].text(0, 0), "3");

  std::vector<platform::db::Statement> bad;
  bad.push_back(Db::make("INSERT INTO widgets (name) VALUES (?)", "c"));
  // The middle statement collides with the "a" kept from the batch before. The log has to show
  // this statement, not its neighbours, and neither "c" nor "d" may remain.
  bad.push_back(Db::make("INSERT INTO widgets (name) VALUES (?)", "a"));
  bad.push_back(Db::make("INSERT INTO widgets (name) VALUES (?)", "d"));
  testing::internal::CaptureStdout();
  auto failed = db().batch(bad);
  std::string log = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().sqlstate, "23505");
  EXPECT_NE(log.find("VALUES ('a')"), std::string::npos) << log;
  // The batch is one unit: nothing of it stays.
  EXPECT_EQ(pg().scalar("SELECT string_agg(name, ',' ORDER BY name) FROM widgets"), "a,b");
  // And the connection is back to normal.
  EXPECT_EQ(db().value<int64_t>("SELECT 41 + 1").value(), 42);
}

TEST_F(CoreDbTest, ADroppedConnectionIsReplacedOnTheNextCall) {
  auto before = db().value<int64_t>("SELECT pg_backend_pid()");
  ASSERT_TRUE(before);
  pg().exec("SELECT pg_terminate_backend($1)", *before);
  // Gives the server time to end the session, so that the next call really meets a dead
  // connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto after = db().value<int64_t>("SELECT pg_backend_pid()");
  ASSERT_TRUE(after) << after.error().message;
  // A different backend process proves that a new connection was made, without the caller seeing
  // an error.
  EXPECT_NE(*after, *before);

  // Lost in the middle of a transaction: that transaction fails, the next call works.
  auto tx = db().transaction([&](Tx& t) -> platform::Status {
    auto pid = t.value<int64_t>("SELECT pg_backend_pid()");
    pg().exec("SELECT pg_terminate_backend($1)", *pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto r = t.exec("INSERT INTO widgets (name) VALUES ('x')");
    return platform::Status::of(r);
  });
  // A statement lost inside a transaction must not be repeated on a new connection: the work
  // before it is gone, and the rest would run on its own. The empty table below shows that the
  // insert was not carried out that way.
  ASSERT_FALSE(tx);
  EXPECT_EQ(db().value<int64_t>("SELECT count(*) FROM widgets").value(), 0);
}

// Stands apart from the fixture because it needs a Db whose database does not exist. The failure
// has to show both through ping and through an ordinary read.
TEST(CoreDbConnect, FailuresCarryTheDriverTextButNeverThePassword) {
  auto s = settings_for("no_such_database_here");
  s.password = "pw-never-shown";
  Db bad(s);
  auto up = bad.ping();
  ASSERT_FALSE(up);
  const std::string& text = up.error().message;
  EXPECT_NE(text.find("database \"no_such_database_here\" does not exist"), std::string::npos) << text;
  // The driver's messages end in a line break, which has to be removed before the text goes into
  // logs or answers.
  EXPECT_EQ(text.back() == '\n', false);
  EXPECT_EQ(text.find("pw-never-shown"), std::string::npos);

  auto q = bad.value<int64_t>("SELECT 1");
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error().message.find("pw-never-shown"), std::string::npos);
}

TEST_F(CoreDbTest, PreparedStatementsSurviveATableChangedByAnotherSystem) {
  Widget a = widget("a");
  ASSERT_TRUE(db().insert(a));
  ASSERT_TRUE(db().list<Widget>("SELECT * FROM widgets"));
  // The statement prepared above returns one column fewer than the table now has. PostgreSQL
  // refuses to run it again with a changed result, so the layer has to prepare it anew, and the
  // caller notices nothing.
  pg().exec("ALTER TABLE widgets ADD COLUMN added_elsewhere text");
  auto after = db().list<Widget>("SELECT * FROM widgets");
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_EQ(after->size(), 1u);
  auto again = db().list<Widget>("SELECT * FROM widgets");
  ASSERT_TRUE(again) << again.error().message;

  // Inside a transaction the refusal ends that transaction; the next one prepares anew.
  pg().exec("ALTER TABLE widgets DROP COLUMN added_elsewhere");
  auto tx = db().transaction([](Tx& t) -> platform::Status {
    auto r = t.list<Widget>("SELECT * FROM widgets");
    return platform::Status::of(r);
  });
  // In a transaction the refusal has already aborted the work, so preparing again cannot rescue it
  // and the caller gets the server's 0A000. The next transaction starts with a fresh statement.
  ASSERT_FALSE(tx);
  EXPECT_EQ(tx.error().sqlstate, "0A000");
  auto next = db().transaction([](Tx& t) -> platform::Status {
    auto r = t.list<Widget>("SELECT * FROM widgets");
    return platform::Status::of(r);
  });
  EXPECT_TRUE(next) << next.error().message;
}

}  // namespace

TEST(CoreDbBounds, AStatementPastItsTimeoutIsCancelledAndTheConnectionGoesOn) {
  TestDatabase database("coredb_bounds");
  auto s = settings_for(database.name());
  // Far below the 30 seconds the statement sleeps. The limit of 15 seconds checked below shows
  // that it was cut off and still allows for a slow machine.
  s.statement_timeout = std::chrono::milliseconds(300);
  Db db(s);
  auto start = std::chrono::steady_clock::now();
  auto slow = db.value<int64_t>("SELECT 1 FROM pg_sleep(30)");
  ASSERT_FALSE(slow);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_NE(slow.error().message.find("canceling statement due to statement timeout"), std::string::npos)
      << slow.error().message;
  EXPECT_EQ(slow.error().sqlstate, "57014");
  // The cancelled statement does not leave the connection unusable.
  EXPECT_EQ(db.value<int64_t>("SELECT 41 + 1").value(), 42);

  // The check at start-up leaves no connection behind: only this thread's own one stays. A closed
  // session leaves the server's list a moment after the client let go of it.
  Db other(s);
  ASSERT_TRUE(db.ping());
  ASSERT_TRUE(other.ping());
  std::string sessions;
  // Polls for up to 100 times 50 ms, about five seconds. The one session expected is the
  // connection db used for its reads, and the query leaves out the session that asks.
  for (int i = 0; i < 100 && sessions != "1"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sessions = database.scalar(
        "SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND pid <> pg_backend_pid()",
        database.name());
  }
  EXPECT_EQ(sessions, "1");
}

TEST(CoreDbBounds, AServerThatNeverAnswersFailsTheConnectAfterItsTimeout) {
  // Accepts connections (the kernel does, from the backlog) but never says a word.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at zero, so the kernel picks a free one. getsockname then reads it back for
  // the settings.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  auto s = settings_for("postgres");
  s.host = "127.0.0.1";
  s.port = std::to_string(ntohs(addr.sin_port));
  // Without this limit the connect would wait for a greeting that does not come. The check for
  // less than 20 seconds leaves room above the two seconds.
  s.connect_timeout = std::chrono::seconds(2);
  Db silent(s);
  auto start = std::chrono::steady_clock::now();
  auto up = silent.ping();
  ::close(fd);
  // The socket is closed before the first check, since a failing ASSERT leaves the test at once.
  ASSERT_FALSE(up);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_NE(up.error().message.find("timeout expired"), std::string::npos) << up.error().message;
}
