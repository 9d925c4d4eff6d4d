/*
 * Provides the factory that builds the tenant repository over the caller's handle, which must
 * outlive the returned object.
 */
#include "repositories/tenantRepository.hpp"

namespace app {
namespace {

class tenantRepository final : public TenantRepository {
 public:
  explicit tenantRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<TenantRepository> NewTenantRepository(platform::db::Db& db) {
  return std::make_unique<tenantRepository>(db);
}

}  // namespace app
