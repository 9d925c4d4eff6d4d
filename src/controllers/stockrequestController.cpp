/*
 * Answers each stock request call with the platform's not-implemented response; the request is
 * left unnamed because nothing in it is read, and the repository is not called.
 */
#include "controllers/stockrequestController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

Response StockRequestController::CreateStockRequest(const Request&) {
  return platform::http::not_implemented();
}

Response StockRequestController::GetStockRequests(const Request&) {
  return platform::http::not_implemented();
}

Response StockRequestController::UpdateStockRequest(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
