#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/user.hpp"
#include "platform/db/db.hpp"

namespace app {

// The column a web sign-in looks an account up by; chosen by the service, never by the request.
enum class LoginKey { Authname, Contactno };

class UserRepository {
 public:
  explicit UserRepository(platform::db::Db& db);

  // Mobile sign-in: finds the account by authname (or, without one, by contactno) within the
  // configuration, stores the device's push token when given, and reads the account.
  platform::Result<UserInfo> Login(const User& user);
  // The account with its service area and shift; a zero record when there is no such row.
  platform::Result<UserInfo> GetUserByID(int64_t userid);

  // Sign-in look-ups: the first matching row, read up to its first NULL column; a zero record
  // when nothing matches or the read fails.
  UserLogin GetUserByAuthname(const std::string& authname, int64_t configid);
  UserLogin GetUserByContactNo(const std::string& contactno, int64_t configid);
  UserLogin GetUserLogin(LoginKey column, const std::string& value, int64_t configid);

  // Stores the device's push token.
  platform::Status UpdateFCMToken(int64_t userid, const std::string& token);
  // Replaces the stored password `previous` by `stored`; leaves a password changed meanwhile alone.
  platform::Status ReplacePassword(int64_t userid, const std::string& previous, const std::string& stored);
  // The account with its tenant and store; a zero record when there is no such row.
  platform::Result<TenantUserInfo> GetTenantUserById(int64_t userid);
  // The store's status; "" when there is no such store.
  platform::Result<std::string> GetLocationStatus(int64_t locationid);

  platform::Result<platform::db::Listing<UserInfo>> GetAllUsers(int64_t roleid, int64_t tenantid,
                                                                int64_t pageno, int64_t pagesize,
                                                                const std::string& keyword);
  // Inserts the account in the caller's transaction, its password as given; the new id is stored
  // in the record.
  platform::Status InsertUser(platform::db::Executor& tx, User& user);
  // Inserts the account in one transaction; the new userid.
  platform::Result<int64_t> CreateUser(User& user);
  // The account as answered after its creation (no store location).
  platform::Result<UserInfo> GetCreatedUser(int64_t userid);
  platform::Status UpdateStaff(const User& user);
  platform::Status DeleteUser(int64_t userid);

 private:
  platform::db::Db& db;
};

}  // namespace app
