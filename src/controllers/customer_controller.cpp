#include "controllers/customer_controller.hpp"

#include <chrono>

#include "models/shared.hpp"
#include "platform/json/text.hpp"
#include "platform/json/timefmt.hpp"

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
  auto customerid = customers.CreateCustomer(customer);
  if (!customerid) {
    return envelope(200, 409, customerid.error().text(), false);
  }
  auto info = customers.GetCustomer(*customerid, "");
  if (!info) {
    return envelope(200, 409, info.error().text(), false);
  }
  return envelope(200, 201, "Successful", true, *info);
}

Response CustomerController::CustomerLogin(const Request& req) {
  app::CustomerLogin body;
  if (std::string error = body_error(req, body); !error.empty()) {
    return platform::http::json(
        200, Object{{"code", 400}, {"error", error}, {"message", "Invalid request"}, {"status", false}});
  }
  auto customer = customers.GetCustomerByContactNo(body.Contactno);
  if (!customer) {
    return platform::http::json(
        500, Object{{"error", customer.error().text()}, {"message", "Failed to login"}, {"status", false}});
  }
  if (customer->Customerid == 0) {
    return envelope(200, 409, "Account not found", false);
  }
  return envelope(200, 200, "Success", true, *customer);
}

Response CustomerController::GetCustomer(const Request& req) {
  auto info = customers.GetCustomer(req.query_int("customerid"), req.query("contactno"));
  if (!info) {
    return envelope(500, 500, info.error().text(), false, platform::json::empty_object());
  }
  return envelope(200, 200, "Success", true, *info);
}

Response CustomerController::UpdateCustomer(const Request& req) {
  Customers customer;
  if (!req.parse_body(customer)) {
    return platform::http::invalid_body();
  }
  app::Result outcome = customers.UpdateCustomer(customer)
                            ? app::Result{202, true, "Customer update successful"}
                            : app::Result{409, false, "Update Customer Failed"};
  return envelope(static_cast<unsigned>(outcome.Code), static_cast<int>(outcome.Code), outcome.Message,
                  outcome.Status);
}

Response CustomerController::SearchCustomer(const Request& req) {
  auto found = customers.SearchCustomer(req.query("keyword"), req.query_int("tenantid"));
  // A failed read is answered as no list at all.
  platform::json::Value details = found ? platform::json::Value(*found) : platform::json::Value(nullptr);
  return envelope(200, 200, "Success", true, std::move(details));
}

Response CustomerController::GetTenantCustomers(const Request& req) {
  platform::http::Page page = platform::http::page_of(req);
  auto found = customers.GetTenantCustomers(req.query_int("tenantid"), req.query_int("locationid"),
                                            page.pageno, page.pagesize, req.query("keyword"));
  platform::json::Value details = found ? platform::json::Value(*found) : platform::json::Value(nullptr);
  return envelope(200, 200, "Success", true, std::move(details));
}

Response CustomerController::GetCustomerLocations(const Request& req) {
  auto customerid = req.query_int_checked("customerid");
  if (!customerid.ok || customerid.value == 0) {
    return platform::http::json(400, Object{{"code", 400},
                                            {"details", platform::json::empty_list()},
                                            {"message", "Invalid customerid"},
                                            {"status", false}});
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
  for (const std::string* time : {&request.Referencedate, &request.Created, &request.Updated}) {
    if (!time->empty() && !platform::is_rfc3339(*time)) {
      return platform::http::invalid_body();
    }
  }
  if (request.Referencedate.empty()) {
    request.Referencedate = platform::kZeroTime;
  }
  request.Created = platform::rfc3339_local(std::chrono::system_clock::now());
  request.Updated = request.Created;
  auto stored = customers.CreateCustomerRequest(std::move(request));
  if (!stored) {
    return failure(500, "Failed to create customer request");
  }
  return platform::http::json(201, Object{{"code", 201},
                                          {"data", *stored},
                                          {"message", "Customer request created successfully"},
                                          {"status", true}});
}

Response CustomerController::GetCustomerRequests(const Request& req) {
  int64_t customerid = 0;
  if (std::string given = req.query("customerid"); !given.empty()) {
    auto parsed = platform::parse_int64(given);
    if (!parsed.ok) {
      return failure(500, "invalid customerid");
    }
    customerid = parsed.value;
  }
  platform::http::Page page = platform::http::page_or_default(req);
  auto found = customers.GetCustomerRequests(customerid, page.pageno, page.pagesize);
  if (!found) {
    return failure(500, found.error().text());
  }
  return platform::http::json(200, Object{{"code", 200},
                                          {"data", found->requests},
                                          {"message", "Customer requests fetched successfully"},
                                          {"status", true},
                                          {"total", found->total}});
}

Response CustomerController::locations_of(int64_t customerid) {
  CustomerLocationResult result;
  auto found = customers.GetCustomerLocations(customerid);
  if (found) {
    result = {200, true, "Successful", std::move(*found)};
  } else {
    result = {500, false, "Failed to fetch customer locations", std::vector<Customerlocations>{}};
  }
  return platform::http::json(static_cast<unsigned>(result.Code), result);
}

}  // namespace app
