#pragma once
#include "platform/http/http.hpp"
#include "services/auth_service.hpp"

namespace app {

// The token routes, served only with AUTH=on.
class AuthController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit AuthController(AuthService& auth) : auth(auth) {}

  Response Token(const Request& req);
  Response Refresh(const Request& req);
  Response SignOut(const Request& req);

 private:
  AuthService& auth;
};

}  // namespace app
