/*
 * Declares the handlers for customer accounts, addresses and requests, all working through one
 * shared repository. Each takes a request and returns a finished response, and the object keeps
 * nothing between calls.
 */
#pragma once
#include "platform/http/http.hpp"
#include "repositories/customer_repository.hpp"

namespace app {

class CustomerController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit CustomerController(CustomerRepository& customers) : customers(customers) {}

  Response GetCustomer(const Request& req);
  Response UpdateCustomer(const Request& req);
  Response GetCustomerLocations(const Request& req);
  Response CreateCustomerLocation(const Request& req);
  Response CreateCustomerRequest(const Request& req);
  Response GetCustomerRequests(const Request& req);
  Response GetTenantCustomers(const Request& req);
  Response SearchCustomer(const Request& req);
  Response CustomerLogin(const Request& req);
  Response CreateCustomer(const Request& req);

 private:
  // The customer's addresses as the address endpoints answer them (HTTP status = its code).
  Response locations_of(int64_t customerid);

  // Held by reference and not owned: the repository must outlive the controller.
  CustomerRepository& customers;
};

}  // namespace app
