#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class DeliveriesRepository {
 public:
  virtual ~DeliveriesRepository() = default;
};

std::unique_ptr<DeliveriesRepository> NewDeliveriesRepository(platform::db::Db& db);

}  // namespace app
