/*
 * Handles user accounts and the three kinds of login. Plain reads and deletion go straight to the
 * repository, while logins, creation and staff updates pass through the user service. Bodies are
 * parsed into a User first, and nothing is called if that fails.
 */
#include "controllers/user_controller.hpp"

namespace app {

using platform::http::envelope;
using platform::http::failure;
using platform::http::Request;
using platform::http::Response;

Response UserController::GetAllUsers(const Request& req) {
  platform::Page page = platform::http::page(req, {.pageno = 1, .size = 10, .as_sent = true});
  return platform::http::answer(users.GetAllUsers(req.query_int("roleid"), req.query_int("tenantid"),
                                                  page.pageno, page.pagesize, req.query("keyword")));
}

Response UserController::GetUserInfo(const Request& req) {
  auto userid = req.query_int("userid");
  // Ids start at 1 here: a missing or malformed value, 0 and negatives are answered with 400
  // before the repository is asked.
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
  // The service's code becomes the HTTP status only when outcome tests false. Otherwise the status
  // is 200 whatever the code says: a code of 401 with a true outcome still goes out as HTTP 200,
  // and the client must read the body.
  return platform::http::json(!s.outcome ? static_cast<unsigned>(s.code) : 200, s.answer);
}

Response UserController::CreateUser(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return platform::http::invalid_body();
  }
  auto created = userService.CreateUser(user);
  // The reason for the failure is dropped: every cause gives the same 409 and the same short text.
  if (!created) {
    return failure(409, "Failed");
  }
  return envelope({.status = 201, .code = 201, .message = "Success"}, *created);
}

Response UserController::TenantWebLogin(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return platform::http::invalid_body();
  }
  SignIn s = userService.TenantWebLogin(user);
  // User details are added only to a successful answer, and must be set before the answer is
  // serialised below. Unlike AppLogin, the HTTP status here is always the service's code.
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
  // The outcome, 409 or 202, is in the body's code; the HTTP status is left at its default.
  if (auto updated = userService.UpdateStaff(user); !updated) {
    return envelope({.code = 409, .message = updated.error().text(), .ok = false});
  }
  return envelope({.code = 202, .message = "User update successful"});
}

Response UserController::DeleteUser(const Request& req) {
  auto userid = req.query_int("userid");
  if (!userid.ok) {
    return failure(400, "Invalid user ID");
  }
  if (auto deleted = users.DeleteUser(userid.value); !deleted) {
    return failure(500, deleted.error().text());
  }
  return envelope({.message = "User successfully deleted"});
}

Response UserController::Login(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return platform::http::invalid_body();
  }
  auto info = userService.Login(user);
  // Any failure of the service is reported as an unknown user, so the client does not learn the
  // actual cause.
  if (!info) {
    return failure(409, "User not found");
  }
  return envelope({.message = "Success"}, *info);
}

}  // namespace app
