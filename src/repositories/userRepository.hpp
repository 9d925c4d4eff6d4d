#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/user.hpp"
#include "platform/db.hpp"

namespace app {

// The column a web sign-in looks an account up by; chosen by the service, never by the request.
enum class LoginKey { Authname, Contactno };

class UserRepository {
 public:
  virtual ~UserRepository() = default;

  // Mobile sign-in: finds the account by authname (or, without one, by contactno) within the
  // configuration, stores the device's push token when given, and reads the account.
  virtual platform::Result<UserInfo> Login(const User& user) = 0;
  // The account with its service area and shift; a zero record when there is no such row.
  virtual platform::Result<UserInfo> GetUserByID(int64_t userid) = 0;

  // Sign-in look-ups: the first matching row, read up to its first NULL column; a zero record
  // when nothing matches or the read fails.
  virtual UserLogin GetUserByAuthname(const std::string& authname, int64_t configid) = 0;
  virtual UserLogin GetUserByContactNo(const std::string& contactno, int64_t configid) = 0;
  virtual UserLogin GetUserLogin(LoginKey column, const std::string& value, int64_t configid) = 0;

  virtual platform::Status UpdateFCMToken(int64_t userid, const std::string& token) = 0;
  virtual platform::Status UpdateUserFcmToken(int64_t userid, const std::string& token) = 0;
  // Replaces the stored password `previous` by `stored`; leaves a password changed meanwhile alone.
  virtual platform::Status ReplacePassword(int64_t userid, const std::string& previous,
                                           const std::string& stored) = 0;
  // The account with its tenant and store; a zero record when there is no such row.
  virtual platform::Result<TenantUserInfo> GetTenantUserById(int64_t userid) = 0;
  // The store's status; "" when there is no such store.
  virtual platform::Result<std::string> GetLocationStatus(int64_t locationid) = 0;

  virtual platform::Result<std::optional<std::vector<UserInfo>>> GetAllUsers(int64_t roleid, int64_t tenantid,
                                                                             int64_t pageno, int64_t pagesize,
                                                                             const std::string& keyword) = 0;
  // Inserts the account in one transaction; the new userid.
  virtual platform::Result<int64_t> CreateUser(User& user) = 0;
  // The account as answered after its creation (no store location).
  virtual platform::Result<UserInfo> GetUserById(int64_t userid) = 0;
  virtual platform::Status UpdateStaff(const User& user) = 0;
  virtual platform::Status DeleteUser(int64_t userid) = 0;
};

std::unique_ptr<UserRepository> NewUserRepository(platform::db::Db& db);

}  // namespace app
