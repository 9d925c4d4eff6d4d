#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class UtilsRepository {
 public:
  virtual ~UtilsRepository() = default;
};

std::unique_ptr<UtilsRepository> NewUtilsRepository(platform::db::Db& db);

}  // namespace app
