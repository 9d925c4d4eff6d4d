#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class ProductRepository {
 public:
  virtual ~ProductRepository() = default;
};

std::unique_ptr<ProductRepository> NewProductRepository(platform::db::Db& db);

}  // namespace app
