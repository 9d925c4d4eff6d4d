#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/analytics.hpp"
#include "models/order.hpp"
#include "models/shared.hpp"
#include "platform/db/db.hpp"

namespace app {

// The next order number of a tenant as its numbering row gives it ("" without a row or counter).
struct NextNumber {
  std::string orderid;
  bool has_row = false;       // the tenant has a numbering row to advance
  int64_t orderheaderid = 0;  // the key taken for an order that came without one
};

// Whether a created order's items were read back whole.
enum class ItemsRead { all, failed };

// A listing page, read while it is answered; absent (JSON null) when a listing that does not
// report errors failed.
using OrderInfoList = platform::db::Listing<OrderInfo>;

class OrderRepository {
 public:
  explicit OrderRepository(platform::db::Db& db);
  // Start-up: builds the tenant listings' index when the database lacks it.
  static platform::Status prepare_listing_index(platform::db::Db& db);

  // Order numbering, in the caller's transaction. NextOrderNumber first takes the tenant's
  // numbering lock, held until the transaction ends, so the number it reads stays the tenant's
  // next one until the counter is advanced; for an order without a key it also takes one.
  platform::Result<NextNumber> NextOrderNumber(platform::db::Tx& tx, const Orders& order);
  // Inserts the tenant's numbering row with its counter at `counter` (the last number used).
  platform::Result<int64_t> CreateNumbering(platform::db::Executor& tx, int64_t tenantid, int64_t counter);
  // Writes the header, its items and their stock-out movements in the caller's transaction, and
  // with the last of them moves the tenant's numbering past `next` (the counter advanced by one,
  // or, for a tenant without a numbering row, its row created at 1); the header and the items
  // receive their keys. Returns the numbering rows changed.
  platform::Result<int64_t> WriteOrder(platform::db::Tx& tx, Orders& order, std::vector<OrderDetail>& items,
                                       const NextNumber& next);
  // Reads a created order back in one snapshot: `header` receives the stored header, then
  // `items` the stored items in chunks, in the order the database returns them. An error when
  // the header could not be read (nothing was given then); ItemsRead::failed when the items could
  // not be read whole after the header was given (some chunks may have been).
  platform::Result<ItemsRead> ReadCreatedOrder(
      int64_t orderheaderid, const std::function<void(const Orders&)>& header,
      const std::function<void(const std::vector<OrderDetail>&)>& items);
  // Writes the non-zero fields of the order selected by its orderheaderid.
  platform::Status UpdateOrder(const Orders& order);
  // The order's items with the product image and the order's totals; absent when none.
  platform::Result<std::optional<std::vector<OrderDetails>>> GetOrderDetails(int64_t orderheaderid);

  platform::Result<OrderInfoList> GetTenantLocationOrders(const DeliveryQuery& q);
  platform::Result<OrderInfoList> GetTenantOrders(const DeliveryQuery& q);
  // The five listings below never fail: a failed query gives an absent list.
  OrderInfoList GetPartnerOrders(const DeliveryQuery& q);
  OrderInfoList GetCustomerOrders(const DeliveryQuery& q);
  OrderInfoList GetAdminOrders(const DeliveryQuery& q);
  OrderInfoList GetUserOrders(const DeliveryQuery& q);
  OrderInfoList GetAllOrders(const DeliveryQuery& q);

  // A page of the order history with the items of each order. Ids are text, as received.
  platform::Result<platform::db::Listing<CustomerOrder>> GetCustomerOrdersv3(
      const std::string& customerid, const std::string& tenantid, const std::string& moduleid,
      const std::string& fromdate, const std::string& todate, const std::string& orderstatus,
      const std::string& keyword, int64_t pagesize, int64_t offset);

  // Analytics
  // Status counts per tenant of configuration-1 orders; the first id given (tenant, partner,
  // customer, store location) is the only subject filter. Absent when no order matches.
  platform::Result<std::optional<std::vector<Ordersummarydaily>>> GetOrderSummary(
      int64_t tenantid, int64_t partnerid, int64_t customerid, int64_t locationid,
      const std::string& fromdate, const std::string& todate);
  // Every store location (of the tenant unless 0) with its order counts by status.
  platform::Result<LocationSummaries> GetLocationOrderSummary(int64_t tenantid);
  // Each active store location with its order counts per month of the current year.
  platform::Result<OrderInsights> GetOrderInsights(int64_t tenantid);
  // Delivered revenue of the tenant (found from the store location when 0), overall and per store.
  platform::Result<TenantRevenueSummary> GetRevenueSummary(int64_t tenantid, int64_t locationid,
                                                           const std::string& fromdate,
                                                           const std::string& todate);
  // Delivered and completed sales: totals, a daily chart and the five best store locations.
  platform::Result<SalesSummaryResponse> GetSalesSummary(int64_t tenantid, int64_t locationid,
                                                         const std::string& fromdate,
                                                         const std::string& todate);
  // Orders, revenue, cancellations, deliveries and products ordered per day, month or year.
  platform::Result<std::vector<TimeSeriesData>> GetTimeSeries(int64_t tenantid, int64_t locationid,
                                                              const std::string& granularity,
                                                              const std::string& fromdate,
                                                              const std::string& todate);

 private:
  platform::db::Db& db;
};

}  // namespace app
