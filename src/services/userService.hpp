#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.hpp"
#include "repositories/userRepository.hpp"

namespace app {

// The outcome of a web sign-in: the answer to send, its `code`, and for the application sign-in
// whether it failed (which decides the HTTP status).
struct SignIn {
  TenantUserInfo user;
  platform::json::Object answer;
  int code = 0;
  platform::Status outcome;  // failed when the sign-in could not be completed
};

class UserService {
 public:
  virtual ~UserService() = default;

  virtual platform::Result<UserInfo> Login(const User& user) = 0;
  virtual SignIn AppLogin(const User& user) = 0;
  virtual SignIn TenantWebLogin(const User& user) = 0;

  virtual platform::Result<std::optional<std::vector<UserInfo>>> GetAllUsers(int64_t roleid, int64_t tenantid,
                                                                             int64_t pageno, int64_t pagesize,
                                                                             const std::string& keyword) = 0;
  virtual platform::Result<UserInfo> GetUserByID(int64_t userid) = 0;
  virtual platform::Result<UserInfo> CreateUser(User user) = 0;
  virtual platform::Status UpdateStaff(User user) = 0;
  virtual platform::Status DeleteUser(int64_t userid) = 0;
};

std::unique_ptr<UserService> NewUserService(UserRepository& repo);

}  // namespace app
