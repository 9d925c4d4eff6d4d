#pragma once
#include <cstdint>
#include <string>

#include "models/auth.hpp"
#include "platform/db/db.hpp"
#include "platform/error.hpp"

namespace app {

// The account reads of the token routes. Every column is read on its own (a NULL blanks only it).
class AuthRepository {
 public:
  explicit AuthRepository(platform::db::Db& db);

  // By sign-in name, or, when it is empty, by contact number, within the configuration; a zero
  // record when none (or both are empty).
  platform::Result<AuthAccount> GetAccount(const std::string& authname, const std::string& contactno,
                                           int64_t configid);
  platform::Result<AuthAccount> GetAccountById(int64_t userid);
  // The store's status text; "" when there is no such store.
  platform::Result<std::string> GetStoreStatus(int64_t locationid);
  // The customer id for a contact number within a configuration; 0 when none.
  platform::Result<int64_t> GetCustomerId(const std::string& contactno, int64_t configid);
  // Whether the customer exists.
  platform::Result<bool> HasCustomer(int64_t customerid);

  // Whose row of a kind ("orders", "products", "users") an id is; `found` false when there is no
  // such row or kind.
  struct RowOwner {
    bool found = false;
    int64_t tenantid = 0, customerid = 0, roleid = 0;
  };
  platform::Result<RowOwner> GetRowOwner(std::string_view kind, int64_t id);

 private:
  platform::db::Db& db;
};

}  // namespace app
