#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/analytics.hpp"
#include "models/order.hpp"
#include "models/shared.hpp"
#include "platform/db.hpp"

namespace app {

// A listing page; absent (JSON null) when a listing that does not report errors failed.
using OrderInfoList = std::optional<std::vector<OrderInfo>>;

class OrderRepository {
 public:
  explicit OrderRepository(platform::db::Db& db);

  // Numbers the order, stores header, items and stock-out movements in one transaction and
  // returns the order as stored, with its items.
  platform::Result<Orders> CreateOrder(Orders order);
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
  platform::Result<std::vector<CustomerOrder>> GetCustomerOrdersv3(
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
