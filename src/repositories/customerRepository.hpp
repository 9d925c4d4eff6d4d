/*
 * Holds a reference to a Db it does not own, which must outlive it.
 */
#pragma once
#include "platform/db.hpp"

namespace app {

class CustomerRepository {
 public:
  explicit CustomerRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace app
