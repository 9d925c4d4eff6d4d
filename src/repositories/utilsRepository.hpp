/*
 * Holds a borrowed database handle, which must outlive the repository object.
 */
#pragma once
#include "platform/db.hpp"

namespace app {

class UtilsRepository {
 public:
  explicit UtilsRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace app
