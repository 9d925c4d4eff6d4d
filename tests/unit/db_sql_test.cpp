// Statement text: "?" placeholders become $n, and the statement log hides passwords and PINs.
#include <gtest/gtest.h>

#include "platform/db/db.hpp"

namespace {

using platform::db::Arg;
using platform::db::describe;
using platform::db::Statement;
using platform::db::to_dollar;

// Each placeholder takes the next number, while a question mark inside a string, a quoted
// identifier or a line comment is copied as it is. The doubled quote in 'it''s ?' does not end the
// string, so the mark after it stays and the next one outside becomes $1.
TEST(Placeholders, BecomeNumberedOutsideQuotesAndComments) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"SELECT * FROM t WHERE a = ? AND b = ?", "SELECT * FROM t WHERE a = $1 AND b = $2"},
      {"SELECT '?' , ? ", "SELECT '?' , $1 "},
      {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1"},
      {"SELECT \"odd?col\" FROM t WHERE x=?", "SELECT \"odd?col\" FROM t WHERE x=$1"},
      {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2"},
      {"SELECT x::text FROM t WHERE y=?::bigint", "SELECT x::text FROM t WHERE y=$1::bigint"},
      {"SELECT 1", "SELECT 1"},
  };
  for (const auto& c : cases) {
    // Three values are passed whatever the statement needs. The cases use none, one or two, so
    // spare values must leave the text unchanged.
    std::vector<Arg> args(3, Arg("v"));
    EXPECT_EQ(to_dollar(c.in, args), c.out) << c.in;
  }
}

TEST(Placeholders, ListsExpandAndNumberingContinues) {
  // The list takes one number per element: 1 is $1, the elements 4, 5 and 6 are $2 to $4, and "x"
  // therefore moves on to $5.
  std::vector<Arg> args{Arg(int64_t(1)), Arg(std::vector<int64_t>{4, 5, 6}), Arg("x")};
  EXPECT_EQ(to_dollar("WHERE a=? AND b IN ? AND c=?", args), "WHERE a=$1 AND b IN ($2,$3,$4) AND c=$5");
  // PostgreSQL rejects "IN ()", so an empty list becomes (NULL), a valid condition that matches no
  // row.
  std::vector<Arg> empty{Arg(std::vector<int64_t>{})};
  EXPECT_EQ(to_dollar("WHERE b IN ?", empty), "WHERE b IN (NULL)");
}

// The last member, the per-value secret flags, is left empty, so any masking seen through this
// helper comes from the statement text alone.
std::string logged(const char* sql, std::vector<Arg> args) {
  return describe(Statement{sql, std::move(args), std::source_location::current(), {}});
}

// A quote inside a text is doubled, and nullptr prints as NULL. In the list, x gets quotes while
// the text 1.5 is written bare because it reads as a number.
TEST(StatementLog, FillsInValues) {
  EXPECT_EQ(
      logged("SELECT * FROM t WHERE a=? AND b=? AND c=? AND d IN ?",
             {Arg(int64_t(5)), Arg("O'Brien"), Arg(nullptr), Arg(std::vector<std::string>{"x", "1.5"})}),
      "SELECT * FROM t WHERE a=5 AND b='O''Brien' AND c=NULL AND d IN ('x',1.5)");
}

// A value is masked by the column it belongs to: the name before the comparison or assignment, in
// any letter case, or the matching position in an INSERT column list. In the row (NOW(), ?, ?) the
// call fills the first position, so the second placeholder lands on password. Commas inside 'a,b'
// do not shift positions, and each further row starts again at the first column. The name must
// match whole, so pincode stays readable.
TEST(StatementLog, MasksPasswordsAndPins) {
  struct Case {
    const char* sql;
    const char* out;
  } cases[] = {
      {"SELECT * FROM app_users WHERE authname = ? AND password = ?",
       "SELECT * FROM app_users WHERE authname = 'ann' AND password = '***'"},
      {"SELECT * FROM app_users a WHERE a.PASSWORD<>? AND a.pin=?",
       "SELECT * FROM app_users a WHERE a.PASSWORD<>'***' AND a.pin='***'"},
      {"UPDATE app_users SET pin=?, password =\n ? WHERE userid=?",
       "UPDATE app_users SET pin='***', password =\n '***' WHERE userid='ann'"},
      {"INSERT INTO app_users (authname, password, pin) VALUES (?, ?, ?)",
       "INSERT INTO app_users (authname, password, pin) VALUES ('ann', '***', '***')"},
      {"\n  INSERT INTO app_users (authname, password) VALUES (?, ?)",
       "\n  INSERT INTO app_users (authname, password) VALUES ('ann', '***')"},
      {"INSERT INTO app_users (created, authname, password) VALUES (NOW(), ?, ?)",
       "INSERT INTO app_users (created, authname, password) VALUES (NOW(), 'ann', '***')"},
      {"INSERT INTO app_users (authname, password) VALUES (LOWER(?), ?) RETURNING userid",
       "INSERT INTO app_users (authname, password) VALUES (LOWER('ann'), '***') RETURNING userid"},
      {"INSERT INTO app_users (password, authname) VALUES (?, 'a,b'), (?, ?) ON CONFLICT DO NOTHING",
       "INSERT INTO app_users (password, authname) VALUES ('***', 'a,b'), ('***', 'ann') ON CONFLICT DO "
       "NOTHING"},
      {"insert into app_users (authname, PassWord) values (?, ?)",
       "insert into app_users (authname, PassWord) values ('ann', '***')"},
      {"INSERT INTO app_users (authname, password) SELECT ?, ?",
       "INSERT INTO app_users (authname, password) SELECT 'ann', '***'"},
      {"SELECT * FROM t WHERE pincode = ?", "SELECT * FROM t WHERE pincode = 'ann'"},
  };
  for (const auto& c : cases) {
    // Every argument is "ann", so a placeholder can only print as 'ann' or '***', and the output
    // shows exactly which positions were masked.
    EXPECT_EQ(logged(c.sql, {Arg("ann"), Arg("ann"), Arg("ann")}), c.out) << c.sql;
  }
}

TEST(StatementLog, MasksValuesTheHelpersMarkSecret) {
  // Neither a nor b is a name that the log masks by itself, so here the flags decide: one per
  // value, in the order of the values.
  Statement st{"INSERT INTO x (a,b) VALUES (?,?)",
               {Arg("shown"), Arg("hidden")},
               std::source_location::current(),
               {false, true}};
  EXPECT_EQ(describe(st), "INSERT INTO x (a,b) VALUES ('shown','***')");
}

}  // namespace
