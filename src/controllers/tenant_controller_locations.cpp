// Tenant stores, staff, pricing, slots and customer links.
#include <string>
#include <string_view>

#include "controllers/tenant_controller.hpp"
#include "platform/ops/log.hpp"

namespace app {

using platform::http::envelope;
using platform::http::Request;
using platform::http::Response;
namespace http = platform::http;
namespace json = platform::json;

namespace {

std::string_view trim_white_space(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  size_t from = s.find_first_not_of(kBlanks);
  if (from == std::string_view::npos) {
    return {};
  }
  return s.substr(from, s.find_last_not_of(kBlanks) - from + 1);
}

// The tenant id under any of the spellings the apps send, blanks around it ignored.
int64_t tenant_id_of(const Request& req) {
  for (const char* name : {"tenantid", "tenantId", "tenantID", "tenant_id"}) {
    std::string value = req.query(name);
    if (!value.empty()) {
      return platform::parse_int64(trim_white_space(value)).value;
    }
  }
  return 0;
}

// The link creation answers with `data`: the link, or {} when it failed.
Response link_answer(unsigned status, int code, std::string_view message, bool ok, json::Value data) {
  return http::json(
      status, json::Object{{"code", code}, {"data", std::move(data)}, {"message", message}, {"status", ok}});
}

}  // namespace

Response TenantController::GetTenantLocations(const Request& req) {
  auto stores = tenants.GetTenantLocations(tenant_id_of(req));
  if (!stores) {
    return http::failure(500, "Error getting tenant locations: " + stores.error().text());
  }
  return http::answer(stores);
}

Response TenantController::CreateLocation(const Request& req) {
  Tenantlocations location;
  if (!req.parse_body(location)) {
    return http::invalid_body();
  }
  if (auto created = tenants.CreateLocation(location); !created) {
    return http::failure(409, created.error().text());
  }
  return envelope(201, 201, "Location Successfully Created", true);
}

Response TenantController::UpdateLocation(const Request& req) {
  Tenantlocations location;
  if (!req.parse_body(location)) {
    return http::invalid_body();
  }
  if (auto updated = tenants.UpdateLocation(location); !updated) {
    return envelope(200, 409, updated.error().text(), false);
  }
  return envelope(200, 202, "Location update successful", true);
}

Response TenantController::DeleteLocation(const Request& req) {
  auto locationid = req.query_int_checked("locationid");
  if (!locationid.ok) {
    return http::failure(400, "Invalid location ID");
  }
  auto tenantid = req.query_int_checked("tenantid");
  if (!tenantid.ok) {
    return http::failure(400, "Invalid tenant ID");
  }
  if (auto deleted = tenants.DeleteLocation(locationid.value, tenantid.value); !deleted) {
    return http::failure(500, deleted.error().text());
  }
  return envelope(200, 200, "Location Successfully Deleted", true);
}

Response TenantController::CreateTenantLocation(const Request& req) {
  Tenantlocations location;
  if (!req.parse_body(location)) {
    return envelope(200, 400, "Invalid request body", false);
  }
  if (auto created = tenants.CreateTenantLocation(location); !created) {
    return envelope(200, 409, created.error().text(), false);
  }
  return envelope(200, 201, "Tenant Location Successfully Created", true);
}

Response TenantController::UpdateTenantLocation(const Request& req) {
  Tenantlocations location;
  // Without a store id the users' update would reach every user that has no store.
  if (!req.parse_body(location) || location.Locationid <= 0) {
    return envelope(200, 400, "Invalid request body", false);
  }
  if (auto updated = tenants.UpdateTenantLocation(location); !updated) {
    return envelope(200, 409, updated.error().text(), false);
  }
  return envelope(200, 202, "Tenant Location update successful", true);
}

Response TenantController::GetStaffs(const Request& req) {
  return http::answer(tenants.GetStaffs(req.query_int("tenantid")));
}

Response TenantController::CreateStaff(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return http::invalid_body();
  }
  if (auto created = tenants.CreateStaff(user); !created) {
    return envelope(500, 409, created.error().text(), false);
  }
  return envelope(200, 201, "Staff created successfully", true);
}

Response TenantController::GetTenantPricing(const Request& req) {
  auto pricing = tenants.GetTenantPricing(req.query_int("tenantid"), req.query_int("applocationid"));
  if (!pricing) {
    return envelope(200, 500, pricing.error().text(), false);
  }
  return http::answer(pricing);
}

Response TenantController::GetTenantSlot(const Request&) {
  auto slots = tenants.GetTenantSlot();
  if (!slots) {
    return http::failure(500, "Error getting tenant slots: " + slots.error().text());
  }
  return http::answer(slots);
}

Response TenantController::CreateTenantCustomer(const Request& req) {
  CreateTenantCustomerRequest body;
  if (!req.parse_body(body)) {
    return link_answer(400, 400, "Invalid request body", false, json::empty_object());
  }
  // The link is written without the request's module.
  Tenantcustomer link;
  platform::copy_fields(body, link);
  link.ModuleID = 0;
  auto stored = tenants.CreateTenantCustomer(link);
  if (!stored) {
    const std::string& error = stored.error().text();
    if (error.find("already exists for this location") != std::string::npos) {
      return link_answer(200, 409, "Customer already assigned to this location", false, json::empty_object());
    }
    platform::log::line("Error inserting tenant customer: " + error);
    return link_answer(200, 500, "Failed to create tenant customer", false, json::empty_object());
  }
  return link_answer(200, 200, "Tenant customer created successfully", true, *stored);
}

Response TenantController::GetCustomerTenants(const Request& req) {
  auto customerid = req.query_int_checked("customerid");
  if (!customerid.ok || customerid.value == 0) {
    return envelope(400, 400, "Invalid customerid", false, json::empty_list());
  }
  auto shops =
      tenants.GetCustomerTenants(customerid.value, req.query_int("categoryid"), req.query_int("tenant"));
  if (!shops) {
    return envelope(500, 500, shops.error().text(), false, json::empty_list());
  }
  return http::answer(shops);
}

}  // namespace app
