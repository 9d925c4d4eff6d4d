// Order and delivery reports through the real server, over a small fixture whose counts, sums
// and roundings are worked out by hand below.
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

using testing_support::ServerTest;

namespace {

// One request and the whole answer it must give, byte for byte.
struct Case {
  std::string target;
  // The HTTP status, checked apart from the "code" inside the body. The two can differ: a bad date
  // in the report and rider summaries answers 200 with code 500 in the body.
  int status;
  std::string body;
};

// Wraps details in the success envelope. The text is pasted in unquoted, so it must already be
// JSON: "null" becomes a JSON null, "[]" an empty array.
std::string ok(const std::string& details) {
  return R"({"code":200,"details":)" + details + R"(,"message":"Success","status":true})";
}
// The failure envelope has no "details" key. The message goes between the quotes as it stands, so
// characters that JSON escapes must arrive already escaped.
std::string failed(int code, const std::string& message) {
  return R"({"code":)" + std::to_string(code) + R"(,"message":")" + message + R"(","status":false})";
}

// Twelve months without a count.
const std::string kNoMonths = R"({"jan":0,"feb":0,"mar":0,"apr":0,"may":0,"jun":0,"jul":0,"aug":0,"sep":0,)"
                              R"("oct":0,"nov":0,"dece":0})";

// One store's counts by status, as both store summaries write them.
std::string store(int total, int created, int pending, int processing, int delivered, int cancelled, int id,
                  const std::string& name) {
  auto n = [](int v) { return std::to_string(v); };
  // The key order matters because bodies are compared as text. The total is passed separately
  // rather than summed, since orders in states such as "ready" or "completed" count in it but have
  // no column of their own.
  return R"({"total":)" + n(total) + R"(,"created":)" + n(created) + R"(,"pending":)" + n(pending) +
         R"(,"processing":)" + n(processing) + R"(,"delivered":)" + n(delivered) + R"(,"cancelled":)" +
         n(cancelled) + R"(,"locationid":)" + n(id) + R"(,"locationname":")" + name + R"("})";
}

// In this raw string the backslashes are real characters: they are the JSON escapes of the quotes
// around the date, as they appear in the response body.
const std::string kInvalidDate = R"(ERROR: invalid input syntax for type date: \"someday\" (SQLSTATE 22007))";

}  // namespace

// Tenants: 1 Alpha Foods (stores 11, 12 and the inactive 13), 2 Beta Mart (store 21), 3 Gamma
// Stores (only the inactive store 31), 4 Delta (no store).
//
// Orders of tenant 1 (configuration 1 unless noted), amount / value / delivery charge:
//   101 store 11 created    2024-01-31 23:30  10
//   102 store 11 pending    2024-02-01 08:00  20            customer 71
//   103 store 11 delivered  2024-02-01 12:00  30 / 5 / 2.5   items 501, 502
//   104 store 12 delivered  2024-02-29 18:00  40.25 / - / 1  items 502, 503, partner 8, customer 71
//   105 store 12 completed  2024-03-01 09:00  50 / - / 4     item 501
//   106 store 12 cancelled  2024-03-01 10:00  8
//   107 store 11 ready      2024-12-31 22:00  1
//   108 store 11 delivered  2024-02-01 10:00  1000, configuration 2, item 599
//   109 store 99 delivered  2024-03-02 10:00  7 (no store row)
//   110 store 11 processing 2024-02-02 10:00  0
// Orders of tenant 2 at store 21: 201 delivered and 202 pending on 10 March of this year, 203
// cancelled on 5 January of this year (configuration 2), 204 delivered on 31 December last year.
//
// Deliveries (order, tenant, store, rider, area, partner, configuration, status, date, kms,
// actual kms, amount, payment type):
//   1 103 t1 s11 r61 a5 p7 c1 delivered 2024-02-01 12:30  2.345 2.5 25 43
//   2 104 t1 s12 r61 a5 p7 c1 pending   2024-02-29 23:59  1.111 1   10 64
//   3 106 t1 s12 r62 a5 p8 c1 cancelled 2024-03-01 00:00  3     0   5  64
//   4 102 t1 s11 r62 a5 p8 c2 accepted  2024-02-15 10:00  4     4.4 8  43
//   5 201 t2 s21 r61 a6 p7 c1 delivered this year 10 Mar  5     5.5 50 43
//   6 9999 (no order) t2 s21 r62 a6 p8 c1 picked this year 5 Jan 1 1 2 64
//   7 204 t2 s21 r61 a6 p7 c1 created   last year 31 Dec  0     0   0  43
//   8 202 t2 s21 r62 a6 p8 c1 assigned  this year 10 Mar  0.005 0   3  64
// Riders (configuration 6): 61 Ravi Kumar (Active, area 5, partner 7), 62 Sita Devi (InActive,
// area 5, partner 8), 63 Idle Rider (Active, area 6, partner 7, no deliveries).
class AnalyticsTest : public ServerTest {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so the tests share these rows.
  // They only send GET requests; a test that wrote to the tables would shift the hand-computed
  // counts of the others.
  static void SetUpTestSuite() {
    fixtures::Seed seed{db()};
    for (auto [id, name] : {std::pair{1, "Alpha Foods"}, std::pair{2, "Beta Mart"},
                            std::pair{3, "Gamma Stores"}, std::pair{4, "Delta"}}) {
      seed.tenant({.tenantid = id, .tenantname = name});
    }
    // Inactive stores 13 and 31 tell apart the reports that list every store from those that keep
    // active ones only. Store 99, used by order 109, is deliberately absent here.
    for (auto [id, tenant, name, status] :
         {std::tuple{11, 1, "Alpha One", "Active"}, std::tuple{12, 1, "Alpha Two", "Active"},
          std::tuple{13, 1, "Alpha Closed", "InActive"}, std::tuple{21, 2, "Beta Main", "Active"},
          std::tuple{31, 3, "Gamma Old", "InActive"}}) {
      seed.store({.locationid = id, .tenantid = tenant, .locationname = name, .status = status});
    }
    // Tenant 1's orders; `value` and `charge` are NULL when negative.
    struct Sale {
      int64_t id, store, partner, customer, config;
      const char *status, *date;
      double amount, value, charge;
    };
    // Only negative numbers turn into NULL; 0 is stored as 0. That keeps a missing value or charge
    // distinct from a zero one, and the sales summary must treat the NULLs as nothing to add.
    auto or_null = [](double v) { return v < 0 ? fixtures::value(nullptr) : fixtures::value(v); };
    // Several rows sit on an edge: 101 falls half an hour before February, 104 on the leap day,
    // 108 has an amount of 1000 under configuration 2 so that counting it by mistake would be
    // obvious, and 109 points to a store without a row.
    for (const Sale& o : {Sale{101, 11, 7, 70, 1, "created", "2024-01-31 23:30", 10, -1, -1},
                          Sale{102, 11, 7, 71, 1, "pending", "2024-02-01 08:00", 20, -1, -1},
                          Sale{103, 11, 7, 70, 1, "delivered", "2024-02-01 12:00", 30, 5, 2.5},
                          Sale{104, 12, 8, 71, 1, "delivered", "2024-02-29 18:00", 40.25, -1, 1},
                          Sale{105, 12, 7, 70, 1, "completed", "2024-03-01 09:00", 50, -1, 4},
                          Sale{106, 12, 7, 70, 1, "cancelled", "2024-03-01 10:00", 8, -1, -1},
                          Sale{107, 11, 7, 70, 1, "ready", "2024-12-31 22:00", 1, -1, -1},
                          Sale{108, 11, 7, 70, 2, "delivered", "2024-02-01 10:00", 1000, -1, -1},
                          Sale{109, 99, 7, 70, 1, "delivered", "2024-03-02 10:00", 7, -1, -1},
                          Sale{110, 11, 7, 70, 1, "processing", "2024-02-02 10:00", 0, -1, -1}}) {
      // The order id is the header id less 100 behind the tenant number, so header 103 becomes
      // "1-3". The deliveries of tenant 1 below repeat these texts.
      seed.order({.orderheaderid = o.id,
                  .orderid = "1-" + std::to_string(o.id - 100),
                  .tenantid = 1,
                  .locationid = o.store,
                  .partnerid = o.partner,
                  .customerid = o.customer,
                  .configid = o.config,
                  .orderstatus = o.status,
                  .orderdate = o.date,
                  .orderamount = o.amount,
                  .ordervalue = or_null(o.value),
                  .deliveryamt = or_null(o.charge)});
    }
    // Dates of this year and the last, in the database's zone.
    const int year = std::stoi(db().scalar("SELECT EXTRACT(YEAR FROM CURRENT_DATE)::int"));
    // The first argument is an offset from the current year, not a year. With a current year of
    // 2030, date(-1, 12, 31, "10:00") gives "2029-12-31 10:00". The result has 16 characters, well
    // within the buffer.
    auto date = [year](int years, int month, int day, const char* time = "00:00") {
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", year + years, month, day, time);
      return std::string(text);
    };
    // These dates move with the calendar because the insight reports count the current year only.
    // Order 204, on the last day of the previous year, must stay out of them while still counting
    // in the undated summaries.
    for (auto [id, config, status, day] :
         {std::tuple{201, 1, "delivered", date(0, 3, 10)}, std::tuple{202, 1, "pending", date(0, 3, 10)},
          std::tuple{203, 2, "cancelled", date(0, 1, 5)},
          std::tuple{204, 1, "delivered", date(-1, 12, 31, "10:00")}}) {
      // Partner 9 and customer 72 occur in no order of tenant 1, so the order summary's
      // partnerid=8 and customerid=71 cases match tenant 1 alone.
      seed.order({.orderheaderid = id,
                  .orderid = "2-" + std::to_string(id),
                  .tenantid = 2,
                  .locationid = 21,
                  .partnerid = 9,
                  .customerid = 72,
                  .configid = config,
                  .orderstatus = status,
                  .orderdate = day,
                  .orderamount = 100});
    }
    // Product 502 is in two February orders, which shows whether products are counted once per
    // period. Product 599 belongs only to the configuration 2 order 108 and so must not show up in
    // the time series.
    for (auto [order, product] : {std::pair{103, 501}, std::pair{103, 502}, std::pair{104, 502},
                                  std::pair{104, 503}, std::pair{105, 501}, std::pair{108, 599}}) {
      seed.order_item({.orderheaderid = order, .productid = product});
    }
    for (auto [id, first, last, area, partner, status] :
         {std::tuple{61, "Ravi", "Kumar", 5, 7, "Active"}, std::tuple{62, "Sita", "Devi", 5, 8, "InActive"},
          std::tuple{63, "Idle", "Rider", 6, 7, "Active"},
          std::tuple{64, "Store", "Account", 5, 7, "Active"}}) {
      // Account 64 gets configuration 1 where the riders have 6. It shares area 5 and partner 7
      // with rider 61, so only the configuration keeps it out of the rider summary.
      seed.user({.userid = id,
                 .firstname = first,
                 .lastname = last,
                 .configid = id == 64 ? 1 : 6,
                 .partnerid = partner,
                 .applocationid = area,
                 .status = status});
    }
    // Order and orderid are separate columns: the header id points to an order row, the text is
    // only stored. Tenant 2's "d-5" style texts match no order's text, yet deliveries 5, 7 and 8
    // are still expected under their orders' tenant.
    struct Trip {
      int64_t id, order;
      std::string orderid;
      int64_t tenant, store, rider, area, partner, config;
      const char* status;
      std::string date;
      double kms, actual, amount;
      int payment;
    };
    // Deliveries differ from their orders on purpose. Delivery 2 is pending with partner 7 while
    // its order 104 is delivered with partner 8, so the expected rows show which of the two tables
    // a filter or a count reads.
    for (const Trip& d :
         {Trip{1, 103, "1-3", 1, 11, 61, 5, 7, 1, "delivered", "2024-02-01 12:30", 2.345, 2.5, 25, 43},
          Trip{2, 104, "1-4", 1, 12, 61, 5, 7, 1, "pending", "2024-02-29 23:59", 1.111, 1, 10, 64},
          Trip{3, 106, "1-6", 1, 12, 62, 5, 8, 1, "cancelled", "2024-03-01 00:00", 3, 0, 5, 64},
          Trip{4, 102, "1-2", 1, 11, 62, 5, 8, 2, "accepted", "2024-02-15 10:00", 4, 4.4, 8, 43},
          Trip{5, 201, "d-5", 2, 21, 61, 6, 7, 1, "delivered", date(0, 3, 10, "10:00"), 5, 5.5, 50, 43},
          Trip{6, 9999, "d-6", 2, 21, 62, 6, 8, 1, "picked", date(0, 1, 5, "10:00"), 1, 1, 2, 64},
          Trip{7, 204, "d-7", 2, 21, 61, 6, 7, 1, "created", date(-1, 12, 31, "10:00"), 0, 0, 0, 43},
          Trip{8, 202, "d-8", 2, 21, 62, 6, 8, 1, "assigned", date(0, 3, 10, "10:00"), 0.005, 0, 3, 64}}) {
      seed.delivery({.deliveryid = d.id,
                     .orderheaderid = d.order,
                     .orderid = d.orderid,
                     .tenantid = d.tenant,
                     .locationid = d.store,
                     .userid = d.rider,
                     .applocationid = d.area,
                     .partnerid = d.partner,
                     .configid = d.config,
                     .orderstatus = d.status,
                     .deliverydate = d.date,
                     .kms = d.kms,
                     .actualkms = d.actual,
                     .deliveryamt = d.amount,
                     .paymenttype = d.payment});
    }
  }

  // Sends the cases in order and compares status, content type and body. The EXPECT macros let the
  // loop go on after a mismatch, so one run reports every failing case, and the trace names the
  // target that each failure belongs to.
  static void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.target);
      auto res = server().get(c.target);
      EXPECT_EQ(res.status, c.status);
      EXPECT_EQ(res.header("content-type"), "application/json");
      EXPECT_EQ(res.body, c.body);
    }
  }
};

// ---- orders ----

TEST_F(AnalyticsTest, OrderSummaryCountsStatusesPerTenantUnderTheFirstSubject) {
  // Nine orders count: 101 to 110 without 108, which is configuration 2. The five status columns
  // add up to 7, because 105 (completed) and 107 (ready) appear only in the total. Delivered is
  // 103, 104 and 109; the missing store row of 109 does not matter here.
  const std::string t1 = R"({"total":9,"created":1,"pending":1,"processing":1,"delivered":3,"cancelled":1,)"
                         R"("tenantid":1,"tenantname":"Alpha Foods","locationid":0,"locationname":""})";
  const std::string path = "/live/api/v1/web/orders/getordersummary";
  // Only one of the subject filters applies, and the tenant comes before the store. Store 12 has
  // orders 104, 105 and 106, so its total is 3 with one delivered and one cancelled. Customer 71
  // has 102 and 104. The February range leaves 102, 103, 104 and 110. A tenant id that is not a
  // number acts as if it were absent, and an unreadable date gives 409 here, where most of the
  // other reports give 500.
  check({
      {path + "?tenantid=1", 200, ok("[" + t1 + "]")},
      {path + "?tenantid=1&locationid=12", 200, ok("[" + t1 + "]")},  // the tenant wins
      {path + "?locationid=12", 200,
       ok(R"([{"total":3,"created":0,"pending":0,"processing":0,"delivered":1,"cancelled":1,)"
          R"("tenantid":1,"tenantname":"Alpha Foods","locationid":0,"locationname":""}])")},
      {path + "?partnerid=8", 200,
       ok(R"([{"total":1,"created":0,"pending":0,"processing":0,"delivered":1,"cancelled":0,)"
          R"("tenantid":1,"tenantname":"Alpha Foods","locationid":0,"locationname":""}])")},
      {path + "?customerid=71", 200,
       ok(R"([{"total":2,"created":0,"pending":1,"processing":0,"delivered":1,"cancelled":0,)"
          R"("tenantid":1,"tenantname":"Alpha Foods","locationid":0,"locationname":""}])")},
      // Every tenant with configuration-1 orders; 203 is configuration 2.
      {path, 200,
       ok("[" + t1 +
          R"(,{"total":3,"created":0,"pending":1,"processing":0,"delivered":2,"cancelled":0,)"
          R"("tenantid":2,"tenantname":"Beta Mart","locationid":0,"locationname":""}])")},
      // February of a leap year: 31 January 23:30 is out, 29 February 18:00 is in.
      {path + "?tenantid=1&fromdate=2024-02-01&todate=2024-02-29", 200,
       ok(R"([{"total":4,"created":0,"pending":1,"processing":1,"delivered":2,"cancelled":0,)"
          R"("tenantid":1,"tenantname":"Alpha Foods","locationid":0,"locationname":""}])")},
      {path + "?tenantid=1&fromdate=2024-02-01", 200, ok("[" + t1 + "]")},  // one end is no range
      {path + "?tenantid=3", 200, ok("null")},
      {path + "?tenantid=abc", 200,
       ok("[" + t1 +
          R"(,{"total":3,"created":0,"pending":1,"processing":0,"delivered":2,"cancelled":0,)"
          R"("tenantid":2,"tenantname":"Beta Mart","locationid":0,"locationname":""}])")},
      {path + "?tenantid=1&fromdate=someday&todate=2024-02-01", 409, failed(409, kInvalidDate)},
  });
}

// The rows start from the stores, not the orders: the inactive store 13 is listed with zeros, and
// order 109 at store 99 shows up nowhere. Store 11 has total 5 but only four orders in the
// columns, as 107 is ready. A tenant without stores gives null rather than an empty array.
TEST_F(AnalyticsTest, LocationOrderSummaryListsEveryStoreWithZeros) {
  const std::string path = "/live/api/v1/web/orders/getlocationsummary";
  check({
      {path + "?tenantid=1", 200,
       ok("[" + store(5, 1, 1, 1, 1, 0, 11, "Alpha One") + "," + store(3, 0, 0, 0, 1, 1, 12, "Alpha Two") +
          "," + store(0, 0, 0, 0, 0, 0, 13, "Alpha Closed") + "]")},
      {path + "?tenantid=4", 200, ok("null")},
  });
  // Without a tenant: every store of every tenant, in store order.
  auto all = server().get(path).json().at("details").as_array();
  // ASSERT stops the test here if the size is wrong, so the indexes below stay inside the array.
  // The five stores are 11, 12, 13, 21 and 31, the inactive ones included.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[3].at("locationid").as_int64(), 21);
  EXPECT_EQ(all[3].at("total").as_int64(), 3);  // 203 is configuration 2
  EXPECT_EQ(all[4].at("locationid").as_int64(), 31);
}

// For tenant 2, order 203 falls in January and 201 and 202 in March; 204 belongs to last year.
// Store 13 is inactive and so has no row, while an active store without orders this year keeps its
// row with twelve zeros.
TEST_F(AnalyticsTest, OrderInsightsCountThisYearPerActiveStore) {
  const std::string path = "/live/api/v1/web/orders/getorderinsight";
  // This endpoint's envelope has no "code" key, so ok() cannot build the expected body.
  auto insight = [](const std::string& details) {
    return R"({"details":)" + details + R"(,"message":"Success","status":true})";
  };
  check({
      // Every configuration counts; last December does not.
      {path + "?tenantid=2", 200,
       insight(
           R"([{"locationid":21,"locationname":"Beta Main","ordermonths":{"jan":1,"feb":0,"mar":2,"apr":0,)"
           R"("may":0,"jun":0,"jul":0,"aug":0,"sep":0,"oct":0,"nov":0,"dece":0}}])")},
      // Orders of 2024 are not this year's; the inactive store is left out.
      {path + "?tenantid=1", 200,
       insight(R"([{"locationid":11,"locationname":"Alpha One","ordermonths":)" + kNoMonths +
               R"(},{"locationid":12,"locationname":"Alpha Two","ordermonths":)" + kNoMonths + "}]")},
      {path + "?tenantid=3", 200, insight("null")},
  });
  // Without a tenant the active stores of all tenants come back in store order, so index 2 is
  // store 21. The size is asserted first because the next line reads that index.
  auto all = server().get(path).json().at("details").as_array();
  ASSERT_EQ(all.size(), 3u);  // 11, 12, 21
  EXPECT_EQ(all[2].at("ordermonths").at("mar").as_int64(), 2);
}

// Revenue here is the order amount alone: 103 adds 30, not the 37.5 that its value and charge
// would make. Only delivered orders of configuration 1 count, so 105 (completed) and 108
// (configuration 2) are left out.
TEST_F(AnalyticsTest, RevenueSummaryCountsDeliveredOrdersOfTheTenant) {
  const std::string path = "/live/api/v1/web/orders/getrevenuesummary";
  // The overall figure is not the sum of the listed stores: 30 + 40.25 + 0 is 70.25, and order 109
  // adds 7 to reach 77.25. A range ending on 28 February drops order 104 of the 29th. With a store
  // alone, both the total and the list shrink to that store. An unknown tenant still answers 200,
  // with an empty name and zeros, but a store whose tenant cannot be found is a 500 and no subject
  // at all is a 400.
  check({
      // 30 + 40.25 + 7 (store 99 has no row, so it shows only in the total); 105 is completed.
      {path + "?tenantid=1", 200,
       ok(R"({"tenantid":1,"tenantname":"Alpha Foods","overallrevenue":77.25,"locationrevenue":[)"
          R"({"locationid":11,"locationname":"Alpha One","revenue":30},)"
          R"({"locationid":12,"locationname":"Alpha Two","revenue":40.25},)"
          R"({"locationid":13,"locationname":"Alpha Closed","revenue":0}]})")},
      {path + "?tenantid=1&fromdate=2024-02-01&todate=2024-02-28", 200,
       ok(R"({"tenantid":1,"tenantname":"Alpha Foods","overallrevenue":30,"locationrevenue":[)"
          R"({"locationid":11,"locationname":"Alpha One","revenue":30},)"
          R"({"locationid":12,"locationname":"Alpha Two","revenue":0},)"
          R"({"locationid":13,"locationname":"Alpha Closed","revenue":0}]})")},
      // The store alone names its tenant.
      {path + "?locationid=12", 200,
       ok(R"({"tenantid":1,"tenantname":"Alpha Foods","overallrevenue":40.25,"locationrevenue":[)"
          R"({"locationid":12,"locationname":"Alpha Two","revenue":40.25}]})")},
      {path + "?tenantid=4", 200,
       ok(R"({"tenantid":4,"tenantname":"Delta","overallrevenue":0,"locationrevenue":[]})")},
      {path + "?tenantid=77", 200,
       ok(R"({"tenantid":77,"tenantname":"","overallrevenue":0,"locationrevenue":[]})")},
      {path + "?locationid=999", 500, failed(500, "tenant ID is required or could not be determined")},
      {path, 400, failed(400, "Either tenantid or locationid query parameter is required")},
      {path + "?tenantid=1&fromdate=someday&todate=2024-02-01", 500, failed(500, kInvalidDate)},
  });
}

TEST_F(AnalyticsTest, SalesSummaryAddsValueAmountAndChargeOfDeliveredAndCompletedOrders) {
  const std::string path = "/live/api/v1/web/reports/sales-summary";
  // Top locations run from the highest revenue down: store 12 has 41.25 + 54 = 95.25. The sale at
  // the missing store 99 is kept under "Unknown". Asking for one store empties that list but keeps
  // the chart. The one-day range of 1 March includes order 105 at 09:00, so the end date covers
  // its whole day; 106 is cancelled and stays out. Without orders the average is 0 instead of a
  // division by zero.
  check({
      // 37.5 + 41.25 + 54 + 7 = 139.75 over 4 orders.
      {path + "?tenantid=1", 200,
       ok(R"({"totalRevenue":139.75,"totalOrders":4,"averageOrderValue":34.9375,"chartData":[)"
          R"({"date":"2024-02-01T00:00:00Z","revenue":37.5,"orders":1},)"
          R"({"date":"2024-02-29T00:00:00Z","revenue":41.25,"orders":1},)"
          R"({"date":"2024-03-01T00:00:00Z","revenue":54,"orders":1},)"
          R"({"date":"2024-03-02T00:00:00Z","revenue":7,"orders":1}],"topLocations":[)"
          R"({"locationname":"Alpha Two","revenue":95.25},{"locationname":"Alpha One","revenue":37.5},)"
          R"({"locationname":"Unknown","revenue":7}]})")},
      {path + "?tenantid=1&locationid=12", 200,
       ok(R"({"totalRevenue":95.25,"totalOrders":2,"averageOrderValue":47.625,"chartData":[)"
          R"({"date":"2024-02-29T00:00:00Z","revenue":41.25,"orders":1},)"
          R"({"date":"2024-03-01T00:00:00Z","revenue":54,"orders":1}],"topLocations":[]})")},
      {path + "?tenantid=1&fromdate=2024-03-01&todate=2024-03-01", 200,
       ok(R"({"totalRevenue":54,"totalOrders":1,"averageOrderValue":54,"chartData":[)"
          R"({"date":"2024-03-01T00:00:00Z","revenue":54,"orders":1}],"topLocations":[)"
          R"({"locationname":"Alpha Two","revenue":54}]})")},
      {path + "?tenantid=3", 200,
       ok(R"({"totalRevenue":0,"totalOrders":0,"averageOrderValue":0,"chartData":[],"topLocations":[]})")},
      {path + "?locationid=12", 400, failed(400, "tenantid query parameter is required")},
      {path + "?tenantid=1&fromdate=someday&todate=2024-02-01", 500, failed(500, kInvalidDate)},
  });
}

// Revenue is the order amount whatever the status: March is 50 + 8 + 7 = 65, with the cancelled
// order 106 included. "delivered" also counts completed orders, so March has two, 105 and 109.
// Configuration 2 is left out, which keeps the 1000 of order 108 out of February.
TEST_F(AnalyticsTest, TimeSeriesBucketsByDayMonthOrYear) {
  const std::string path = "/live/api/v1/web/orders/gettimeseries";
  // February adds 20 + 30 + 40.25 + 0 = 90.25. Its items are 501, 502, 502 and 503, which make 3
  // distinct products; the year also has 3, not the sum of its months. Months without orders have
  // no entry. An empty result is [] here, not null. A granularity that is not recognised falls
  // back to days, but leaving it out is a 400.
  check({
      {path + "?tenantid=1&granularity=month", 200,
       ok(R"([{"label":"2024-01","orders":1,"revenue":10,"cancelled":0,"delivered":0,"activeskus":0},)"
          R"({"label":"2024-02","orders":4,"revenue":90.25,"cancelled":0,"delivered":2,"activeskus":3},)"
          R"({"label":"2024-03","orders":3,"revenue":65,"cancelled":1,"delivered":2,"activeskus":1},)"
          R"({"label":"2024-12","orders":1,"revenue":1,"cancelled":0,"delivered":0,"activeskus":0}])")},
      {path + "?tenantid=1&granularity=year", 200,
       ok(R"([{"label":"2024","orders":9,"revenue":166.25,"cancelled":1,"delivered":4,"activeskus":3}])")},
      // Granularity is compared exactly: "Month" buckets by day.
      {path + "?tenantid=1&locationid=12&granularity=Month&fromdate=2024-02-29&todate=2024-03-01", 200,
       ok(R"([{"label":"2024-02-29","orders":1,"revenue":40.25,"cancelled":0,"delivered":1,"activeskus":2},)"
          R"({"label":"2024-03-01","orders":2,"revenue":58,"cancelled":1,"delivered":1,"activeskus":1}])")},
      {path + "?tenantid=3&granularity=day", 200, ok("[]")},
      {path + "?granularity=day", 400, failed(400, "tenantid query parameter is required")},
      {path + "?tenantid=1", 400, failed(400, "granularity query parameter is required (day, month, year)")},
      {path + "?tenantid=1&granularity=day&fromdate=someday&todate=2024-02-01", 500,
       failed(500, kInvalidDate)},
  });
}

// ---- deliveries ----

TEST_F(AnalyticsTest, DeliverySummaryCountsConfigurationOneDeliveries) {
  // Created, accepted, arrived and active are fixed at 0 because no case below expects anything
  // else there; a new case that needs one of them needs another parameter.
  auto summary = [](int total, int pending, int picked, int delivered, int cancelled) {
    return ok(R"({"total":)" + std::to_string(total) + R"(,"created":0,"pending":)" +
              std::to_string(pending) + R"(,"accepted":0,"arrived":0,"picked":)" + std::to_string(picked) +
              R"(,"active":0,"delivered":)" + std::to_string(delivered) + R"(,"cancelled":)" +
              std::to_string(cancelled) + "}");
  };
  const std::string web = "/live/api/v1/web/deliveries/deliverysummary";
  const std::string mob = "/live/api/v1/mob/deliveries/deliverysummary";
  // Seven deliveries count in all; 7 (created) and 8 (assigned) are in the total only, so the
  // columns add up to 5. Unlike the order summary, the filters here combine: tenant 1 with partner
  // 8 leaves only delivery 3. Rider 61 has 1, 2, 5 and 7. The range up to 29 February keeps
  // delivery 2 at 23:59 and drops delivery 3 at midnight on 1 March. No match gives an object of
  // zeros, not null.
  check({
      // Delivery 7 is "created" and still counts only in the total; 4 is configuration 2.
      {web, 200, summary(7, 1, 1, 2, 1)},
      {mob + "?tenantid=1", 200, summary(3, 1, 0, 1, 1)},
      {web + "?tenantid=1&partnerid=8", 200, summary(1, 0, 0, 0, 1)},  // both filters apply
      {web + "?userid=61", 200, summary(4, 1, 0, 2, 0)},
      {web + "?applocationid=6&locationid=21", 200, summary(4, 0, 1, 1, 0)},
      {web + "?tenantid=1&fromdate=2024-02-01&todate=2024-02-29", 200, summary(2, 1, 0, 1, 0)},
      {web + "?tenantid=3", 200, summary(0, 0, 0, 0, 0)},
      {web + "?fromdate=someday&todate=2024-02-01", 500, failed(500, kInvalidDate)},
  });
}

// The insight goes by delivery rows and their dates: 6 falls in January and 5 and 8 in March,
// although 6 has no order, and 7 is last year's. Inactive stores are dropped there. The store
// summary keeps them: store 11 counts only delivery 1, as 4 is configuration 2, and store 12 has 2
// (pending) and 3 (cancelled).
TEST_F(AnalyticsTest, DeliveryInsightAndLocationSummary) {
  const std::string insight = "/live/api/v1/web/deliveries/getdeliveryinsight";
  const std::string stores = "/live/api/v1/web/deliveries/getlocationsummary";
  check({
      {insight + "?tenantid=2", 200,
       ok(R"([{"locationid":21,"locationname":"Beta Main","ordermonths":{"jan":1,"feb":0,"mar":2,"apr":0,)"
          R"("may":0,"jun":0,"jul":0,"aug":0,"sep":0,"oct":0,"nov":0,"dece":0}}])")},
      {insight + "?tenantid=1", 200,
       ok(R"([{"locationid":11,"locationname":"Alpha One","ordermonths":)" + kNoMonths +
          R"(},{"locationid":12,"locationname":"Alpha Two","ordermonths":)" + kNoMonths + "}]")},
      {insight + "?tenantid=3", 200, ok("null")},
      {stores + "?tenantid=1", 200,
       ok("[" + store(1, 0, 0, 0, 1, 0, 11, "Alpha One") + "," + store(2, 0, 1, 0, 0, 1, 12, "Alpha Two") +
          "," + store(0, 0, 0, 0, 0, 0, 13, "Alpha Closed") + "]")},
      {stores + "?tenantid=4", 200, ok("null")},
  });
}

// One row per tenant mixes two sources: the orders columns use the status of the order, the
// deliveries columns that of the delivery. Delivery 2 is pending while its order 104 is delivered,
// so it raises both "deliveriespending" and "orderscompleted". Configuration 2 is not left out, so
// delivery 4 counts. For tenant 1, payment type 64 makes paylater 10 + 5 = 15 and type 43 makes
// payondelivery 25 + 8 = 33; charges are their sum, 48.
TEST_F(AnalyticsTest, ReportSummaryGroupsDeliveriesByTheirOrdersTenant) {
  // Tenant 1: deliveries 1-4. kms 2.345 + 1.111 + 3 + 4 = 10.456 -> 10.46.
  const std::string t1 =
      R"({"tenantid":1,"tenantname":"Alpha Foods","totalorders":4,"orderscreated":0,"Orderspending":1,)"
      R"("orderscompleted":2,"orderscancelled":1,"deliveriespending":1,"deliveriescompleted":1,)"
      R"("deliveriescancelled":1,"paylater":15,"payondelivery":33,"kms":10.46,"actualkms":7.9,"charges":48})";
  // Tenant 2: deliveries 5, 7, 8. kms 5 + 0 + 0.005 = 5.005 -> 5.01 (half away from zero).
  const std::string t2 =
      R"({"tenantid":2,"tenantname":"Beta Mart","totalorders":3,"orderscreated":0,"Orderspending":1,)"
      R"("orderscompleted":2,"orderscancelled":0,"deliveriespending":0,"deliveriescompleted":1,)"
      R"("deliveriescancelled":0,"paylater":3,"payondelivery":50,"kms":5.01,"actualkms":5.5,"charges":53})";
  // Delivery 6 has no order row: a group without tenant, last.
  const std::string orphan =
      R"({"tenantid":0,"tenantname":"","totalorders":1,"orderscreated":0,"Orderspending":0,)"
      R"("orderscompleted":0,"orderscancelled":0,"deliveriespending":0,"deliveriescompleted":0,)"
      R"("deliveriescancelled":0,"paylater":2,"payondelivery":0,"kms":1,"actualkms":1,"charges":2})";
  const std::string path = "/live/api/v1/web/deliveries/getreportsummary";
  // The partner filter reads the order, not the delivery: partner 8 gives order 104, although its
  // delivery 2 carries partner 7, and the deliveries that carry partner 8 themselves do not
  // appear. The area filter reads the delivery, which is why delivery 6 without an order still
  // shows up. Rider 61's February row rounds 2.345 + 1.111 = 3.456 to 3.46. As with the order
  // summary, only the first subject applies, so tenant 1 with rider 61 returns all four
  // deliveries.
  check({
      {path, 200, ok("[" + t1 + "," + t2 + "," + orphan + "]")},
      {path + "?tenantid=1&userid=61", 200, ok("[" + t1 + "]")},  // the tenant wins
      {path + "?partnerid=8", 200,
       ok(R"([{"tenantid":1,"tenantname":"Alpha Foods","totalorders":1,"orderscreated":0,"Orderspending":0,)"
          R"("orderscompleted":1,"orderscancelled":0,"deliveriespending":1,"deliveriescompleted":0,)"
          R"("deliveriescancelled":0,"paylater":10,"payondelivery":0,"kms":1.11,"actualkms":1,"charges":10}])")},
      {path + "?applocationid=6", 200, ok("[" + t2 + "," + orphan + "]")},
      // Rider 61's deliveries whose order is dated in February 2024: 1 and 2.
      {path + "?userid=61&fromdate=2024-02-01&todate=2024-02-29", 200,
       ok(R"([{"tenantid":1,"tenantname":"Alpha Foods","totalorders":2,"orderscreated":0,"Orderspending":0,)"
          R"("orderscompleted":2,"orderscancelled":0,"deliveriespending":1,"deliveriescompleted":1,)"
          R"("deliveriescancelled":0,"paylater":10,"payondelivery":25,"kms":3.46,"actualkms":3.5,"charges":35}])")},
      {path + "?tenantid=3", 200, ok("null")},
      {path + "?fromdate=someday&todate=2024-02-01", 200, failed(500, kInvalidDate)},
  });
}

// The columns do not share one set of rows. "deliveries" counts pending ones only, and kms,
// actualkms and Deliveryamt add up delivered ones only, whereas payondelivery and Paylater take
// the amounts by payment type whatever the status.
TEST_F(AnalyticsTest, RiderSummaryReportsEachRider) {
  // Rider 61 has deliveries 1, 2, 5 and 7. Delivered are 1 and 5, so kms is 2.345 + 5 = 7.345, not
  // rounded as in the report summary, and Deliveryamt is 25 + 50 = 75. The pending delivery 2
  // gives the single "deliveries" and the 10 in Paylater; 7 is created and counts in no status
  // column.
  const std::string ravi =
      R"({"userid":61,"firstname":"Ravi","lastname":"Kumar","deliveries":1,"Assigened":0,"Accepted":0,)"
      R"("Picked":0,"delivered":2,"kms":7.345,"actualkms":8,"payondelivery":75,"Paylater":10,"Deliveryamt":75,)"
      R"("status":"Active"})";
  // Rider 62 has deliveries 3, 4, 6 and 8, none of them delivered, so kms and Deliveryamt stay 0
  // despite distances in the rows. Paylater is 5 + 2 + 3 = 10, including the cancelled delivery 3,
  // and the 8 comes from delivery 4 of configuration 2. An inactive rider is still listed.
  const std::string sita =
      R"({"userid":62,"firstname":"Sita","lastname":"Devi","deliveries":0,"Assigened":1,"Accepted":1,)"
      R"("Picked":1,"delivered":0,"kms":0,"actualkms":0,"payondelivery":8,"Paylater":10,"Deliveryamt":0,)"
      R"("status":"InActive"})";
  // Rider 63 has no deliveries, so the sums must come out as 0, not null.
  const std::string idle =
      R"({"userid":63,"firstname":"Idle","lastname":"Rider","deliveries":0,"Assigened":0,"Accepted":0,)"
      R"("Picked":0,"delivered":0,"kms":0,"actualkms":0,"payondelivery":0,"Paylater":0,"Deliveryamt":0,)"
      R"("status":"Active"})";
  const std::string path = "/live/api/v1/web/deliveries/getridersummary";
  // Area and partner are those of the rider, not of the delivery: area 6 gives rider 63 alone,
  // although 61 and 62 have deliveries there. A lone start date is ignored, so the idle rider
  // stays in the list. With both ends on 1 March, delivery 3 at midnight is inside the range;
  // being cancelled, it adds only its 5 to Paylater.
  check({
      // Every rider (not account 64), with zeros for the one without deliveries.
      {path, 200, ok("[" + ravi + "," + sita + "," + idle + "]")},
      {path + "?fromdate=2024-02-01", 200, ok("[" + ravi + "," + sita + "," + idle + "]")},
      {path + "?applocationid=6&partnerid=8", 200, ok("[" + idle + "]")},  // the rider's area wins
      {path + "?partnerid=8", 200, ok("[" + sita + "]")},
      // A tenant or a date range keeps only riders with matching deliveries.
      {path + "?tenantid=1", 200,
       ok(R"([{"userid":61,"firstname":"Ravi","lastname":"Kumar","deliveries":1,"Assigened":0,"Accepted":0,)"
          R"("Picked":0,"delivered":1,"kms":2.345,"actualkms":2.5,"payondelivery":25,"Paylater":10,)"
          R"("Deliveryamt":25,"status":"Active"},)"
          R"({"userid":62,"firstname":"Sita","lastname":"Devi","deliveries":0,"Assigened":0,"Accepted":1,)"
          R"("Picked":0,"delivered":0,"kms":0,"actualkms":0,"payondelivery":8,"Paylater":5,"Deliveryamt":0,)"
          R"("status":"InActive"}])")},
      {path + "?fromdate=2024-03-01&todate=2024-03-01", 200,
       ok(R"([{"userid":62,"firstname":"Sita","lastname":"Devi","deliveries":0,"Assigened":0,"Accepted":0,)"
          R"("Picked":0,"delivered":0,"kms":0,"actualkms":0,"payondelivery":0,"Paylater":5,"Deliveryamt":0,)"
          R"("status":"InActive"}])")},
      {path + "?tenantid=3", 200, ok("null")},
      {path + "?fromdate=someday&todate=2024-02-01", 200, failed(500, kInvalidDate)},
  });
}
