#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

 private:
  platform::db::Db& db;
};

}  // namespace app
