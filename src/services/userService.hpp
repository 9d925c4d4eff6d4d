#pragma once
#include <memory>

#include "repositories/userRepository.hpp"

namespace app {

class UserService {
 public:
  virtual ~UserService() = default;
};

std::unique_ptr<UserService> NewUserService(UserRepository& repo);

}  // namespace app
