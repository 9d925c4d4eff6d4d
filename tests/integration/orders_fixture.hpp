#pragma once
// Seed rows for the order tests: service areas, tenants, stores, customers, products, numbering
// rows and order rows, each with only the columns a test looks at.
#include <cstdint>
#include <string>

#include "support/harness.hpp"

namespace orders_fixture {

inline std::string q(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') {
      out += '\'';
    }
  }
  return out + "'";
}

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

class Seed {
 public:
  explicit Seed(testing_support::TestDatabase& db) : db_(db) {}

  // A service area with one configuration row per listed user (status as given).
  void area(int64_t id, const std::string& name) {
    db_.exec("INSERT INTO app_location (applocationid, locationname) VALUES (" + std::to_string(id) + ", " +
             q(name) + ")");
  }
  void area_user(int64_t area, int64_t user, const std::string& status) {
    db_.exec("INSERT INTO app_locationconfig (applocationid, userid, status) VALUES (" +
             std::to_string(area) + ", " + std::to_string(user) + ", " + q(status) + ")");
  }
  void tenant(int64_t id, const std::string& name) {
    db_.exec(
        "INSERT INTO tenants (tenantid, tenantname, tenanttoken, suburb, city, primarycontact, postcode, "
        "registrationno) VALUES (" +
        std::to_string(id) + ", " + q(name) +
        ", 'ttok', 'Indiranagar', 'Bengaluru', '9000000001', '560038', " + "'REG-" + std::to_string(id) +
        "')");
  }
  void store(int64_t id, int64_t tenant, const std::string& name) {
    db_.exec(
        "INSERT INTO tenantlocations (locationid, tenantid, locationname, suburb, city, contactno, postcode) "
        "VALUES (" +
        std::to_string(id) + ", " + std::to_string(tenant) + ", " + q(name) +
        ", 'HAL', 'Bengaluru', '9000000002', '560008')");
  }
  void customer(int64_t id, const std::string& token) {
    db_.exec("INSERT INTO customers (customerid, customertoken) VALUES (" + std::to_string(id) + ", " +
             q(token) + ")");
  }
  void product(int64_t id, int64_t tenant, const std::string& name, const std::string& image) {
    db_.exec("INSERT INTO products (productid, tenantid, productname, productimage) VALUES (" +
             std::to_string(id) + ", " + std::to_string(tenant) + ", " + q(name) + ", " + q(image) + ")");
  }
  // `subprefix` and `counter` are SQL literals ("NULL", "'B'", "41").
  void numbering(int64_t tenant, const std::string& subprefix, const std::string& counter) {
    db_.exec("INSERT INTO ordersequences (tenantid, subprefix, orderseqno) VALUES (" +
             std::to_string(tenant) + ", " + subprefix + ", " + counter + ")");
  }
  void order(const OrderRow& o) {
    db_.exec(
        "INSERT INTO orders (orderheaderid, tenantid, locationid, applocationid, partnerid, customerid, "
        "moduleid, configid, orderid, orderstatus, orderdate, deliverytime, pickupcustomer, "
        "deliverycustomer, "
        "orderamount, taxamount, pickuplocationid, pending, kms) VALUES (" +
        std::to_string(o.id) + ", " + std::to_string(o.tenant) + ", " + std::to_string(o.location) + ", " +
        std::to_string(o.area) + ", " + std::to_string(o.partner) + ", " + std::to_string(o.customer) + ", " +
        std::to_string(o.module) + ", " + std::to_string(o.config) + ", " + q(o.orderid) + ", " +
        q(o.status) + ", " + q(o.orderdate) + ", " + q(o.deliverytime) + ", " + q(o.pickupcustomer) + ", " +
        q(o.deliverycustomer) + ", " + std::to_string(o.amount) + ", 1.5, " + std::to_string(o.location) +
        ", '2024-05-01 09:05:00', '3.5')");
  }
  void item(int64_t order, int64_t product, const std::string& name) {
    db_.exec("INSERT INTO orderdetails (orderheaderid, productid, productname, orderqty) VALUES (" +
             std::to_string(order) + ", " + std::to_string(product) + ", " + q(name) + ", 1)");
  }

 private:
  testing_support::TestDatabase& db_;
};

}  // namespace orders_fixture
