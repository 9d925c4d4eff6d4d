#include "controllers/user_controller.hpp"

namespace app {

using platform::http::envelope;
using platform::http::failure;
using platform::http::Request;
using platform::http::Response;

Response UserController::GetAllUsers(const Request& req) {
  auto number = [&](std::string_view name, std::string_view fallback) {
    return platform::parse_int64(req.query_or(name, fallback)).value;
  };
  return platform::http::answer(users.GetAllUsers(number("roleid", "0"), number("tenantid", "0"),
                                                  number("pageno", "1"), number("pagesize", "10"),
                                                  req.query("keyword")));
}

Response UserController::GetUserInfo(const Request& req) {
  auto userid = req.query_int_checked("userid");
  if (!userid.ok || userid.value <= 0) {
    return failure(400, "Invalid userid");
  }
  return platform::http::answer(users.GetUserByID(userid.value));
}

Response UserController::AppLogin(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return platform::http::invalid_body();
  }
  SignIn s = userService.AppLogin(user);
  return platform::http::json(!s.outcome ? static_cast<unsigned>(s.code) : 200, s.answer);
}

Response UserController::CreateUser(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return platform::http::invalid_body();
  }
  auto created = userService.CreateUser(user);
  if (!created) {
    return failure(409, "Failed");
  }
  return envelope(201, 201, "Success", true, *created);
}

Response UserController::TenantWebLogin(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return platform::http::invalid_body();
  }
  SignIn s = userService.TenantWebLogin(user);
  if (s.code == 200) {
    s.answer.set("details", s.user);
  }
  return platform::http::json(static_cast<unsigned>(s.code), s.answer);
}

Response UserController::UpdateStaff(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return platform::http::invalid_body();
  }
  if (auto updated = userService.UpdateStaff(user); !updated) {
    return envelope(200, 409, updated.error().text(), false);
  }
  return envelope(200, 202, "User update successful", true);
}

Response UserController::DeleteUser(const Request& req) {
  auto userid = req.query_int_checked("userid");
  if (!userid.ok) {
    return failure(400, "Invalid user ID");
  }
  if (auto deleted = users.DeleteUser(userid.value); !deleted) {
    return failure(500, deleted.error().text());
  }
  return envelope(200, 200, "User successfully deleted", true);
}

Response UserController::Login(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return platform::http::invalid_body();
  }
  auto info = userService.Login(user);
  if (!info) {
    return failure(409, "User not found");
  }
  return envelope(200, 200, "Success", true, *info);
}

}  // namespace app
