#pragma once
// Seed rows shared by the user tests: service areas and reading back one column of a user.
#include <cstdint>
#include <string>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

namespace users_fixture {

struct common_seed {
  testing_support::TestDatabase& db;

  fixtures::Seed rows{db};

  void area(int64_t id, const std::string& name) {
    rows.area(
        {.applocationid = id, .locationname = name, .latitude = "12.97", .longitude = "77.59", .radius = 15});
  }
  // `col` is an SQL expression over the user's row.
  std::string column(int64_t userid, const std::string& col) {
    return db.scalar("SELECT " + col + " FROM app_users WHERE userid = $1", userid);
  }
};

}  // namespace users_fixture
