#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.hpp"
#include "repositories/user_repository.hpp"

namespace app {

// The outcome of a web sign-in: the answer to send, its `code`, and for the application sign-in
// whether it failed (which decides the HTTP status).
struct SignIn {
  TenantUserInfo user;
  platform::json::Object answer;
  int code = 0;
  platform::Status outcome;  // failed when the sign-in could not be completed
};

// Sign-in and the password rules of account writes; plain reads and deletes go to the
// repository directly.
class UserService {
 public:
  explicit UserService(UserRepository& repo);

  platform::Result<UserInfo> Login(const User& user);
  SignIn AppLogin(const User& user);
  SignIn TenantWebLogin(const User& user);

  // Stores the account with its password hashed; the account as created.
  platform::Result<UserInfo> CreateUser(User user);
  // Writes the non-zero fields; a new password is hashed first.
  platform::Status UpdateStaff(User user);

  // Told of an account whose password changed or that turned "InActive" (access control).
  std::function<void(int64_t userid)> account_changed;

 private:
  UserRepository& repo;
};

}  // namespace app
