#pragma once
// Seed rows for the order tests: service areas, tenants, stores, customers, products, numbering
// rows and order rows, each with only the columns a test looks at.
#include <cstdint>
#include <optional>
#include <string>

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

class Seed {
 public:
  explicit Seed(testing_support::TestDatabase& db) : db_(db) {}

  // A service area with one configuration row per listed user (status as given).
  void area(int64_t id, const std::string& name) {
    db_.insert("app_location", {{"applocationid", id}, {"locationname", name}});
  }
  void area_user(int64_t area, int64_t user, const std::string& status) {
    db_.insert("app_locationconfig", {{"applocationid", area}, {"userid", user}, {"status", status}});
  }
  void tenant(int64_t id, const std::string& name) {
    db_.insert("tenants", {{"tenantid", id},
                           {"tenantname", name},
                           {"tenanttoken", "ttok"},
                           {"suburb", "Indiranagar"},
                           {"city", "Bengaluru"},
                           {"primarycontact", "9000000001"},
                           {"postcode", "560038"},
                           {"registrationno", "REG-" + std::to_string(id)}});
  }
  void store(int64_t id, int64_t tenant, const std::string& name) {
    db_.insert("tenantlocations", {{"locationid", id},
                                   {"tenantid", tenant},
                                   {"locationname", name},
                                   {"suburb", "HAL"},
                                   {"city", "Bengaluru"},
                                   {"contactno", "9000000002"},
                                   {"postcode", "560008"}});
  }
  void customer(int64_t id, const std::string& token) {
    db_.insert("customers", {{"customerid", id}, {"customertoken", token}});
  }
  void product(int64_t id, int64_t tenant, const std::string& name, const std::string& image) {
    db_.insert("products",
               {{"productid", id}, {"tenantid", tenant}, {"productname", name}, {"productimage", image}});
  }
  // A sub-prefix or counter left out (std::nullopt) is stored as NULL.
  void numbering(int64_t tenant, std::optional<std::string> subprefix, std::optional<int64_t> counter) {
    db_.insert("ordersequences", {{"tenantid", tenant}, {"subprefix", subprefix}, {"orderseqno", counter}});
  }
  void order(const OrderRow& o) {
    db_.insert("orders", {{"orderheaderid", o.id},
                          {"tenantid", o.tenant},
                          {"locationid", o.location},
                          {"applocationid", o.area},
                          {"partnerid", o.partner},
                          {"customerid", o.customer},
                          {"moduleid", o.module},
                          {"configid", o.config},
                          {"orderid", o.orderid},
                          {"orderstatus", o.status},
                          {"orderdate", o.orderdate},
                          {"deliverytime", o.deliverytime},
                          {"pickupcustomer", o.pickupcustomer},
                          {"deliverycustomer", o.deliverycustomer},
                          {"orderamount", o.amount},
                          {"taxamount", 1.5},
                          {"pickuplocationid", o.location},
                          {"pending", "2024-05-01 09:05:00"},
                          {"kms", "3.5"}});
  }
  void item(int64_t order, int64_t product, const std::string& name) {
    db_.insert("orderdetails",
               {{"orderheaderid", order}, {"productid", product}, {"productname", name}, {"orderqty", 1}});
  }

 private:
  testing_support::TestDatabase& db_;
};

}  // namespace orders_fixture
