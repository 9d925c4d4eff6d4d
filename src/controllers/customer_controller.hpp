#pragma once
#include "platform/http/http.hpp"
#include "repositories/customer_repository.hpp"
#include "services/otp_service.hpp"

namespace app {

class CustomerController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  CustomerController(CustomerRepository& customers, OtpService& codes) : customers(customers), codes(codes) {}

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
  // Sends a one-time sign-in code to a customer's number (AUTH=on only).
  Response RequestCode(const Request& req);

 private:
  // The customer's addresses as the address endpoints answer them (HTTP status = its code).
  Response locations_of(int64_t customerid);

  CustomerRepository& customers;
  OtpService& codes;
};

}  // namespace app
