#pragma once
#include <cstdint>
#include <string>

#include "platform/db/db.hpp"
#include "repositories/product_repository.hpp"
#include "repositories/stock_request_repository.hpp"

namespace app {

// Stock requests that book stock: a request received books its quantity into the store's
// stock exactly once, however often and however concurrently "Received" is sent.
class StockService {
 public:
  StockService(platform::db::Db& db, ProductRepository& products, StockRequestRepository& stockrequests)
      : db(db), products(products), stockrequests(stockrequests) {}

  // Sets the request's status. "Received" first books the requested quantity as an "in"
  // movement unless the request was received before; the booking and the status change are one
  // transaction over the locked request.
  platform::Status UpdateStockRequest(int64_t requestid, const std::string& status);

 private:
  platform::db::Db& db;
  ProductRepository& products;
  StockRequestRepository& stockrequests;
};

}  // namespace app
