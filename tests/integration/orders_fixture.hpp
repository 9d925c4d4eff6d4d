#pragma once
// Seed rows for the order tests: service areas, tenants, stores, customers, products, numbering
// rows and order rows, each with only the columns a test looks at.
#include <cstdint>
#include <optional>
#include <string>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

namespace orders_fixture {

// An order row as the listings and the history read it.
struct OrderRow {
  int64_t id = 0;
  int64_t tenant = 0;
  int64_t location = 0;
  int64_t area = 0;
  int64_t partner = 0;
  int64_t customer = 0;
  int64_t module = 0;
  int64_t config = 0;
  std::string orderid;
  std::string status;
  std::string orderdate = "2024-05-01 09:00:00";
  std::string deliverytime = "2024-05-01 10:00:00";
  std::string pickupcustomer;
  std::string deliverycustomer;
  double amount = 0;
};

// The order suites' presets over the domain builders (support/fixtures.hpp).
class Seed {
 public:
  explicit Seed(testing_support::TestDatabase& db) : rows_(db) {}

  // A service area with one configuration row per listed user (status as given).
  void area(int64_t id, const std::string& name) { rows_.area({.applocationid = id, .locationname = name}); }
  void area_user(int64_t area, int64_t user, const std::string& status) {
    rows_.area_user({.applocationid = area, .userid = user, .status = status});
  }
  void tenant(int64_t id, const std::string& name) {
    rows_.tenant({.tenantid = id,
                  .tenantname = name,
                  .tenanttoken = "ttok",
                  .suburb = "Indiranagar",
                  .city = "Bengaluru",
                  .postcode = "560038",
                  .primarycontact = "9000000001",
                  .registrationno = "REG-" + std::to_string(id)});
  }
  void store(int64_t id, int64_t tenant, const std::string& name) {
    rows_.store({.locationid = id,
                 .tenantid = tenant,
                 .locationname = name,
                 .suburb = "HAL",
                 .city = "Bengaluru",
                 .postcode = "560008",
                 .contactno = "9000000002"});
  }
  void customer(int64_t id, const std::string& token) {
    rows_.customer({.customerid = id, .customertoken = token});
  }
  void product(int64_t id, int64_t tenant, const std::string& name, const std::string& image) {
    rows_.product({.productid = id, .tenantid = tenant, .productname = name, .productimage = image});
  }
  // A sub-prefix or counter left out (std::nullopt) is stored as NULL.
  void numbering(int64_t tenant, std::optional<std::string> subprefix, std::optional<int64_t> counter) {
    rows_.numbering({.tenantid = tenant,
                     .subprefix = testing_support::sql_value(subprefix),
                     .orderseqno = testing_support::sql_value(counter)});
  }
  void order(const OrderRow& o) {
    rows_.order({.orderheaderid = o.id,
                 .orderid = o.orderid,
                 .tenantid = o.tenant,
                 .locationid = o.location,
                 .applocationid = o.area,
                 .partnerid = o.partner,
                 .customerid = o.customer,
                 .moduleid = o.module,
                 .configid = o.config,
                 .orderstatus = o.status,
                 .orderdate = o.orderdate,
                 .deliverytime = o.deliverytime,
                 .pickupcustomer = o.pickupcustomer,
                 .deliverycustomer = o.deliverycustomer,
                 .orderamount = o.amount,
                 .taxamount = 1.5,
                 .pickuplocationid = o.location,
                 .pending = "2024-05-01 09:05:00",
                 .kms = "3.5"});
  }
  void item(int64_t order, int64_t product, const std::string& name) {
    rows_.order_item({.orderheaderid = order, .productid = product, .productname = name, .orderqty = 1});
  }

 private:
  fixtures::Seed rows_;
};

}  // namespace orders_fixture
