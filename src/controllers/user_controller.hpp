/*
 * Declares the user handlers over two borrowed collaborators, which must both outlive the
 * controller.
 */
#pragma once
#include "platform/http/http.hpp"
#include "services/user_service.hpp"

namespace app {

class UserController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  UserController(UserService& userService, UserRepository& users) : userService(userService), users(users) {}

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
  // Used directly by GetAllUsers, GetUserInfo and DeleteUser, so checks placed in the service do
  // not apply to those three.
  UserRepository& users;
};

}  // namespace app
