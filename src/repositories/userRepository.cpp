/*
 * Gives callers an owning pointer to the user repository interface, while the `Db` is only
 * borrowed and must outlive it.
 */
#include "repositories/userRepository.hpp"

namespace app {
namespace {

class userRepository final : public UserRepository {
 public:
  explicit userRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<UserRepository> NewUserRepository(platform::db::Db& db) {
  return std::make_unique<userRepository>(db);
}

}  // namespace app
