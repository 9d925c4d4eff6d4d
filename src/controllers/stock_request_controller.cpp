/*
 * Answers the stock request calls by parsing the request, calling one collaborator and wrapping
 * the result in an envelope. Creating and listing go straight to the repository, while a status
 * change goes through the stock service. Failures end in one of two local helpers, which keep the
 * transport status apart from the outcome in the body.
 */
#include "controllers/stock_request_controller.hpp"

#include "models/stock.hpp"

namespace app {

using platform::http::envelope;
using platform::http::Request;
using platform::http::Response;

namespace {

// Every answer of a stock request is HTTP 200; the body's code tells the outcome.
Response invalid_input() {
  return envelope({.code = 400, .message = "Invalid input", .ok = false});
}
Response failed(const platform::Error& error) {
  return envelope({.code = 500, .message = error.text(), .ok = false});
}

}  // namespace

Response StockRequestController::CreateStockRequest(const Request& req) {
  StockRequest request;
  if (!req.parse_body(request)) {
    return invalid_input();
  }
  // A default is filled in before the insert, so the stored request and the echoed one both read
  // Pending. A status the client sent is kept as it is.
  if (request.Status.empty()) {
    request.Status = "Pending";
  }
  if (auto created = stockrequests.CreateStockRequest(request); !created) {
    return failed(created.error());
  }
  return envelope({.message = "Stock request created"}, request);
}

Response StockRequestController::GetStockRequests(const Request& req) {
  platform::Page page = platform::http::page(req, {.pageno = 1, .size = 50, .as_sent = true});
  auto requests =
      stockrequests.GetStockRequests(req.query_int("tenantid"), req.query_int("locationid"),
                                     req.query("status"), req.query("date"), page.pageno, page.pagesize);
  // Failures leave here through failed, which puts the error's text in the body, so answer below
  // sees only a successful result.
  if (!requests) {
    return failed(requests.error());
  }
  return platform::http::answer(requests);
}

Response StockRequestController::UpdateStockRequest(const Request& req) {
  StockRequestUpdate update;
  if (!req.parse_body(update)) {
    return invalid_input();
  }
  if (auto updated = stock.UpdateStockRequest(update.RequestID, update.Status); !updated) {
    return failed(updated.error());
  }
  return envelope({.message = "Stock request updated"});
}

}  // namespace app
