#pragma once
// The records of the token routes (access control, AUTH=on).
#include <cstdint>
#include <string>

#include "platform/json/record.hpp"

namespace app {

// An account as the token routes read it: who it is and what it may reach.
struct AuthAccount {
  int64_t Userid = 0;
  std::string Password;
  std::string Status;
  int64_t Roleid = 0;
  int64_t Configid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Partnerid = 0;

  PLATFORM_RECORD(AuthAccount, "app_users", FIELD(Userid, platform::never), FIELD(Password, platform::never),
                  FIELD(Status, platform::never), FIELD(Roleid, platform::never),
                  FIELD(Configid, platform::never), FIELD(Tenantid, platform::never),
                  FIELD(Locationid, platform::never), FIELD(Partnerid, platform::never))
};

// The token route's body: an account's sign-in name (or contact number), configuration and
// password; or a customer's contact number, configuration and one-time code.
struct TokenRequest {
  std::string Authname;
  std::string Contactno;
  std::string Password;
  int64_t Configid = 0;
  std::string Code;

  PLATFORM_RECORD(TokenRequest, "", FIELD(Authname), FIELD(Contactno), FIELD(Password), FIELD(Configid),
                  FIELD(Code))
};

// A token as the token routes answer it.
struct TokenGrant {
  std::string Token;
  std::string Tokentype;
  int64_t Expiresin = 0;  // seconds
  std::string Role;
  int64_t Userid = 0;      // 0 for a customer
  int64_t Customerid = 0;  // 0 for an app user

  PLATFORM_RECORD(TokenGrant, "", FIELD(Token), FIELD(Tokentype), FIELD(Expiresin), FIELD(Role),
                  FIELD(Userid), FIELD(Customerid))
};

}  // namespace app
