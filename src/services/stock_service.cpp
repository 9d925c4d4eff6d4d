/*
 * Changes a stock request's status and, on receipt, first books the requested quantity as stock,
 * both inside one transaction callback.
 */
#include "services/stock_service.hpp"

#include <vector>

namespace app {

using platform::Status;

platform::Status StockService::UpdateStockRequest(int64_t requestid, const std::string& status) {
  constexpr const char* kReceived = "Received";
  return db.transaction([&](platform::db::Tx&) -> Status {
    // The match is exact and case-sensitive: "received" would only change the status and book
    // nothing.
    if (status == kReceived) {
      // Concurrent receipts of one request wait here; each later one finds it received.
      auto request = stockrequests.LockStockRequest(requestid);
      if (!request) {
        return request.error();
      }
      // This is the status stored before the call, read under the lock; it decides whether stock
      // is still to be booked.
      if (request->Status != kReceived) {
        Productstock movement;
        movement.Tenantid = request->Tenantid;
        movement.Locationid = request->Locationid;
        movement.Productid = request->Productid;
        movement.Quantity = request->Qty;
        movement.Stocktype = "in";
        std::vector<Productstock> movements{movement};
        // A failed booking returns before the status update, so the request is not marked received
        // without its stock.
        if (Status booked = products.CreateProductStock(movements); !booked) {
          return booked;
        }
      }
    }
    return stockrequests.UpdateStockRequest(requestid, status);
  });
}

}  // namespace app
