/*
 * Answers ten customer endpoints with the shared not_implemented response and does nothing else.
 * Every handler leaves its request parameter unnamed, so no query value or body is read and no
 * stored data is touched. The handlers share no state and need no order of calls: whatever a
 * client sends, valid or not, the answer comes from the same single call.
 */
#include "controllers/customerController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

Response CustomerController::GetCustomer(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::UpdateCustomer(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::GetCustomerLocations(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::CreateCustomerLocation(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::CreateCustomerRequest(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::GetCustomerRequests(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::GetTenantCustomers(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::SearchCustomer(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::CustomerLogin(const Request&) {
  return platform::http::not_implemented();
}

Response CustomerController::CreateCustomer(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
