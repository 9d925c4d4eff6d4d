/*
 * Signs accounts in and turns passwords into their stored form before the repository writes them.
 * Both web sign-ins run through one ladder of checks in which the first failing step returns its
 * answer, so the user is filled in only at the end. Account writes hash first, then write, and a
 * staff update afterwards reports changes that affect access through account_changed. The service
 * keeps only a reference to the repository, which must outlive it.
 */
#include "services/user_service.hpp"

#include "lib/password.hpp"
#include "platform/json/text.hpp"

namespace app {
namespace {

using platform::Result;
using platform::Status;
using platform::json::Object;

bool is_inactive(std::string_view status) {
  return platform::iequals(status, "inactive");
}

// The two web sign-ins share their ladder; these are the steps where they differ.
enum class Flow { App, TenantWeb };

// The body's `status` and the outcome are independent: without `error` the outcome stays a
// success, even for code 409 or 401.
SignIn answer(int code, std::string_view message, bool status, const char* error = nullptr) {
  SignIn s;
  s.code = code;
  s.answer = Object{{"code", code}, {"message", message}, {"status", status}};
  if (error != nullptr) {
    s.outcome = platform::make_error(error);
  }
  return s;
}

SignIn with_form(SignIn s) {
  s.answer.set("tenantform", true);
  return s;
}

SignIn sign_in(UserRepository& repo, const User& user, Flow flow) {
  const bool app = flow == Flow::App;
  UserLogin found;
  if (!user.Authname.empty()) {
    found = app ? repo.GetUserByAuthname(user.Authname, user.Configid)
                : repo.GetUserLogin(LoginKey::Authname, user.Authname, user.Configid);
  } else if (!user.Contactno.empty()) {
    found = app ? repo.GetUserByContactNo(user.Contactno, user.Configid)
                : repo.GetUserLogin(LoginKey::Contactno, user.Contactno, user.Configid);
  } else {
    return answer(400, "authname or contactno required", !app, "missing authname or contactno");
  }
  if (found.Userid == 0) {
    return with_form(answer(409, "Invalid Email", false, "invalid user"));
  }
  if (is_inactive(found.Status)) {
    return answer(403, "Inactive Account. Contact admin.", false, "inactive account");
  }
  // Only the tenant sign-in compares the role sent with the account's; the application sign-in
  // ignores it.
  if (!app && found.Roleid != user.Roleid) {
    return answer(403, "Unauthorized email.", false, "unauthorized role");
  }
  // Must come before the comparison below: with "" stored and "" given, matches compares two equal
  // plain texts and would succeed.
  if (password::is_blank(found.Password)) {
    SignIn s = with_form(answer(409, "Please setup a password.", true));
    s.answer.set("details", Object{{"setup", true}, {"userid", found.Userid}});
    return s;
  }
  if (password::is_blank(user.Password)) {
    return with_form(answer(401, "Password is required", true));
  }
  if (!password::matches(found.Password, user.Password)) {
    return with_form(answer(401, "Incorrect password", false, "incorrect password"));
  }

  // Signed in. A legacy plain-text password is replaced by its hash now that it is known.
  if (password::needs_rehash(found.Password)) {
    // If hashing fails, the old value stays and the sign-in goes on. Hashes made with other cost
    // limits are replaced here too, not just plain text.
    if (auto stored = password::for_storage(user.Password)) {
      (void)repo.ReplacePassword(found.Userid, found.Password, *stored);  // retried at the next sign-in
    }
  }
  if (!user.Userfcmtoken.empty()) {
    // A token that cannot be stored does not stop the sign-in.
    (void)repo.UpdateFCMToken(found.Userid, user.Userfcmtoken);
  }
  auto info = repo.GetTenantUserById(found.Userid);
  if (!info) {
    return answer(500, info.error().text(), false, "tenant user read failed");
  }
  // An account without a store (Locationid 0) skips the store check.
  if (info->Locationid > 0) {
    auto store = repo.GetLocationStatus(info->Locationid);
    if (!store) {
      return answer(500, store.error().text(), false, "store status read failed");
    }
    if (is_inactive(*store)) {
      return answer(403, "Assigned store is inactive. Contact admin.", false, "inactive store");
    }
  }
  SignIn s = answer(200, "Login successful", true);
  s.user = std::move(*info);
  if (app) {
    // Taken from s.user because *info has already been moved from. The tenant flow gets the user
    // only in s.user, not in the body.
    s.answer.set("details", s.user);
  }
  return s;
}

}  // namespace

UserService::UserService(UserRepository& repo) : repo(repo) {}

platform::Result<UserInfo> UserService::Login(const User& user) {
  // An empty key would match whichever account of the configuration lacks one.
  if (user.Authname.empty() && user.Contactno.empty()) {
    return platform::record_not_found();
  }
  return repo.Login(user);
}

SignIn UserService::AppLogin(const User& user) {
  return sign_in(repo, user, Flow::App);
}

SignIn UserService::TenantWebLogin(const User& user) {
  return sign_in(repo, user, Flow::TenantWeb);
}

platform::Result<UserInfo> UserService::CreateUser(User user) {
  // A blank password comes back unhashed, so the account is later asked to set one up at its first
  // web sign-in.
  auto stored = password::for_storage(user.Password);
  if (!stored) {
    return stored.error();
  }
  user.Password = std::move(*stored);
  auto userid = repo.CreateUser(user);
  if (!userid) {
    return userid.error();
  }
  return repo.GetCreatedUser(*userid);
}

platform::Status UserService::UpdateStaff(User user) {
  if (!user.Password.empty()) {
    auto stored = password::for_storage(user.Password);
    if (!stored) {
      return stored.error();
    }
    user.Password = std::move(*stored);
  }
  platform::Status st = repo.UpdateStaff(user);
  // Reported only after the write succeeded, and only if a callback is set, since calling an empty
  // std::function throws.
  if (st && account_changed && (!user.Password.empty() || is_inactive(user.Status))) {
    account_changed(user.Userid);
  }
  return st;
}

}  // namespace app
