/*
 * Carries order requests from the interface to the repository and brings the results back
 * untouched, errors included. Nothing is validated, defaulted or cached on the way, so page
 * numbers, dates and status texts reach the repository exactly as the caller gave them. The
 * implementing class is local to this source, which leaves the factory at the end as the way to
 * create one. The repository reference, bound at construction, is the object's whole state.
 */
#include "services/orderService.hpp"

#include <utility>

namespace app {
namespace {

using platform::Result;
using platform::Status;

class orderService final : public OrderService {
 public:
  explicit orderService(OrderRepository& repo) : repo(repo) {}

  // The order arrives by value and is moved on, which spares a second copy of its items.
  Result<Orders> CreateOrder(Orders order) override { return repo.CreateOrder(std::move(order)); }
  Status UpdateOrder(const Orders& order) override { return repo.UpdateOrder(order); }
  Result<std::optional<std::vector<OrderDetails>>> GetOrderDetails(int64_t orderheaderid) override {
    return repo.GetOrderDetails(orderheaderid);
  }

  // The two tenant listings pass the whole query object; the listings below spell out each filter
  // as its own argument.
  Result<OrderInfoList> GetTenantLocationOrders(const DeliveryQuery& q) override {
    return repo.GetTenantLocationOrders(q);
  }
  Result<OrderInfoList> GetTenantOrders(const DeliveryQuery& q) override { return repo.GetTenantOrders(q); }
  Result<OrderInfoList> GetPartnerOrders(const std::string& status, const std::string& fromdate,
                                         const std::string& todate, int64_t partnerid, int64_t pageno,
                                         int64_t pagesize, const std::string& keyword) override {
    // The first three arguments are all strings and the last numbers all int64_t, so a swapped
    // pair still compiles. Keep the order in step with the repository's.
    return repo.GetPartnerOrders(status, fromdate, todate, partnerid, pageno, pagesize, keyword);
  }
  Result<OrderInfoList> GetCustomerOrders(const std::string& status, const std::string& fromdate,
                                          const std::string& todate, int64_t customerid, int64_t moduleid,
                                          int64_t pageno, int64_t pagesize,
                                          const std::string& keyword) override {
    // The only one of these paged listings that also passes a moduleid, placed between the
    // customer and the page number.
    return repo.GetCustomerOrders(status, fromdate, todate, customerid, moduleid, pageno, pagesize, keyword);
  }
  Result<OrderInfoList> GetAdminOrders(const std::string& status, const std::string& fromdate,
                                       const std::string& todate, int64_t applocationid, int64_t pageno,
                                       int64_t pagesize, const std::string& keyword) override {
    return repo.GetAdminOrders(status, fromdate, todate, applocationid, pageno, pagesize, keyword);
  }
  Result<OrderInfoList> GetUserOrders(const std::string& status, const std::string& fromdate,
                                      const std::string& todate, int64_t appuserid, int64_t pageno,
                                      int64_t pagesize, const std::string& keyword) override {
    return repo.GetUserOrders(status, fromdate, todate, appuserid, pageno, pagesize, keyword);
  }
  Result<OrderInfoList> GetAllOrders(const std::string& status, const std::string& fromdate,
                                     const std::string& todate, int64_t pageno, int64_t pagesize,
                                     const std::string& keyword) override {
    return repo.GetAllOrders(status, fromdate, todate, pageno, pagesize, keyword);
  }

  Result<std::vector<CustomerOrder>> GetCustomerOrdersv3(
      const std::string& customerid, const std::string& tenantid, const std::string& moduleid,
      const std::string& fromdate, const std::string& todate, const std::string& orderstatus,
      const std::string& keyword, int64_t pagesize, int64_t offset) override {
    // Here the status follows the dates, and the page size comes before an offset, where the other
    // listings send a page number and then the size.
    return repo.GetCustomerOrdersv3(customerid, tenantid, moduleid, fromdate, todate, orderstatus, keyword,
                                    pagesize, offset);
  }

 private:
  // Borrowed, never freed here; it must stay valid until the service is destroyed.
  OrderRepository& repo;
};

}  // namespace

// Returned as the interface type, since the concrete class cannot be named outside this source.
std::unique_ptr<OrderService> NewOrderService(OrderRepository& repo) {
  return std::make_unique<orderService>(repo);
}

}  // namespace app
