// Tenant stores, staff, pricing, slots and customer links.
#include "controllers/tenantController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

// The parameter has no name because the query is not read; the answer does not depend on which
// tenant is asked for.
Response TenantController::GetTenantLocations(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::CreateTenantCustomer(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::UpdateLocation(const Request&) {
  return platform::http::not_implemented();
}

// The body is not parsed, so a malformed location gets the same answer as a well-formed one, and
// nothing is stored.
Response TenantController::CreateLocation(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::DeleteLocation(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::CreateTenantLocation(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::UpdateTenantLocation(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::GetTenantSlot(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::GetCustomerTenants(const Request&) {
  return platform::http::not_implemented();
}

// Returns before any lookup, so a caller cannot tell from the answer whether the tenant has
// prices.
Response TenantController::GetTenantPricing(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::GetStaffs(const Request&) {
  return platform::http::not_implemented();
}

// No user is created; the response says so instead of reporting success.
Response TenantController::CreateStaff(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
