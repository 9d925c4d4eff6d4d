#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "models/stock_request.hpp"
#include "platform/db/db.hpp"

namespace app {

class StockRequestRepository {
 public:
  explicit StockRequestRepository(platform::db::Db& db) : db(db) {}

  // Stores the request; empty product and tenant names take the stored ones, empty times the
  // current time. The request receives its requestid.
  platform::Status CreateStockRequest(StockRequest& request);
  // A page of a tenant's requests, newest first, with their products' current names and images.
  platform::Result<platform::db::Listing<StockRequest>> GetStockRequests(int64_t tenantid, int64_t locationid,
                                                                         const std::string& status,
                                                                         const std::string& date,
                                                                         int64_t pageno, int64_t pagesize);
  // The request with its product, tenant and store names; "record not found" when there is none.
  platform::Result<StockRequest> GetStockRequestByID(int64_t requestid);
  // As GetStockRequestByID, holding the row locked until the caller's transaction ends, so that
  // concurrent status changes of one request run one after the other.
  platform::Result<StockRequest> LockStockRequest(int64_t requestid);
  // Sets the status and the update time; no row is no error.
  platform::Status UpdateStockRequest(int64_t requestid, const std::string& status);

 private:
  platform::db::Db& db;
};

}  // namespace app
