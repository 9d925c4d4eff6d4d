/*
 * Builds the partner service, which has no operations and only keeps a reference to its
 * repository.
 */
#include "services/partnerService.hpp"

namespace app {
namespace {

class partnerService final : public PartnerService {
 public:
  explicit partnerService(PartnerRepository& repo) : repo(repo) {}

 private:
  // Not owned; the repository must outlive the service.
  [[maybe_unused]] PartnerRepository& repo;
};

}  // namespace

std::unique_ptr<PartnerService> NewPartnerService(PartnerRepository& repo) {
  return std::make_unique<partnerService>(repo);
}

}  // namespace app
