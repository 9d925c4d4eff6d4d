/*
 * Declares the stock request handlers over a repository they borrow, which must outlive the
 * controller.
 */
#pragma once
#include "platform/http.hpp"
#include "repositories/stockrequestRepository.hpp"

namespace app {

class StockRequestController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit StockRequestController(StockRequestRepository& stockrequests) : stockrequests(stockrequests) {}

  Response CreateStockRequest(const Request& req);
  Response GetStockRequests(const Request& req);
  Response UpdateStockRequest(const Request& req);

 private:
  // The attribute silences the compiler's warning, as no handler reads the member.
  [[maybe_unused]] StockRequestRepository& stockrequests;
};

}  // namespace app
