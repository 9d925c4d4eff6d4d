// The database handle in the modes scale-out uses, against a real PostgreSQL: unnamed statements
// (as behind a pooler in transaction mode) and reads routed to a replica. Here the "replica" is the
// same server reached over its Unix socket, so `inet_server_port()` (NULL over a socket) tells
// which connection served a read; the streaming replica itself is exercised by tests/cluster.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/db/db.hpp"
#include "support/harness.hpp"

namespace {

using platform::db::Db;
using platform::db::Tx;
using testing_support::TestDatabase;

constexpr const char* kServedByReplica = "SELECT inet_server_port() IS NULL";

platform::db::Settings settings_for(const std::string& database) {
  return testing_support::db_settings(database, "unused");
}

platform::db::ReplicaSettings socket_replica(std::string port) {
  platform::db::ReplicaSettings r;
  const char* dir = std::getenv("TEST_PG_DIR");
  r.host = dir && *dir ? dir : "/var/run/postgresql";
  r.port = std::move(port);
  r.check_every = std::chrono::milliseconds(100);
  return r;
}

class ScaleDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { database_ = new TestDatabase("scaledb"); }
  static void TearDownTestSuite() {
    delete database_;
    database_ = nullptr;
  }
  void SetUp() override {
    pg().exec("DROP TABLE IF EXISTS notes; CREATE TABLE notes (id bigserial PRIMARY KEY, body text)");
  }
  static TestDatabase& pg() { return *database_; }
  static TestDatabase* database_;
};
TestDatabase* ScaleDbTest::database_ = nullptr;

TEST_F(ScaleDbTest, UnpreparedModeRunsStatementsTransactionsAndBatchesWithoutNamedStatements) {
  auto s = settings_for(pg().name());
  s.prepared = false;
  Db db(s);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(db.exec("INSERT INTO notes (body) VALUES (?)", "n" + std::to_string(i)));
  }
  ASSERT_TRUE(db.transaction([&](Tx& tx) -> platform::Status {
    return platform::Status::of(tx.exec("UPDATE notes SET body = body || ? WHERE id = ?", "!", 1));
  }));
  auto batch = db.batch({Db::make("SELECT count(*) FROM notes WHERE id IN ?", std::vector<int64_t>{1, 2}),
                         Db::make("SELECT body FROM notes WHERE id = ?", 1)});
  ASSERT_TRUE(batch) << batch.error().message;
  EXPECT_EQ((*batch)[0].text(0, 0), "2");
  EXPECT_EQ((*batch)[1].text(0, 0), "n0!");
  // Same thread, same connection: the session holds no named statement.
  auto named = db.value<int64_t>("SELECT count(*) FROM pg_prepared_statements");
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, 0);
  // A failing statement inside a transaction still rolls it back.
  auto failed = db.transaction([&](Tx& tx) -> platform::Status {
    (void)tx.exec("INSERT INTO notes (body) VALUES (?)", "lost");
    return platform::Status::of(tx.exec("INSERT INTO notes (id) VALUES (?)", "not a number"));
  });
  EXPECT_FALSE(failed);
  EXPECT_EQ(pg().scalar("SELECT count(*) FROM notes WHERE body = 'lost'"), "0");
}

TEST_F(ScaleDbTest, ReadsGoToTheReplicaButWritesAndTransactionsStayOnThePrimary) {
  Db db(settings_for(pg().name()));
  // Without a replica, replica reads are primary reads.
  EXPECT_FALSE(*db.replica().value<bool>(kServedByReplica));

  db.read_from(socket_replica(TestDatabase::port()));
  EXPECT_TRUE(*db.replica().value<bool>(kServedByReplica));
  EXPECT_FALSE(*db.value<bool>(kServedByReplica));

  // Inside a transaction the same call reads the transaction's own uncommitted row.
  ASSERT_TRUE(db.transaction([&](Tx& tx) -> platform::Status {
    if (auto st = tx.exec("INSERT INTO notes (body) VALUES (?)", "draft"); !st) {
      return st.error();
    }
    EXPECT_FALSE(*db.replica().value<bool>(kServedByReplica));
    EXPECT_EQ(*db.replica().count("notes", "body = ?", "draft"), 1);
    return {};
  }));
}

TEST_F(ScaleDbTest, AnUnreachableReplicaSendsReadsToThePrimaryWithoutAnError) {
  Db db(settings_for(pg().name()));
  db.read_from(socket_replica("1"));  // no server listens there
  for (int i = 0; i < 3; ++i) {
    auto served = db.replica().value<bool>(kServedByReplica);
    ASSERT_TRUE(served) << served.error().message;
    EXPECT_FALSE(*served);
  }
  EXPECT_FALSE(db.replica().on_replica());
}

}  // namespace
