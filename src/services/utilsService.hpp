/*
 * Declares an interface whose virtual destructor lets owners delete implementations through it.
 */
#pragma once
#include <memory>

#include "repositories/utilsRepository.hpp"

namespace app {

class UtilsService {
 public:
  virtual ~UtilsService() = default;
};

std::unique_ptr<UtilsService> NewUtilsService(UtilsRepository& repo);

}  // namespace app
