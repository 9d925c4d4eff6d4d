/*
 * Hides its implementing class behind a factory; the repository is held by reference and has to
 * outlive the service.
 */
#include "services/utilsService.hpp"

namespace app {
namespace {

class utilsService final : public UtilsService {
 public:
  explicit utilsService(UtilsRepository& repo) : repo(repo) {}

 private:
  [[maybe_unused]] UtilsRepository& repo;
};

}  // namespace

std::unique_ptr<UtilsService> NewUtilsService(UtilsRepository& repo) {
  return std::make_unique<utilsService>(repo);
}

}  // namespace app
