#include "controllers/tenant_controller.hpp"

#include <map>
#include <string_view>
#include <vector>

#include "lib/password.hpp"
#include "platform/json/text.hpp"
#include "platform/ops/log.hpp"

namespace app {

using platform::http::envelope;
using platform::http::failure;
using platform::http::Request;
using platform::http::Response;

namespace {

// A header name in its canonical form ("content-type" -> "Content-Type").
std::string canonical_header(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
              : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  return out;
}

// Headers whose values are credentials: the standard ones and any whose name says it holds a
// key, token, secret, session or password.
bool carries_credential(std::string_view name) {
  std::string lower = platform::ascii_lower(name);
  if (lower == "cookie") {
    return true;
  }
  for (std::string_view word : {"auth", "key", "token", "secret", "session", "password"}) {
    if (lower.find(word) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The request's headers as "map[Name1:[value1 value2] Name2:[value]]", names ascending and
// credentials masked.
std::string render_headers(const Request& req) {
  std::map<std::string, std::vector<std::string>> headers;
  for (const auto& [name, value] : req.headers) {
    headers[canonical_header(name)].push_back(carries_credential(name) ? "***" : value);
  }
  std::string out = "map[";
  bool first = true;
  for (const auto& [name, values] : headers) {
    out += first ? "" : " ";
    first = false;
    out += name + ":[";
    for (size_t i = 0; i < values.size(); ++i) {
      out += (i ? " " : "") + values[i];
    }
    out += "]";
  }
  return out + "]";
}

}  // namespace

Response TenantController::SearchTenant(const Request& req) {
  auto found = tenants.SearchTenant(req.query("status"), req.query("keyword"));
  // The search reports no errors: a failed read is an empty result.
  return envelope({.message = "Success"}, platform::http::or_null(found));
}

Response TenantController::GetTenantByKeyword(const Request& req) {
  auto found = tenants.GetTenantByKeyword(req.query("keyword"));
  if (!found) {
    return failure(500, "Error searching tenants by keyword");
  }
  return envelope({.message = "Success"}, *found);
}

Response TenantController::GetAllTenants(const Request& req) {
  platform::Page page = platform::http::page(req, {.pageno = 0, .size = 0, .as_sent = true});
  auto list = tenants.GetAllTenants(page.pageno, page.pagesize, req.query_int("applocationid"),
                                    req.query("status"), req.query("tenanttype"), req.query("keyword"));
  if (!list) {
    return failure(500, "Error getting all tenants: " + list.error().text());
  }
  return envelope({.message = "Success"}, *list);
}

Response TenantController::CreateTenantUser(const Request& req) {
  Tenants tenant;
  if (!req.parse_body(tenant)) {
    return platform::http::invalid_body();
  }
  // The owner starts without a password (the blank value is stored as given), so the first web
  // sign-in asks for one to be set up.
  auto owner_password = password::for_storage("");
  if (!owner_password) {
    return failure(500, "error in user creation");
  }
  auto userid = tenants.CreateTenantUser(tenant, *owner_password, customers);
  if (!userid) {
    int code = userid.error().text() == TenantRepository::kTenantExists ? 409 : 500;
    return failure(code, userid.error().text());
  }
  return envelope({.status = 201, .code = 201, .message = "Successfully Created"}, tenants.GetOwner(*userid));
}

Response TenantController::GetTenantInfo(const Request& req) {
  std::string url = req.path + (req.query_string.empty() ? "" : "?" + req.query_string);
  platform::log::line("[DEBUG] GetTenantInfo OriginalURL: " + url + ", Headers: " + render_headers(req));

  // Under any spelling the route declares, from the query or else the headers, blanks around it ignored.
  platform::http::IntOptions lenient{.trim = platform::http::kSpacesAndTabs, .headers = true};
  int64_t tenantid = req.query_int("tenantid", lenient);
  int64_t locationid = req.query_int("locationid", lenient);
  int64_t userid = req.query_int("userid", lenient);
  auto info = tenants.GetTenantByID(tenantid, locationid, userid);
  if (!info) {
    return failure(500, "Error fetching tenant info");
  }
  return envelope({.message = "Success"}, *info);
}

}  // namespace app
