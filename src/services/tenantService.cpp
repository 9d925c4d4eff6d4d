/*
 * Builds the tenant service, which has no operations and only keeps a reference to its repository.
 */
#include "services/tenantService.hpp"

namespace app {
namespace {

class tenantService final : public TenantService {
 public:
  explicit tenantService(TenantRepository& repo) : repo(repo) {}

 private:
  // Not owned; the repository must outlive the service.
  [[maybe_unused]] TenantRepository& repo;
};

}  // namespace

std::unique_ptr<TenantService> NewTenantService(TenantRepository& repo) {
  return std::make_unique<tenantService>(repo);
}

}  // namespace app
