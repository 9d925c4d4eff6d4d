#include "controllers/customer_controller.hpp"

#include <chrono>

#include "models/shared.hpp"
#include "platform/json/text.hpp"
#include "platform/json/timefmt.hpp"
#include "platform/ops/log.hpp"

namespace app {

using platform::http::body_error;
using platform::http::envelope;
using platform::http::failure;
using platform::http::Request;
using platform::http::Response;
using platform::json::Object;

Response CustomerController::CreateCustomer(const Request& req) {
  Customers customer;
  if (std::string error = body_error(req, customer); !error.empty()) {
    // A body the handler cannot read gets the server's own plain-text answer.
    return req.is_json() ? platform::http::text(500, error)
                         : platform::http::text(422, "Unprocessable Entity");
  }
  // Only .code is set in these answers, not .status, so the HTTP status stays at the envelope's
  // default while the body carries 409 or 201.
  auto customerid = customers.CreateCustomer(customer);
  if (!customerid) {
    return envelope({.code = 409, .message = customerid.error().text(), .ok = false});
  }
  // The row is read back by its new id, with no contact number, so the answer shows what was
  // stored rather than what was sent. A failure here comes after the create call has succeeded.
  auto info = customers.GetCustomer(*customerid, "");
  if (!info) {
    return envelope({.code = 409, .message = info.error().text(), .ok = false});
  }
  return envelope({.code = 201, .message = "Successful"}, *info);
}

Response CustomerController::CustomerLogin(const Request& req) {
  // The app:: is required: inside this method the plain name CustomerLogin finds the method, not
  // the body type.
  app::CustomerLogin body;
  if (std::string error = body_error(req, body); !error.empty()) {
    return envelope({.code = 400, .message = "Invalid request", .ok = false, .error = error});
  }
  auto customer = customers.GetCustomerByContactNo(body.Contactno);
  if (!customer) {
    return envelope({.status = 500,
                     .message = "Failed to login",
                     .ok = false,
                     .error = customer.error().text(),
                     .with_code = false});
  }
  // An unknown contact number is not an error from the repository: it arrives as a customer whose
  // id is 0, so this test must follow the error check.
  if (customer->Customerid == 0) {
    return envelope({.code = 409, .message = "Account not found", .ok = false});
  }
  return envelope({.message = "Success"}, *customer);
}

Response CustomerController::RequestCode(const Request& req) {
  app::CodeRequest body;
  if (!req.parse_body(body) || body.Contactno.empty()) {
    return failure(400, "contactno required");
  }
  // The customers' account configuration unless another is named.
  CodeOutcome done = codes.RequestCode(body.Contactno, body.Configid != 0 ? body.Configid : 2);
  switch (done.kind) {
    case CodeOutcome::sent:
      return envelope({.message = "Code sent"},
                      CodeSent{codes.settings().ttl.count(), codes.settings().resend_interval.count()});
    case CodeOutcome::unknown_number:
      return failure(404, "Account not found");
    case CodeOutcome::too_soon: {
      Response r = failure(429, "Please wait before asking for another code");
      r.headers.emplace_back("Retry-After", std::to_string(done.retry_after));
      return r;
    }
    case CodeOutcome::no_provider:
      return failure(503, "No SMS provider is configured");
    case CodeOutcome::not_sent:
      platform::log::line("sign-in code not sent: " + done.error);
      return failure(502, "The code could not be sent");
    case CodeOutcome::failed:
      break;
  }
  return failure(500, done.error);
}

Response CustomerController::GetCustomer(const Request& req) {
  // Both filters are passed on as sent; the repository decides how a missing id or contact number
  // is treated.
  auto info = customers.GetCustomer(req.query_int("customerid"), req.query("contactno"));
  if (!info) {
    return envelope({.status = 500, .code = 500, .message = info.error().text(), .ok = false},
                    platform::json::empty_object());
  }
  return envelope({.message = "Success"}, *info);
}

Response CustomerController::UpdateCustomer(const Request& req) {
  Customers customer;
  if (!req.parse_body(customer)) {
    return platform::http::invalid_body();
  }
  // The repository reports only success or failure, so one pair of fixed outcomes supplies both
  // the HTTP status and the body's code: 202 or 409.
  app::Result outcome = customers.UpdateCustomer(customer)
                            ? app::Result{202, true, "Customer update successful"}
                            : app::Result{409, false, "Update Customer Failed"};
  return envelope({.status = static_cast<unsigned>(outcome.Code),
                   .code = static_cast<int>(outcome.Code),
                   .message = outcome.Message,
                   .ok = outcome.Status});
}

Response CustomerController::SearchCustomer(const Request& req) {
  auto found = customers.SearchCustomer(req.query("keyword"), req.query_int("tenantid"));
  // A failed read is answered as no list at all.
  return envelope({.message = "Success"}, platform::http::or_null(found));
}

Response CustomerController::GetTenantCustomers(const Request& req) {
  // With as_sent and zero defaults, the handler sets no page size of its own when the query names
  // none.
  platform::Page page = platform::http::page(req, {.pageno = 0, .size = 0, .as_sent = true});
  auto found = customers.GetTenantCustomers(req.query_int("tenantid"), req.query_int("locationid"),
                                            page.pageno, page.pagesize, req.query("keyword"));
  return envelope({.message = "Success"}, platform::http::or_null(found));
}

Response CustomerController::GetCustomerLocations(const Request& req) {
  auto customerid = req.query_int("customerid");
  // Rejects text that is not a number and an id of 0; a negative id passes and goes to the lookup.
  if (!customerid.ok || customerid.value == 0) {
    return envelope({.status = 400, .code = 400, .message = "Invalid customerid", .ok = false},
                    platform::json::empty_list());
  }
  return locations_of(customerid.value);
}

Response CustomerController::CreateCustomerLocation(const Request& req) {
  Customerlocations location;
  if (!req.parse_body(location)) {
    return platform::http::invalid_body();
  }
  // An address needs a customer: nothing is written for none.
  if (location.Customerid <= 0) {
    return failure(409, "Failed");
  }
  auto outcome = customers.CreateCustomerLocation(location);
  if (!outcome) {
    return failure(409, "Failed");
  }
  // Three outcomes are told apart: an error, -1 for an address already on file, and otherwise the
  // customer id whose addresses are listed next. Testing -1 after the error check matters, as the
  // value exists only on success.
  if (*outcome == -1) {
    return failure(409, "Address already exists");
  }
  return locations_of(*outcome);
}

Response CustomerController::CreateCustomerRequest(const Request& req) {
  CustomerRequest request;
  if (!req.parse_body(request)) {
    return platform::http::invalid_body();
  }
  // All three times are checked although Created and Updated are replaced below: a body with
  // Created set to "yesterday" is still refused. Empty ones pass.
  for (const std::string* time : {&request.Referencedate, &request.Created, &request.Updated}) {
    if (!time->empty() && !platform::is_rfc3339(*time)) {
      return platform::http::invalid_body();
    }
  }
  if (request.Referencedate.empty()) {
    request.Referencedate = platform::kZeroTime;
  }
  request.Created = platform::rfc3339_local(std::chrono::system_clock::now());
  // Copied rather than read from the clock again, so a new request has exactly equal times.
  request.Updated = request.Created;
  auto stored = customers.CreateCustomerRequest(std::move(request));
  if (!stored) {
    return failure(500, "Failed to create customer request");
  }
  return envelope(
      {.status = 201, .code = 201, .message = "Customer request created successfully", .key = "data"},
      *stored);
}

Response CustomerController::GetCustomerRequests(const Request& req) {
  auto customerid = req.query_int("customerid");
  // Only an id that was sent and cannot be read is refused: "abc" gets the 500, while a query
  // without customerid goes on to the repository.
  if (customerid.sent && !customerid.ok) {
    return failure(500, "invalid customerid");
  }
  platform::Page page = platform::http::page(req, {.size = 10});
  auto found = customers.GetCustomerRequests(customerid, page.pageno, page.pagesize);
  if (!found) {
    return failure(500, found.error().text());
  }
  return envelope({.message = "Customer requests fetched successfully",
                   .key = "data",
                   .extra = Object{{"total", found->total}}},
                  found->requests);
}

Response CustomerController::locations_of(int64_t customerid) {
  CustomerLocationResult result;
  auto found = customers.GetCustomerLocations(customerid);
  if (found) {
    result = {200, true, "Successful", std::move(*found)};
  } else {
    // The failure carries an empty list, so clients find a list in either case.
    result = {500, false, "Failed to fetch customer locations", std::vector<Customerlocations>{}};
  }
  return platform::http::json(static_cast<unsigned>(result.Code), result);
}

}  // namespace app
