#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class UserRepository {
 public:
  virtual ~UserRepository() = default;
};

std::unique_ptr<UserRepository> NewUserRepository(platform::db::Db& db);

}  // namespace app
