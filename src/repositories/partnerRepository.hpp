/*
 * Declares a base type, deletable through its own pointer, and its factory.
 */
#pragma once
#include <memory>

#include "platform/db.hpp"

namespace app {

class PartnerRepository {
 public:
  virtual ~PartnerRepository() = default;
};

std::unique_ptr<PartnerRepository> NewPartnerRepository(platform::db::Db& db);

}  // namespace app
