/*
 * Builds the utilities repository over a borrowed `Db` and hands it out as an owning pointer; the
 * database must outlive it.
 */
#include "repositories/utilsRepository.hpp"

namespace app {
namespace {

class utilsRepository final : public UtilsRepository {
 public:
  explicit utilsRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<UtilsRepository> NewUtilsRepository(platform::db::Db& db) {
  return std::make_unique<utilsRepository>(db);
}

}  // namespace app
