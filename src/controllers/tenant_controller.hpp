/*
 * Declares the tenant handlers, whose bodies are split between two source files: one for search,
 * sign-up and info, the other for locations, staff, pricing, slots and customers. Both
 * collaborators are borrowed references and must outlive the controller.
 */
#pragma once
#include "platform/http/http.hpp"
#include "repositories/tenant_repository.hpp"
#include "services/tenant_service.hpp"

namespace app {

class TenantController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  TenantController(TenantRepository& tenants, TenantService& registration)
      : tenants(tenants), registration(registration) {}

  Response SearchTenant(const Request& req);
  Response GetTenantByKeyword(const Request& req);
  Response GetAllTenants(const Request& req);
  Response GetTenantLocations(const Request& req);
  Response CreateTenantCustomer(const Request& req);
  Response UpdateLocation(const Request& req);
  Response CreateLocation(const Request& req);
  Response DeleteLocation(const Request& req);
  Response CreateTenantLocation(const Request& req);
  Response UpdateTenantLocation(const Request& req);
  Response GetTenantSlot(const Request& req);
  Response GetCustomerTenants(const Request& req);
  Response GetTenantPricing(const Request& req);
  Response GetStaffs(const Request& req);
  Response CreateStaff(const Request& req);
  Response CreateTenantUser(const Request& req);
  Response GetTenantInfo(const Request& req);

 private:
  TenantRepository& tenants;
  // Used by CreateTenantUser alone; the other handlers go to the repository directly, so rules
  // added to the service do not reach them.
  TenantService& registration;
};

}  // namespace app
