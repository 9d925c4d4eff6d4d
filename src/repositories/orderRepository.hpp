#pragma once
#include <cstdint>
#include <memory>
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
  virtual ~OrderRepository() = default;

  // Numbers the order, stores header, items and stock-out movements in one transaction and
  // returns the order as stored, with its items.
  virtual platform::Result<Orders> CreateOrder(Orders order) = 0;
  // Writes the non-zero fields of the order selected by its orderheaderid.
  virtual platform::Status UpdateOrder(const Orders& order) = 0;
  // The order's items with the product image and the order's totals; absent when none.
  virtual platform::Result<std::optional<std::vector<OrderDetails>>> GetOrderDetails(
      int64_t orderheaderid) = 0;

  virtual platform::Result<OrderInfoList> GetTenantLocationOrders(const DeliveryQuery& q) = 0;
  virtual platform::Result<OrderInfoList> GetTenantOrders(const DeliveryQuery& q) = 0;
  // The five listings below never fail: a failed query gives an absent list.
  virtual platform::Result<OrderInfoList> GetPartnerOrders(const std::string& status,
                                                           const std::string& fromdate,
                                                           const std::string& todate, int64_t partnerid,
                                                           int64_t pageno, int64_t pagesize,
                                                           const std::string& keyword) = 0;
  virtual platform::Result<OrderInfoList> GetCustomerOrders(const std::string& status,
                                                            const std::string& fromdate,
                                                            const std::string& todate, int64_t customerid,
                                                            int64_t moduleid, int64_t pageno,
                                                            int64_t pagesize, const std::string& keyword) = 0;
  virtual platform::Result<OrderInfoList> GetAdminOrders(const std::string& status,
                                                         const std::string& fromdate,
                                                         const std::string& todate, int64_t applocationid,
                                                         int64_t pageno, int64_t pagesize,
                                                         const std::string& keyword) = 0;
  virtual platform::Result<OrderInfoList> GetUserOrders(const std::string& status,
                                                        const std::string& fromdate,
                                                        const std::string& todate, int64_t appuserid,
                                                        int64_t pageno, int64_t pagesize,
                                                        const std::string& keyword) = 0;
  virtual platform::Result<OrderInfoList> GetAllOrders(const std::string& status, const std::string& fromdate,
                                                       const std::string& todate, int64_t pageno,
                                                       int64_t pagesize, const std::string& keyword) = 0;

  // A page of the order history with the items of each order. Ids are text, as received.
  virtual platform::Result<std::vector<CustomerOrder>> GetCustomerOrdersv3(
      const std::string& customerid, const std::string& tenantid, const std::string& moduleid,
      const std::string& fromdate, const std::string& todate, const std::string& orderstatus,
      const std::string& keyword, int64_t pagesize, int64_t offset) = 0;
};

std::unique_ptr<OrderRepository> NewOrderRepository(platform::db::Db& db);

}  // namespace app
