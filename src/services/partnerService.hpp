/*
 * Lets callers obtain and destroy a partner service through an interface that has no other
 * operations.
 */
#pragma once
#include <memory>

#include "repositories/partnerRepository.hpp"

namespace app {

class PartnerService {
 public:
  virtual ~PartnerService() = default;
};

std::unique_ptr<PartnerService> NewPartnerService(PartnerRepository& repo);

}  // namespace app
