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

Response TenantController::GetTenantLocations(const Request& req) {
  // The tenant id under any spelling the route declares, blanks around it ignored.
  auto stores = tenants.GetTenantLocations(req.query_int("tenantid", {.trim = http::kWhiteSpace}));
  if (!stores) {
    return http::failure(500, "Error getting tenant locations: " + stores.error().text());
  }
  return http::answer(stores);
}

// Sets both the HTTP status and the body's code to 201. CreateTenantLocation below sets only the
// body's code, so clients of the two calls must look for the outcome in different places.
Response TenantController::CreateLocation(const Request& req) {
  Tenantlocations location;
  if (!req.parse_body(location)) {
    return http::invalid_body();
  }
  // Any failure of the insert is reported as 409 with the error's text, whatever its kind.
  if (auto created = tenants.CreateLocation(location); !created) {
    return http::failure(409, created.error().text());
  }
  return envelope({.status = 201, .code = 201, .message = "Location Successfully Created"});
}

// An update refused by the repository leaves the HTTP status at the envelope's default and puts
// 409 in the body; success does the same with 202.
Response TenantController::UpdateLocation(const Request& req) {
  Tenantlocations location;
  if (!req.parse_body(location)) {
    return http::invalid_body();
  }
  if (auto updated = tenants.UpdateLocation(location); !updated) {
    return envelope({.code = 409, .message = updated.error().text(), .ok = false});
  }
  return envelope({.code = 202, .message = "Location update successful"});
}

// Both ids must parse before anything is deleted. The location is checked first, so a request with
// two bad ids is told only about the location.
Response TenantController::DeleteLocation(const Request& req) {
  auto locationid = req.query_int("locationid");
  if (!locationid.ok) {
    return http::failure(400, "Invalid location ID");
  }
  auto tenantid = req.query_int("tenantid");
  if (!tenantid.ok) {
    return http::failure(400, "Invalid tenant ID");
  }
  // The location id comes first and the tenant id second. Both are plain integers here, so
  // swapping them would still compile.
  if (auto deleted = tenants.DeleteLocation(locationid.value, tenantid.value); !deleted) {
    return http::failure(500, deleted.error().text());
  }
  return envelope({.message = "Location Successfully Deleted"});
}

// Even an unreadable body is answered with 400 in the envelope only, which is why invalid_body is
// not used here.
Response TenantController::CreateTenantLocation(const Request& req) {
  Tenantlocations location;
  if (!req.parse_body(location)) {
    return envelope({.code = 400, .message = "Invalid request body", .ok = false});
  }
  if (auto created = tenants.CreateTenantLocation(location); !created) {
    return envelope({.code = 409, .message = created.error().text(), .ok = false});
  }
  return envelope({.code = 201, .message = "Tenant Location Successfully Created"});
}

Response TenantController::UpdateTenantLocation(const Request& req) {
  Tenantlocations location;
  // Without a store id the users' update would reach every user that has no store.
  if (!req.parse_body(location) || location.Locationid <= 0) {
    return envelope({.code = 400, .message = "Invalid request body", .ok = false});
  }
  if (auto updated = tenants.UpdateTenantLocation(location); !updated) {
    return envelope({.code = 409, .message = updated.error().text(), .ok = false});
  }
  return envelope({.code = 202, .message = "Tenant Location update successful"});
}

// No failure test is needed here, since the repository's result goes to answer whole, error
// included.
Response TenantController::GetStaffs(const Request& req) {
  return http::answer(tenants.GetStaffs(req.query_int("tenantid")));
}

Response TenantController::CreateStaff(const Request& req) {
  User user;
  if (!req.parse_body(user)) {
    return http::invalid_body();
  }
  // A refused insert goes out as HTTP 500 with 409 in the body, so the two numbers must not be
  // assumed equal.
  if (auto created = tenants.CreateStaff(user); !created) {
    return envelope({.status = 500, .code = 409, .message = created.error().text(), .ok = false});
  }
  return envelope({.code = 201, .message = "Staff created successfully"});
}

Response TenantController::GetTenantPricing(const Request& req) {
  auto pricing = tenants.GetTenantPricing(req.query_int("tenantid"), req.query_int("applocationid"));
  // The failure is caught before answer so that it carries the error's own text and sets only the
  // body's code.
  if (!pricing) {
    return envelope({.code = 500, .message = pricing.error().text(), .ok = false});
  }
  return http::answer(pricing);
}

// Slots are not filtered by tenant: the request is ignored and the repository call takes no
// arguments.
Response TenantController::GetTenantSlot(const Request&) {
  auto slots = tenants.GetTenantSlot();
  if (!slots) {
    return http::failure(500, "Error getting tenant slots: " + slots.error().text());
  }
  return http::answer(slots);
}

// Every answer, success or failure, carries a data key. Failures fill it with an empty object, so
// a client can read data without first checking the outcome.
Response TenantController::CreateTenantCustomer(const Request& req) {
  CreateTenantCustomerRequest body;
  if (!req.parse_body(body)) {
    return envelope(
        {.status = 400, .code = 400, .message = "Invalid request body", .ok = false, .key = "data"},
        json::empty_object());
  }
  // The link is written without the request's module.
  Tenantcustomer link;
  platform::copy_fields(body, link);
  // Must follow the copy, otherwise a module taken from the body could overwrite the zero.
  link.ModuleID = 0;
  auto stored = tenants.CreateTenantCustomer(link);
  if (!stored) {
    const std::string& error = stored.error().text();
    // A duplicate is recognised by its wording, not by an error kind. If the repository's message
    // changes, duplicates fall through to the log line and the 500 below.
    if (error.find("already exists for this location") != std::string::npos) {
      return envelope(
          {.code = 409, .message = "Customer already assigned to this location", .ok = false, .key = "data"},
          json::empty_object());
    }
    // The real cause goes to the log only; the client gets a fixed message.
    platform::log::line("Error inserting tenant customer: " + error);
    return envelope({.code = 500, .message = "Failed to create tenant customer", .ok = false, .key = "data"},
                    json::empty_object());
  }
  return envelope({.message = "Tenant customer created successfully", .key = "data"}, *stored);
}

Response TenantController::GetCustomerTenants(const Request& req) {
  auto customerid = req.query_int("customerid");
  // A value that does not parse and an explicit 0 are both refused. The failure answers carry an
  // empty list, matching the list shape of a successful one.
  if (!customerid.ok || customerid.value == 0) {
    return envelope({.status = 400, .code = 400, .message = "Invalid customerid", .ok = false},
                    json::empty_list());
  }
  auto shops =
      tenants.GetCustomerTenants(customerid.value, req.query_int("categoryid"), req.query_int("tenant"));
  if (!shops) {
    return envelope({.status = 500, .code = 500, .message = shops.error().text(), .ok = false},
                    json::empty_list());
  }
  return http::answer(shops);
}

}  // namespace app
