/*
 * Lets callers obtain and destroy a tenant service through an interface that has no other
 * operations.
 */
#pragma once
#include <memory>

#include "repositories/tenantRepository.hpp"

namespace app {

class TenantService {
 public:
  virtual ~TenantService() = default;
};

std::unique_ptr<TenantService> NewTenantService(TenantRepository& repo);

}  // namespace app
