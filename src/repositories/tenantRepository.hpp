#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class TenantRepository {
 public:
  virtual ~TenantRepository() = default;
};

std::unique_ptr<TenantRepository> NewTenantRepository(platform::db::Db& db);

}  // namespace app
