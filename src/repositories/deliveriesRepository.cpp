#include "repositories/deliveriesRepository.hpp"

namespace app {
namespace {

class deliveriesRepository final : public DeliveriesRepository {
 public:
  explicit deliveriesRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<DeliveriesRepository> NewDeliveriesRepository(platform::db::Db& db) {
  return std::make_unique<deliveriesRepository>(db);
}

}  // namespace app
