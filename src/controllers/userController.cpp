/*
 * Builds the user controller over a borrowed service and answers each of its calls with the
 * platform's not-implemented response. The handlers read nothing from the request and do not call
 * the service, so logins and changes have no effect.
 */
#include "controllers/userController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

// The caller owns the returned controller but not the service, which must stay alive as long as
// the controller does.
std::unique_ptr<UserController> NewUserController(UserService& service) {
  return std::make_unique<UserController>(service);
}

Response UserController::GetAllUsers(const Request&) {
  return platform::http::not_implemented();
}

Response UserController::GetUserInfo(const Request&) {
  return platform::http::not_implemented();
}

Response UserController::AppLogin(const Request&) {
  return platform::http::not_implemented();
}

Response UserController::CreateUser(const Request&) {
  return platform::http::not_implemented();
}

Response UserController::TenantWebLogin(const Request&) {
  return platform::http::not_implemented();
}

Response UserController::UpdateStaff(const Request&) {
  return platform::http::not_implemented();
}

Response UserController::DeleteUser(const Request&) {
  return platform::http::not_implemented();
}

Response UserController::Login(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
