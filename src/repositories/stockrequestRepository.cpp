/*
 * Provides the factory for the stock request repository, returning the concrete class as its base
 * type so callers never name it.
 */
#include "repositories/stockrequestRepository.hpp"

namespace app {
namespace {

class stockRequestRepository final : public StockRequestRepository {
 public:
  explicit stockRequestRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<StockRequestRepository> NewStockRequestRepository(platform::db::Db& db) {
  return std::make_unique<stockRequestRepository>(db);
}

}  // namespace app
