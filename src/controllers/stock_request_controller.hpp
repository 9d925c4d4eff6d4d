/*
 * Declares the handlers for stock requests, which work over a repository for creating and listing
 * and a stock service for updates. Both are held by reference and not owned, so they must outlive
 * the controller.
 */
#pragma once
#include "platform/http/http.hpp"
#include "repositories/stock_request_repository.hpp"
#include "services/stock_service.hpp"

namespace app {

class StockRequestController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  StockRequestController(StockRequestRepository& stockrequests, StockService& stock)
      : stockrequests(stockrequests), stock(stock) {}

  Response CreateStockRequest(const Request& req);
  Response GetStockRequests(const Request& req);
  Response UpdateStockRequest(const Request& req);

 private:
  StockRequestRepository& stockrequests;
  StockService& stock;
};

}  // namespace app
