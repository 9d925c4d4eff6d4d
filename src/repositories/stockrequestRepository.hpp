/*
 * Declares a repository base holding a database reference it does not own.
 */
#pragma once
#include "platform/db.hpp"

namespace app {

class StockRequestRepository {
 public:
  explicit StockRequestRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace app
