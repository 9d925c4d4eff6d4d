/*
 * Declares the user handlers and the factory that builds their controller on the heap. The
 * controller stores a reference to the service it is given and never frees it.
 */
#pragma once
#include <memory>

#include "platform/http.hpp"
#include "services/userService.hpp"

namespace app {

class UserController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit UserController(UserService& service) : userService(service) {}

  Response GetAllUsers(const Request& req);
  Response GetUserInfo(const Request& req);
  Response AppLogin(const Request& req);
  Response CreateUser(const Request& req);
  Response TenantWebLogin(const Request& req);
  Response UpdateStaff(const Request& req);
  Response DeleteUser(const Request& req);
  Response Login(const Request& req);

 private:
  UserService& userService;
};

// Takes the service by reference, so it can be neither null nor a temporary.
std::unique_ptr<UserController> NewUserController(UserService& service);

}  // namespace app
