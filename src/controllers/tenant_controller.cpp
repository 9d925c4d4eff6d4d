#include "controllers/tenant_controller.hpp"

#include <initializer_list>
#include <string_view>

#include "platform/http/header_dump.hpp"
#include "platform/json/text.hpp"
#include "platform/ops/log.hpp"

namespace app {

using platform::http::envelope;
using platform::http::failure;
using platform::http::Request;
using platform::http::Response;

namespace {

std::string_view trim_spaces_and_tabs(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

// The first non-empty of the query parameters, then of the headers, with these names; blanks
// around it trimmed; 0 when it is not a number.
int64_t id_from(const Request& req, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (std::string v = req.query(name); !v.empty()) {
      return platform::parse_int64(trim_spaces_and_tabs(v)).value;
    }
  }
  for (std::string_view name : names) {
    if (std::string v = req.header(name); !v.empty()) {
      return platform::parse_int64(trim_spaces_and_tabs(v)).value;
    }
  }
  return 0;
}

}  // namespace

Response TenantController::SearchTenant(const Request& req) {
  auto found = tenants.SearchTenant(req.query("status"), req.query("keyword"));
  // The search reports no errors: a failed read is an empty result.
  platform::json::Value details = found ? platform::json::Value(*found) : platform::json::Value(nullptr);
  return envelope(200, 200, "Success", true, std::move(details));
}

Response TenantController::GetTenantByKeyword(const Request& req) {
  auto found = tenants.GetTenantByKeyword(req.query("keyword"));
  if (!found) {
    return failure(500, "Error searching tenants by keyword");
  }
  return envelope(200, 200, "Success", true, *found);
}

Response TenantController::GetAllTenants(const Request& req) {
  platform::http::Page page = platform::http::page_of(req);
  auto list = tenants.GetAllTenants(page.pageno, page.pagesize, req.query_int("applocationid"),
                                    req.query("status"), req.query("tenanttype"), req.query("keyword"));
  if (!list) {
    return failure(500, "Error getting all tenants: " + list.error().text());
  }
  return envelope(200, 200, "Success", true, *list);
}

Response TenantController::CreateTenantUser(const Request& req) {
  Tenants tenant;
  if (!req.parse_body(tenant)) {
    return platform::http::invalid_body();
  }
  auto owner = registration.CreateTenantUser(std::move(tenant));
  if (!owner) {
    int code = owner.error().is(platform::ErrorKind::conflict) ? 409 : 500;
    return failure(code, owner.error().text());
  }
  return envelope(201, 201, "Successfully Created", true, *owner);
}

Response TenantController::GetTenantInfo(const Request& req) {
  std::string url = req.path + (req.query_string.empty() ? "" : "?" + req.query_string);
  platform::log::line("[DEBUG] GetTenantInfo OriginalURL: " + url +
                      ", Headers: " + platform::http::masked_headers(req));

  int64_t tenantid = id_from(req, {"tenantid", "tenantId", "tenantID", "tenant_id"});
  int64_t locationid = id_from(req, {"locationid", "locationId", "locationID", "location_id"});
  int64_t userid = id_from(
      req, {"userid", "userId", "userID", "user_id", "appuserid", "appuserId", "appuserID", "appuser_id"});
  auto info = tenants.GetTenantByID(tenantid, locationid, userid);
  if (!info) {
    return failure(500, "Error fetching tenant info");
  }
  return envelope(200, 200, "Success", true, *info);
}

}  // namespace app
