#pragma once
#include "platform/db.hpp"

namespace app {

class ProductRepository {
 public:
  explicit ProductRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace app
