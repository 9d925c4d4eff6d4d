#pragma once
#include <memory>

#include "repositories/deliveriesRepository.hpp"

namespace app {

class DeliveriesService {
 public:
  virtual ~DeliveriesService() = default;
};

std::unique_ptr<DeliveriesService> NewDeliveriesService(DeliveriesRepository& repo);

}  // namespace app
