/*
 * Serves tenant search, listing, sign-up and info. Reads take their filters from the query and go
 * to the repository, while sign-up is handed to the registration service. Each handler returns as
 * soon as its call fails, and a successful result is dereferenced only after that test.
 */
#include "controllers/tenant_controller.hpp"

#include <string_view>

#include "platform/http/header_dump.hpp"
#include "platform/json/text.hpp"
#include "platform/ops/log.hpp"

namespace app {

using platform::http::envelope;
using platform::http::failure;
using platform::http::Request;
using platform::http::Response;

Response TenantController::SearchTenant(const Request& req) {
  auto found = tenants.SearchTenant(req.query("status"), req.query("keyword"));
  // The search reports no errors: a failed read is an empty result.
  return envelope({.message = "Success"}, platform::http::or_null(found));
}

// A failed read gets a fixed message, so the repository's error text stays out of the answer.
// GetAllTenants below appends that text instead.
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
  // The parsed tenant is moved into the service and must not be read afterwards; the answer is
  // built from the owner the service returns.
  auto owner = registration.CreateTenantUser(std::move(tenant));
  if (!owner) {
    // Only an error of kind conflict becomes 409. Every other failure is reported as 500, with the
    // error's text in both cases.
    int code = owner.error().is(platform::ErrorKind::conflict) ? 409 : 500;
    return failure(code, owner.error().text());
  }
  return envelope({.status = 201, .code = 201, .message = "Successfully Created"}, *owner);
}

Response TenantController::GetTenantInfo(const Request& req) {
  // Rebuilds the address for the log. The question mark is added only when there is a query: path
  // /info with query userid=7 gives /info?userid=7, and with no query just /info.
  std::string url = req.path + (req.query_string.empty() ? "" : "?" + req.query_string);
  platform::log::line("[DEBUG] GetTenantInfo OriginalURL: " + url +
                      ", Headers: " + platform::http::masked_headers(req));

  // Under any spelling the route declares, from the query or else the headers, blanks around it ignored.
  platform::http::IntOptions lenient{.trim = platform::http::kSpacesAndTabs, .headers = true};
  // The three ids share the same lenient options and are used without testing whether they parsed,
  // so no 400 is sent from here.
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
