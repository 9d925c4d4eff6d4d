/*
 * Keeps its implementing class out of reach behind a factory; the repository is held by reference
 * and must outlive it.
 */
#include "services/userService.hpp"

namespace app {
namespace {

class userService final : public UserService {
 public:
  explicit userService(UserRepository& repo) : repo(repo) {}

 private:
  [[maybe_unused]] UserRepository& repo;
};

}  // namespace

std::unique_ptr<UserService> NewUserService(UserRepository& repo) {
  return std::make_unique<userService>(repo);
}

}  // namespace app
