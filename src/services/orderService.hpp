/*
 * Separates callers that create, change and list orders from the repository that does the work.
 * Each operation reports failure through its returned Status or Result, so callers must test it
 * before using a value. The listings differ mainly in whose orders they select, and most share the
 * same run of status, date, paging and keyword arguments.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/order.hpp"
#include "models/shared.hpp"
#include "repositories/orderRepository.hpp"

namespace app {

// Order creation, update, items, listings and history. These operations add no rules of their
// own: each passes its arguments to the repository operation of the same name.
class OrderService {
 public:
  // Needed because the factory returns the implementation as a pointer to this base, and it is
  // deleted through that pointer.
  virtual ~OrderService() = default;

  // Consumes its argument; a caller that is done with the order can move it in. The order to go on
  // with is the one in the result.
  virtual platform::Result<Orders> CreateOrder(Orders order) = 0;
  virtual platform::Status UpdateOrder(const Orders& order) = 0;
  // Three outcomes are possible: an error, success without a list, and success with a list that
  // may itself be empty. Test the Result first, then the optional.
  virtual platform::Result<std::optional<std::vector<OrderDetails>>> GetOrderDetails(
      int64_t orderheaderid) = 0;

  virtual platform::Result<OrderInfoList> GetTenantLocationOrders(const DeliveryQuery& q) = 0;
  virtual platform::Result<OrderInfoList> GetTenantOrders(const DeliveryQuery& q) = 0;
  // Argument order matters: status, fromdate and todate are all strings, and partnerid, pageno and
  // pagesize all share one integer type, so the compiler cannot catch a mix-up.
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
  // Selects by appuserid, while the admin listing above selects by applocationid; both are plain
  // int64_t in the same position.
  virtual platform::Result<OrderInfoList> GetUserOrders(const std::string& status,
                                                        const std::string& fromdate,
                                                        const std::string& todate, int64_t appuserid,
                                                        int64_t pageno, int64_t pagesize,
                                                        const std::string& keyword) = 0;
  // Has no owner argument, so the page number directly follows the dates.
  virtual platform::Result<OrderInfoList> GetAllOrders(const std::string& status, const std::string& fromdate,
                                                       const std::string& todate, int64_t pageno,
                                                       int64_t pagesize, const std::string& keyword) = 0;

  // The ids are strings here, not integers, and paging is given as pagesize then offset. A call
  // adapted from the other listings, which take pageno then pagesize, needs both values reordered
  // and the page number turned into an offset.
  virtual platform::Result<std::vector<CustomerOrder>> GetCustomerOrdersv3(
      const std::string& customerid, const std::string& tenantid, const std::string& moduleid,
      const std::string& fromdate, const std::string& todate, const std::string& orderstatus,
      const std::string& keyword, int64_t pagesize, int64_t offset) = 0;
};

// The service refers to the repository without owning it, so destroy the service first.
std::unique_ptr<OrderService> NewOrderService(OrderRepository& repo);

}  // namespace app
