/*
 * Provides a factory that wraps a database handle in a locally defined ProductRepository subclass
 * and hands it over as a unique_ptr.
 */
#include "repositories/productRepository.hpp"

namespace app {
namespace {

class productRepository final : public ProductRepository {
 public:
  explicit productRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<ProductRepository> NewProductRepository(platform::db::Db& db) {
  return std::make_unique<productRepository>(db);
}

}  // namespace app
