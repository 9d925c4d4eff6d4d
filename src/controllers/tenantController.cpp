/*
 * Answers tenant searches, listing, sign-up and info calls with the platform's not-implemented
 * response. No query or body is read, so the answer is the same whatever the client sends.
 */
#include "controllers/tenantController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

Response TenantController::SearchTenant(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::GetTenantByKeyword(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::GetAllTenants(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::CreateTenantUser(const Request&) {
  return platform::http::not_implemented();
}

Response TenantController::GetTenantInfo(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
