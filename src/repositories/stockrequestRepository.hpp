#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class StockRequestRepository {
 public:
  virtual ~StockRequestRepository() = default;
};

std::unique_ptr<StockRequestRepository> NewStockRequestRepository(platform::db::Db& db);

}  // namespace app
