/*
 * Turns a password, a one-time code or a still valid token into a bearer token grant, or into a
 * refusal with an HTTP-style code. Issue takes the customer path when a code is given and the
 * password path otherwise; password sign-ins and app users' refreshes both end in for_user, so
 * account and store status are judged in one place. The digest that for_user puts in the claims is
 * what Refresh later compares with the stored account. Revocations are kept by Access, not here.
 */
#include "services/auth_service.hpp"

#include <sodium.h>

#include <algorithm>

#include "lib/password.hpp"
#include "platform/json/text.hpp"

namespace app {
namespace {

TokenOutcome refused(int code, std::string message) {
  return TokenOutcome{code, std::move(message), {}};
}

// The subject fills either Customerid or Userid, chosen by the customer flag; the other keeps its
// default.
TokenOutcome granted(const std::string& token, const token::Claims& c, int64_t ttl) {
  TokenOutcome out;
  out.message = "Success";
  out.grant.Token = token;
  out.grant.Tokentype = "Bearer";
  out.grant.Expiresin = ttl;
  out.grant.Role = c.role;
  (c.customer ? out.grant.Customerid : out.grant.Userid) = c.subject;
  return out;
}

// Case is ignored, and a status other than "inactive", the empty one included, counts as active.
bool inactive_account(std::string_view status) {
  return platform::iequals(status, "inactive");
}

}  // namespace

// The first match wins, so the order of the tests matters: tenant 5 with roleid 1 is "owner",
// tenant 5 with roleid 3 is "store" even if a partner id is set, and "rider" needs a partner id
// and no tenant.
std::string role_of(const AuthAccount& a, const AccessSettings& s) {
  // The operator role counts only outside tenants: a tenant's staff can give its users any roleid.
  if (std::find(s.operators.begin(), s.operators.end(), a.Userid) != s.operators.end() ||
      (s.operator_role != 0 && a.Roleid == s.operator_role && a.Tenantid == 0)) {
    return "operator";
  }
  if (a.Tenantid > 0) {
    return a.Roleid == 1 ? "owner" : "store";
  }
  if (a.Partnerid > 0) {
    return "rider";
  }
  // for_user answers an empty role with 403 instead of issuing a token.
  return {};
}

// The status is lowercased so that a change of case alone ends no session. The 8 bytes become 16
// hex digits. Changing this input or length makes Refresh reject, and revoke, the app users'
// tokens already issued.
std::string account_digest(const AuthAccount& a) {
  std::string input = a.Password + '\n' + platform::ascii_lower(a.Status);
  unsigned char digest[8];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(input.data()),
                     input.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

AuthService::AuthService(AuthRepository& repo, Access& access) : repo(repo), access(access) {}

// Checks status and role but no credentials: callers must have authenticated the account first.
TokenOutcome AuthService::for_user(const AuthAccount& a) {
  if (inactive_account(a.Status)) {
    return refused(403, "Inactive Account. Contact admin.");
  }
  // An account without a location skips the store check.
  if (a.Locationid > 0) {
    auto store = repo.GetStoreStatus(a.Locationid);
    if (!store) {
      return refused(500, store.error().text());
    }
    if (inactive_account(*store)) {
      return refused(403, "Assigned store is inactive. Contact admin.");
    }
  }
  token::Claims c;
  c.subject = a.Userid;
  c.role = role_of(a, access.settings());
  if (c.role.empty()) {
    return refused(403, "This account has no role that a token can carry");
  }
  c.configid = a.Configid;
  c.tenantid = a.Tenantid;
  c.locationid = a.Locationid;
  c.partnerid = a.Partnerid;
  c.account = account_digest(a);
  return granted(access.issue(c), c, access.settings().ttl);
}

TokenOutcome AuthService::Issue(const TokenRequest& r) {
  if (!r.Code.empty()) {
    if (r.Contactno.empty()) {
      return refused(400, "contactno required");
    }
    // An unset verify_code yields an error, so the code is refused with the same 401 as a wrong
    // one.
    platform::Status st = verify_code ? verify_code(r.Contactno, r.Configid, r.Code)
                                      : platform::make_error("one-time codes are not available");
    if (!st) {
      return refused(401, "Invalid or expired code");
    }
    auto id = repo.GetCustomerId(r.Contactno, r.Configid);
    if (!id) {
      return refused(500, id.error().text());
    }
    // A number without a customer gets the wrong code's answer, so the reply does not tell the two
    // apart.
    if (*id == 0) {
      return refused(401, "Invalid or expired code");
    }
    token::Claims c;
    c.customer = true;
    c.subject = *id;
    c.role = "customer";
    c.configid = r.Configid;
    return granted(access.issue(c), c, access.settings().ttl);
  }
  if (r.Authname.empty() && r.Contactno.empty()) {
    return refused(400, "authname or contactno required");
  }
  auto a = repo.GetAccount(r.Authname, r.Contactno, r.Configid);
  if (!a) {
    return refused(500, a.error().text());
  }
  // One answer for an unknown account and a wrong password: the route tells no one which names exist.
  if (a->Userid == 0 || password::is_blank(a->Password) || password::is_blank(r.Password) ||
      !password::matches(a->Password, r.Password)) {
    return refused(401, "Invalid credentials");
  }
  return for_user(*a);
}

TokenOutcome AuthService::Refresh(std::string_view bearer) {
  auto p = access.principal(bearer);
  if (!p) {
    return refused(401, "A valid bearer token is required");
  }
  // A customer's claims carry no account digest, so only the customer's existence is checked again
  // and the old claims are reissued as they are.
  if (p->customer) {
    auto exists = repo.HasCustomer(p->subject);
    if (!exists) {
      return refused(500, exists.error().text());
    }
    if (!*exists) {
      return refused(401, "A valid bearer token is required");
    }
    token::Claims c = *p;
    return granted(access.issue(c), c, access.settings().ttl);
  }
  auto a = repo.GetAccountById(p->subject);
  if (!a) {
    return refused(500, a.error().text());
  }
  // Userid 0 means the account is gone. In either case all the account's tokens are revoked, not
  // just the one presented.
  if (a->Userid == 0 || account_digest(*a) != p->account) {
    // The password or the status changed since: the account signs in again.
    access.revoke(false, p->subject);
    return refused(401, "A valid bearer token is required");
  }
  // Role, tenant, location and partner come from the row just read, so a changed role shows in the
  // new token, and a store turned inactive since ends the refreshing.
  return for_user(*a);
}

TokenOutcome AuthService::SignOut(std::string_view bearer) {
  auto p = access.principal(bearer);
  if (!p) {
    return refused(401, "A valid bearer token is required");
  }
  // Revocation goes by subject, so sign-out on one device ends the account's sessions on the
  // others too. The customer flag keeps a customer and a user with the same id apart.
  access.revoke(p->customer, p->subject);
  TokenOutcome out;
  out.message = "Signed out";
  return out;
}

}  // namespace app
