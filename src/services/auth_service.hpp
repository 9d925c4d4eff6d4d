#pragma once
// The token routes' rules (AUTH=on): who may have a token, for which principal, and when a
// token is refreshed or given up.
#include <cstdint>
#include <functional>
#include <string>

#include "models/auth.hpp"
#include "platform/error.hpp"
#include "repositories/auth_repository.hpp"
#include "services/access.hpp"

namespace app {

// An issued token, or why none was (`code`: 400, 401, 403, 500) with the refusal's message.
struct TokenOutcome {
  int code = 200;
  std::string message;
  TokenGrant grant;
};

class AuthService {
 public:
  AuthService(AuthRepository& repo, Access& access);

  // An app user by sign-in name (or contact number), configuration and password; a customer by
  // contact number, configuration and one-time code.
  TokenOutcome Issue(const TokenRequest& request);
  // A new token for the holder of a valid one whose account is unchanged since it was issued.
  TokenOutcome Refresh(std::string_view bearer);
  // Ends every token of the bearer's account.
  TokenOutcome SignOut(std::string_view bearer);

  // Checks a customer's one-time code (and consumes it); refuses every code while unset.
  std::function<platform::Status(const std::string& contactno, int64_t configid, const std::string& code)>
      verify_code;

 private:
  TokenOutcome for_user(const AuthAccount& account);

  AuthRepository& repo;
  Access& access;
};

// The role a token gives the account: "operator", "owner", "store" or "rider"; empty when none.
std::string role_of(const AuthAccount& account, const AccessSettings& settings);

// A digest of what ends an account's tokens when it changes: its stored password and status.
std::string account_digest(const AuthAccount& account);

}  // namespace app
