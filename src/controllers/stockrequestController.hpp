#pragma once
#include <memory>

#include "platform/http.hpp"
#include "services/stockrequestService.hpp"

namespace app {

class StockRequestController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit StockRequestController(StockRequestService& service) : stockRequestService(service) {}

  Response CreateStockRequest(const Request& req);
  Response GetStockRequests(const Request& req);
  Response UpdateStockRequest(const Request& req);

 private:
  [[maybe_unused]] StockRequestService& stockRequestService;
};

std::unique_ptr<StockRequestController> NewStockRequestController(StockRequestService& service);

}  // namespace app
