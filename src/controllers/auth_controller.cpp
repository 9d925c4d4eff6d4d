#include "controllers/auth_controller.hpp"

#include "services/access.hpp"

namespace app {
namespace {

using platform::http::Response;

Response answer_of(const TokenOutcome& out) {
  if (out.code == 401) {
    Response r = platform::http::failure(401, out.message);
    r.headers.emplace_back("WWW-Authenticate", "Bearer");
    return r;
  }
  if (out.code != 200) {
    return platform::http::failure(out.code, out.message);
  }
  // A token is never kept by a cache on its way.
  Response r = platform::http::envelope({.message = out.message}, out.grant);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

}  // namespace

Response AuthController::Token(const Request& req) {
  TokenRequest r;
  if (!req.parse_body(r)) {
    return platform::http::invalid_body();
  }
  return answer_of(auth.Issue(r));
}

Response AuthController::Refresh(const Request& req) {
  return answer_of(auth.Refresh(token::bearer(req.header("Authorization"))));
}

Response AuthController::SignOut(const Request& req) {
  TokenOutcome out = auth.SignOut(token::bearer(req.header("Authorization")));
  if (out.code != 200) {
    return answer_of(out);
  }
  return platform::http::envelope({.message = out.message});
}

}  // namespace app
