#include "services/deliveriesService.hpp"

namespace app {
namespace {

class deliveriesService final : public DeliveriesService {
 public:
  explicit deliveriesService(DeliveriesRepository& repo) : repo(repo) {}

 private:
  [[maybe_unused]] DeliveriesRepository& repo;
};

}  // namespace

std::unique_ptr<DeliveriesService> NewDeliveriesService(DeliveriesRepository& repo) {
  return std::make_unique<deliveriesService>(repo);
}

}  // namespace app
