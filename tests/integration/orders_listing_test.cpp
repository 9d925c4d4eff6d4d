// Order listings by role and the customer's order history, through the real server.
#include "integration/orders_fixture.hpp"
#include "support/harness.hpp"

using orders_fixture::OrderRow;
using orders_fixture::Seed;
using testing_support::ServerTest;
using testing_support::TestServer;
namespace bj = boost::json;

namespace {

using Ids = std::vector<int64_t>;

Ids range(int64_t from, int64_t down_to) {
  Ids out;
  for (int64_t i = from; i >= down_to; --i) {
    out.push_back(i);
  }
  return out;
}

}  // namespace

class OrdersListingTest : public ServerTest {
 protected:
  static void SetUpTestSuite() {
    Seed s(db());
    s.area(1, "Central");
    s.area_user(1, 50, "Active");
    s.area_user(1, 50, "Active");  // a second row must not repeat the orders
    s.area_user(1, 51, "InActive");
    s.area(2, "North");
    s.area_user(2, 52, "Active");
    s.area(3, "Unconfigured");
    s.tenant(5, "Fresh Mart");
    s.tenant(6, "Daily Needs");
    s.store(9, 5, "Fresh Mart HAL");
    s.store(10, 5, "Fresh Mart Indiranagar");
    s.store(11, 6, "Daily Needs North");
    s.customer(100, "ctok-100");  // customer 101 has no row
    s.product(801, 5, "Organic Milk", "milk.png");
    s.product(802, 5, "Bread", "");

    auto o = [&](int64_t id, int64_t location, int64_t customer, const std::string& status,
                 const std::string& deliverytime) {
      OrderRow r;
      r.id = id;
      r.tenant = location == 11 ? 6 : 5;
      r.location = location;
      r.area = 1;
      r.partner = 7;
      r.customer = customer;
      r.orderid = std::to_string(r.tenant) + "-" + std::to_string(id);
      r.status = status;
      r.deliverytime = deliverytime;
      return r;
    };
    OrderRow first = o(1, 9, 100, "pending", "2024-05-01 10:00:00");
    first.orderdate = "2024-04-30 20:00:00";
    first.pickupcustomer = "Asha Rao";
    first.amount = 12.5;
    first.module = 3;
    s.order(first);
    s.order(o(2, 10, 100, "delivered", "2024-05-02 10:00:00"));
    s.order(o(3, 9, 100, "", "2024-05-03 10:00:00"));
    s.order(o(4, 9, 101, "ready", "2024-05-01 12:00:00"));
    OrderRow fifth = o(5, 9, 100, "processing", "2024-05-04 10:00:00");
    fifth.config = 2;
    s.order(fifth);
    s.order(o(6, 9, 100, "cancelled", "2024-06-10 23:30:00"));
    OrderRow other_tenant = o(7, 11, 100, "pending", "2024-05-01 10:00:00");
    other_tenant.area = 2;
    other_tenant.partner = 8;
    s.order(other_tenant);
    OrderRow unconfigured_area = o(8, 9, 100, "pending", "2024-05-01 10:00:00");
    unconfigured_area.area = 3;
    unconfigured_area.partner = 9;
    s.order(unconfigured_area);
    OrderRow missing_store = o(9, 99, 100, "pending", "2024-05-01 10:00:00");
    missing_store.partner = 9;
    s.order(missing_store);
    // Partner 20 has 25 orders, for paging.
    for (int64_t id = 101; id <= 125; ++id) {
      OrderRow r = o(id, 11, 100, "delivered", "2024-07-01 10:00:00");
      r.area = 2;
      r.partner = 20;
      s.order(r);
    }
    // Tenant 30: two service areas that user 60 is configured for (area 4 twice), an order whose
    // customer has no row (21), one in an unconfigured area (23); 20 and 22 are alike in every
    // column but their ids.
    s.area(4, "East");
    s.area_user(4, 60, "Active");
    s.area_user(4, 60, "Active");
    s.area_user(4, 61, "Active");
    s.area(5, "West");
    s.area_user(5, 60, "Active");
    s.area_user(5, 61, "InActive");
    s.area(6, "Unconfigured East");
    s.tenant(30, "Corner Shop");
    s.store(31, 30, "Corner Shop Main");
    s.customer(130, "ctok-130");
    for (int64_t id = 20; id <= 27; ++id) {
      OrderRow r =
          o(id, 31, id == 21 ? 131 : 130, id % 2 == 0 ? "processing" : "pending", "2024-08-01 10:00:00");
      r.tenant = 30;
      r.orderid = "30-1";
      r.area = id == 23 ? 6 : (id < 24 ? 4 : 5);
      r.partner = 40;
      s.order(r);
    }
    s.item(1, 801, "Organic Milk");
    s.item(1, 802, "Bread");
    s.item(2, 802, "Bread");
    // A deployed item table may have total columns that other systems write; the history reports
    // them when present.
    db().exec(
        "ALTER TABLE orderdetails ADD COLUMN IF NOT EXISTS orderamount double precision, "
        "ADD COLUMN IF NOT EXISTS totaltaxamount double precision");
    db().exec("UPDATE orderdetails SET orderamount = 20.5, totaltaxamount = 1.25 WHERE orderheaderid = 1");
  }

  static bj::value get(const std::string& target, int status = 200) {
    auto r = server().get(target);
    EXPECT_EQ(r.status, status) << target << "\n" << r.body;
    return r.json();
  }
  // Order ids of a listing's page, in the order given.
  static Ids ids(const std::string& query) {
    bj::value v = get("/live/api/v1/web/orders/getorders?" + query);
    Ids out;
    if (v.is_object() && v.at("details").is_array()) {
      for (const auto& row : v.at("details").as_array()) {
        out.push_back(row.at("orderheaderid").as_int64());
      }
    }
    return out;
  }
  static Ids history(const std::string& query) {
    bj::value v = get("/live/api/v1/mob/orders/getcustomerorders?" + query);
    Ids out;
    for (const auto& row : v.at("data").as_array()) {
      out.push_back(row.at("orderheaderid").as_int64());
    }
    return out;
  }
};

TEST_F(OrdersListingTest, TheQueryChoosesTheListing) {
  const std::string year = "&fromdate=2024-01-01&todate=2024-12-31";
  struct Case {
    std::string query;
    Ids expected;
  };
  const Case cases[] = {
      // Store listing wins over every other parameter; an empty status filters nothing. Order 4
      // (no customer row), 8 (service area without configuration) and 9 (no store) never show.
      {"tenantid=5&locationid=9&partnerid=7" + year, {6, 5, 3, 1}},
      {"tenantid=5&locationid=9&status=ongoing" + year, {5, 1}},
      {"tenantid=5&locationid=9&applocationid=2" + year, {}},
      // Tenant listing: an empty status matches only the empty status.
      {"tenantid=5" + year, {3}},
      {"tenantid=5&status=ongoing" + year, {5, 1}},
      {"tenantid=5&status=delivered" + year, {2}},
      {"tenantid=5&status=processing&configid=2" + year, {5}},
      {"tenantid=5&status=processing&configid=3" + year, {}},
      {"tenantid=5&status=cancelled&fromdate=2024-05-01&todate=2024-06-09", {}},
      {"tenantid=5&status=cancelled&fromdate=2024-06-10&todate=2024-06-10", {6}},
      {"tenantid=5&status=ongoing&pagesize=1&pageno=2" + year, {1}},
      {"tenantid=5&status=ongoing&pagesize=1&pageno=3" + year, {}},  // past the end: empty
      {"tenantid=abc&partnerid=7&status=ongoing", {}},               // not a number: next rule
      // The other listings: no customer join, "ongoing" is a plain word.
      {"partnerid=7", {6, 5, 4, 3, 2, 1}},
      {"partnerid=7&status=pending", {1}},
      {"partnerid=7&fromdate=2024-05-02&todate=2024-05-04", {5, 3, 2}},
      {"partnerid=7&fromdate=2024-05-02", {6, 5, 4, 3, 2, 1}},
      {"customerid=100&moduleid=3", {1}},
      {"customerid=100&partnerid=0&fromdate=2024-04-30&todate=2024-04-30", {1}},  // on the order date
      {"customerid=101", {4}},
      {"applocationid=1", {6, 5, 4, 3, 2, 1}},
      {"appuserid=50", {6, 5, 4, 3, 2, 1}},
      {"appuserid=51", {}},
      {"appuserid=52&pagesize=3", {125, 124, 123}},
      {"", range(125, 116)},
      {"status=cancelled", {6}},
      // Keyword: six columns, case-sensitive, wildcards active.
      {"partnerid=7&keyword=Asha", {1}},
      {"partnerid=7&keyword=ASHA", {}},
      {"partnerid=7&keyword=Fresh", {6, 5, 4, 3, 2, 1}},
      {"partnerid=7&keyword=%25", {6, 5, 4, 3, 2, 1}},
      {"tenantid=5&status=ongoing&keyword=5-5" + year, {5}},
      // Counted paging: a page past the end starts over.
      {"partnerid=20&pagesize=10&pageno=3", range(105, 101)},
      {"partnerid=20&pagesize=10&pageno=4", range(125, 116)},
      {"partnerid=20&pageno=0&pagesize=-1", range(125, 116)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(c.query), c.expected) << c.query;
  }
  for (const char* path : {"tenant", "partner", "customer", "user", "admin"}) {
    auto v = get(std::string("/live/api/v1/web/orders/") + path + "/getorders?partnerid=7&status=pending");
    EXPECT_EQ(v.at("details").as_array().size(), 1u) << path;
  }
  EXPECT_EQ(get("/live/api/v1/mob/orders/tenant/getorders?tenantid=5&status=delivered" + year)
                .at("details")
                .as_array()
                .size(),
            1u);
}

// Pages are cut from the orders that show, newest first: an order hidden by a missing row or an
// unconfigured area takes no place on a page, and several configuration rows repeat no order.
TEST_F(OrdersListingTest, PagesHoldOnlyTheOrdersThatShow) {
  const std::string tenant = "tenantid=30&fromdate=2024-08-01&todate=2024-08-01";
  struct Case {
    std::string query;
    Ids expected;
  };
  const Case cases[] = {
      {tenant + "&status=ongoing", {27, 26, 25, 24, 22, 20}},
      {tenant + "&status=ongoing&pagesize=4&pageno=2", {22, 20}},  // the last page, short
      {tenant + "&status=ongoing&pagesize=2&pageno=3", {22, 20}},
      {tenant + "&status=ongoing&pagesize=2&pageno=4", {}},
      {tenant + "&status=processing", {26, 24, 22, 20}},
      {tenant + "&locationid=31&status=pending&pagesize=2", {27, 25}},
      {tenant + "&locationid=31&status=pending&pagesize=2&pageno=2", {}},
      // No customer join: order 21 shows, order 23 (no configuration) never does.
      {"partnerid=40", {27, 26, 25, 24, 22, 21, 20}},
      {"partnerid=40&pagesize=3&pageno=3", {20}},
      {"partnerid=40&pagesize=3&pageno=4", {27, 26, 25}},  // counted: past the end starts over
      {"partnerid=40&status=ongoing", {}},                 // a plain word outside the tenant listings
      {"appuserid=60&pagesize=20", {27, 26, 25, 24, 22, 21, 20}},
      {"appuserid=61&pagesize=20", {22, 21, 20}},  // its row in area 5 is inactive
      {"applocationid=4&pagesize=2&pageno=2", {20}},
      {"customerid=131", {21}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(c.query), c.expected) << c.query;
  }
  EXPECT_EQ(history("customerid=130&pagesize=4&pageno=2"), (Ids{23, 22, 20}));
  EXPECT_EQ(history("tenantid=30&pagesize=20"), (Ids{27, 26, 25, 24, 23, 22, 21, 20}));  // no area rule
}

TEST_F(OrdersListingTest, RowsCarryTheOrderItsTenantStoreAndArea) {
  auto r = server().get(
      "/live/api/v1/web/orders/tenant/"
      "getorders?tenantid=5&status=pending&fromdate=2024-05-01&todate=2024-05-01");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(
      r.body.rfind(R"({"code":200,"details":[{"orderheaderid":1,"applocationid":1,"applocation":"Central",)"
                   R"("tenantid":5,"partnerid":7,"locationid":9,)",
                   0),
      0u)
      << r.body;
  auto row = r.json().at("details").as_array()[0].as_object();
  EXPECT_EQ(row.at("Pending"), "2024-05-01 09:05:00");
  EXPECT_FALSE(row.contains("pending"));
  EXPECT_EQ(row.at("orderdate"), "2024-04-30T20:00:00Z");
  EXPECT_EQ(row.at("deliverydate"), "2024-05-01T10:00:00Z");
  EXPECT_EQ(row.at("deliverytime"), "");
  EXPECT_EQ(row.at("kms"), "3.5");
  EXPECT_EQ(row.at("orderamount"), 0);  // the tenant listings do not carry the amount
  EXPECT_EQ(row.at("pickuplocationid"), 9);
  EXPECT_EQ(row.at("customertoken"), "ctok-100");
  EXPECT_EQ(row.at("tenantname"), "Fresh Mart");
  EXPECT_EQ(row.at("tenantcontactno"), "9000000001");
  EXPECT_EQ(row.at("locationname"), "Fresh Mart HAL");
  EXPECT_EQ(row.at("pickupcustomer"), "Asha Rao");
  EXPECT_EQ(row.at("rider"), "");

  auto partner = get("/live/api/v1/web/orders/partner/getorders?partnerid=7&status=pending");
  auto prow = partner.at("details").as_array()[0].as_object();
  EXPECT_EQ(prow.at("orderamount"), 12.5);
  EXPECT_EQ(prow.at("pickuplocationid"), 0);
  EXPECT_EQ(prow.at("customertoken"), "");
  EXPECT_EQ(prow.at("Pending"), "2024-05-01 09:05:00");
}

TEST_F(OrdersListingTest, EmptyAndFailedPagesHaveTheirOwnForms) {
  EXPECT_EQ(server().get("/live/api/v1/web/orders/getorders?partnerid=999").body,
            R"({"code":200,"details":[],"message":"Success","status":true})");
  EXPECT_EQ(server().get("/live/api/v1/web/orders/getorders?partnerid=7&fromdate=x&todate=y").body,
            R"({"code":200,"details":null,"message":"Success","status":true})");
  // The tenant listings always bind both dates and report the failure.
  auto r = server().get("/live/api/v1/web/orders/tenant/getorders?tenantid=5&status=pending");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body,
            R"x({"code":500,"message":"ERROR: invalid input syntax for type date: \"\" (SQLSTATE 22007)",)x"
            R"x("status":false})x");
}

// A database made before the tenant listings' index gets it from the next server's start-up
// (built concurrently, valid), and a server that finds it builds nothing.
TEST_F(OrdersListingTest, StartUpBuildsTheTenantListingIndexOnce) {
  const std::string valid =
      "SELECT indisvalid FROM pg_index WHERE indexrelid = to_regclass('orders_tenant_listing_idx')";
  ASSERT_EQ(db().scalar(valid), "t");
  db().exec("DROP INDEX orders_tenant_listing_idx");
  {
    TestServer s(db().name());
    EXPECT_EQ(db().scalar(valid), "t");
    EXPECT_NE(s.stdout_text().find("Building the index orders_tenant_listing_idx"), std::string::npos);
    EXPECT_EQ(s.get("/live/api/v1/web/orders/tenant/getorders?tenantid=30&status=ongoing&fromdate=2024-08-01"
                    "&todate=2024-08-01&pagesize=4&pageno=2")
                  .json()
                  .at("details")
                  .as_array()
                  .size(),
              2u);
  }
  TestServer again(db().name());
  EXPECT_EQ(again.stdout_text().find("Building the index"), std::string::npos);
}

TEST_F(OrdersListingTest, HistoryCarriesEachOrderWithItsItems) {
  auto v = get("/live/api/v1/mob/orders/getcustomerorders?customerid=100&tenantid=5&pagesize=20");
  EXPECT_EQ(v.at("code"), 200);
  EXPECT_EQ(v.at("message"), "Customer orders fetched successfully");
  auto data = v.at("data").as_array();
  Ids got;
  for (const auto& o : data) {
    got.push_back(o.at("orderheaderid").as_int64());
  }
  EXPECT_EQ(got, (Ids{8, 6, 5, 3, 2, 1}));  // the missing store hides order 9; no area configuration needed

  const auto& first = data.back().as_object();
  EXPECT_EQ(first.at("orderid"), "5-1");
  EXPECT_EQ(first.at("registrationno"), "REG-5");
  EXPECT_EQ(first.at("applocation"), "Central");
  EXPECT_EQ(first.at("locationpostcode"), "560008");
  EXPECT_EQ(first.at("taxamount"), 1.5);
  EXPECT_EQ(first.at("orderamount"), 20.5);  // from the first item row
  EXPECT_EQ(first.at("totaltaxamount"), 1.25);
  EXPECT_FALSE(first.contains("Riderkms_v2"));
  auto items = first.at("orderdetails").as_array();
  ASSERT_EQ(items.size(), 2u);
  for (const auto& it : items) {
    EXPECT_EQ(it.at("productimage"), it.at("productid") == 801 ? "milk.png" : "");
  }
  const auto& no_items = data[3].as_object();  // order 3
  EXPECT_TRUE(no_items.at("orderdetails").is_null());
  EXPECT_EQ(no_items.at("orderamount"), 0);
  EXPECT_EQ(no_items.at("totaltaxamount"), 0);
}

TEST_F(OrdersListingTest, HistoryFiltersAndPages) {
  struct Case {
    std::string query;
    Ids expected;
  };
  const Case cases[] = {
      {"", range(125, 116)},
      {"customerid=100&tenantid=0&pagesize=3", {125, 124, 123}},
      {"customerid=101", {4}},
      {"tenantid=6&pagesize=2", {125, 124}},
      {"moduleid=3", {1}},
      {"moduleid=0&tenantid=5", {8, 6, 5, 4, 3, 2}},
      {"keyword=Milk", {1}},
      {"keyword=milk", {}},
      {"keyword=Bread", {2, 1}},
      {"orderstatus=ready", {4}},
      {"fromdate=2024-04-30&todate=2024-04-30", {1}},
      {"fromdate=2024-04-30&tenantid=5", {8, 6, 5, 4, 3, 2, 1}},
      {"tenantid=5&pageno=2&pagesize=3", {4, 3, 2}},
      {"tenantid=5&pageno=0&pagesize=3", {8, 6, 5}},
      {"tenantid=5&pageno=abc&pagesize=-5", {8, 6, 5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(history(c.query), c.expected) << c.query;
  }
  // The keyword picks orders; each still lists all of its items.
  auto v = get("/live/api/v1/mob/orders/getcustomerorders?keyword=Milk");
  EXPECT_EQ(v.at("data").as_array()[0].at("orderdetails").as_array().size(), 2u);
  EXPECT_EQ(server().get("/live/api/v1/mob/orders/getcustomerorders?customerid=555").body,
            R"({"code":200,"data":[],"message":"Customer orders fetched successfully","status":true})");

  auto bad = server().get("/live/api/v1/mob/orders/getcustomerorders?customerid=abc");
  EXPECT_EQ(bad.status, 500);
  EXPECT_EQ(
      bad.body,
      R"x({"code":500,"error":"ERROR: invalid input syntax for type bigint: \"abc\" (SQLSTATE 22P02)",)x"
      R"x("message":"Failed to fetch customer orders","status":false})x");
  EXPECT_NE(server().stderr_text().find("GetCustomerOrders error: ERROR: invalid input syntax"),
            std::string::npos);
}
