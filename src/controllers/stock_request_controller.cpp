#include "controllers/stock_request_controller.hpp"

#include "models/stock.hpp"

namespace app {

using platform::http::envelope;
using platform::http::Request;
using platform::http::Response;

namespace {

// Every answer of a stock request is HTTP 200; the body's code tells the outcome.
Response invalid_input() {
  return envelope(200, 400, "Invalid input", false);
}
Response failed(const platform::Error& error) {
  return envelope(200, 500, error.text(), false);
}

}  // namespace

Response StockRequestController::CreateStockRequest(const Request& req) {
  StockRequest request;
  if (!req.parse_body(request)) {
    return invalid_input();
  }
  if (request.Status.empty()) {
    request.Status = "Pending";
  }
  if (auto created = stockrequests.CreateStockRequest(request); !created) {
    return failed(created.error());
  }
  return envelope(200, 200, "Stock request created", true, request);
}

Response StockRequestController::GetStockRequests(const Request& req) {
  auto number = [&](std::string_view name, std::string_view fallback) {
    return platform::parse_int64(req.query_or(name, fallback)).value;
  };
  auto requests = stockrequests.GetStockRequests(req.query_int("tenantid"), req.query_int("locationid"),
                                                 req.query("status"), req.query("date"),
                                                 number("pageno", "1"), number("pagesize", "50"));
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
  return envelope(200, 200, "Stock request updated", true);
}

}  // namespace app
