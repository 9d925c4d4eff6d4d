// Order creation and numbering, order update and order items, through the real server.
#include <atomic>
#include <set>
#include <thread>

#include "integration/orders_fixture.hpp"
#include "support/harness.hpp"

using orders_fixture::Seed;
using testing_support::ServerTest;
using testing_support::sql_rows;
namespace bj = boost::json;

namespace {

// Sends order requests over HTTP to a running server, then checks the answer and the rows left in
// the database. A test usually seeds a numbering row, builds a body with order and item, posts it,
// and queries the tables by tenant or order key. Tests do not share tenant ids, so per-tenant
// counts and order numbers do not depend on orders stored by other tests; a new test needs an
// unused id. Two tests install a database trigger to force a failure and must drop it again before
// their checks.
constexpr const char* kCreate = "/live/api/v1/mob/orders/createorder";

// The quantity is a double because several tests send fractions to see how stock movements round
// them. The image name sent here does not come back: answers are expected to carry an empty image
// unless a product row supplies one.
bj::object item(int64_t product, double qty) {
  return bj::object{{"productid", product},
                    {"productname", "Item " + std::to_string(product)},
                    {"orderqty", qty},
                    {"price", 12.5},
                    {"productimage", "x.png"}};
}

// An order of `tenant` at store 3 with the given items.
bj::object order(int64_t tenant, bj::array items = {}) {
  // The item count is computed from the argument, so items changed in the finished body later do
  // not update it. The two times use a blank between date and time; a stored order is read back
  // with T and Z instead.
  return bj::object{{"tenantid", tenant},
                    {"locationid", 3},
                    {"applocationid", 1},
                    {"customerid", 100},
                    {"orderdate", "2024-05-01 10:15:00"},
                    {"deliverytime", "2024-05-02 18:00:00"},
                    {"orderstatus", "pending"},
                    {"itemcount", static_cast<int64_t>(items.size())},
                    {"items", items}};
}

std::string text(const bj::value& v) {
  return bj::serialize(v);
}

}  // namespace

// Adds two shortcuts to the server fixture: a one-value query without parameters, and a creation
// that is expected to succeed. Queries that bind an order key as $1 call db().scalar directly.
class OrdersCreateTest : public ServerTest {
 protected:
  std::string scalar(const std::string& sql) { return db().scalar(sql); }
  // Checks with EXPECT because gtest's fatal ASSERT macros need a function returning void. When
  // the answer has no details object the result is an empty object, on which at() throws for a
  // missing key, so callers that go on to use many items first check contains("items").
  bj::object created(const bj::object& body) {
    auto r = server().post(kCreate, text(body));
    EXPECT_EQ(r.status, 200) << r.body;
    auto v = r.json();
    return v.is_object() && v.as_object().contains("details") && v.at("details").is_object()
               ? v.at("details").as_object()
               : bj::object{};
  }
};

TEST_F(OrdersCreateTest, CreatesHeaderItemsAndStockMovementsAndAnswersTheStoredOrder) {
  // The counter holds the last number given out, so 41 here leads to order number 17-42 and a
  // stored counter of 42.
  Seed(db()).numbering(17, std::nullopt, 41);
  bj::object body = order(17, bj::array{item(501, 2.9), item(502, 0.5)});
  // The client's own order number must be ignored in favour of the generated one.
  body["orderid"] = "client-number";
  body["pickupsuburb"] = "Koramangala";
  body["deliverycustomerid"] = 88;
  // A number sent for this text field comes back in its shortest form, 12.5, while the text sent
  // for pickuplat on the next line keeps its trailing zero.
  body["kms"] = 12.50;
  body["pickuplat"] = "12.50";
  // Tenant and order key inside an item must lose to those of the header: the answered items are
  // expected to carry 17 and the new key, not 999.
  body["items"].as_array()[0].as_object()["tenantid"] = 999;
  body["items"].as_array()[0].as_object()["orderheaderid"] = 999;

  auto r = server().post(kCreate, text(body));
  ASSERT_EQ(r.status, 200) << r.body;
  // rfind with position 0 tests for a prefix. The raw text is compared because the order of the
  // keys in the answer matters here, which a lookup in the parsed object would not show.
  EXPECT_EQ(r.body.rfind("{\"code\":200,\"details\":{\"orderheaderid\":", 0), 0u) << r.body;
  EXPECT_NE(r.body.find("\"message\":\"Order created successfully\",\"status\":true}"), std::string::npos);
  auto d = r.json().at("details").as_object();
  int64_t id = d.at("orderheaderid").as_int64();
  EXPECT_GT(id, 0);
  EXPECT_EQ(d.at("orderid"), "17-42");
  EXPECT_EQ(d.at("orderdate"), "2024-05-01T10:15:00Z");
  EXPECT_EQ(d.at("deliverytime"), "2024-05-02T18:00:00Z");
  EXPECT_EQ(d.at("pickupsuburb"), "Koramangala");
  EXPECT_EQ(d.at("deliverycustomerid"), 88);
  EXPECT_EQ(d.at("kms"), "12.5");
  EXPECT_EQ(d.at("pickuplat"), "12.50");
  EXPECT_EQ(d.at("smsdelivery"), 0);
  auto items = d.at("items").as_array();
  ASSERT_EQ(items.size(), 2u);
  std::set<int64_t> item_ids;
  for (const auto& it : items) {
    EXPECT_GT(it.at("orderdetailid").as_int64(), 0);
    item_ids.insert(it.at("orderdetailid").as_int64());
    EXPECT_EQ(it.at("orderheaderid"), id);
    EXPECT_EQ(it.at("tenantid"), 17);
    EXPECT_EQ(it.at("locationid"), 3);
    // No product rows are seeded for 501 and 502, so the image is empty although the body sent
    // x.png.
    EXPECT_EQ(it.at("productimage"), "");
    // This key belongs to the items answered by getorderdetails and must not leak into the
    // creation answer.
    EXPECT_FALSE(it.as_object().contains("Orderamount"));
  }
  EXPECT_EQ(item_ids.size(), 2u);

  // One "out" movement per item, whole units cut toward zero; the counter moved by one.
  auto stocks = db().query(
      "SELECT productid, quantity, stocktype, status, tenantid, locationid, stockdate IS NOT NULL "
      "FROM productstocks WHERE tenantid = 17 ORDER BY productid");
  ASSERT_EQ(stocks.size(), 2u);
  EXPECT_EQ(stocks[0], (std::vector<std::string>{"501", "2", "out", "Active", "17", "3", "t"}));
  // Half a unit is cut to 0, yet the movement row is still written: one row per item, whatever the
  // quantity.
  EXPECT_EQ(stocks[1], (std::vector<std::string>{"502", "0", "out", "Active", "17", "3", "t"}));
  EXPECT_EQ(scalar("SELECT orderseqno FROM ordersequences WHERE tenantid = 17"), "42");
  // Two fields are stored under column names that differ from their JSON keys: pickupsuburb goes
  // to pickuplocation and deliverycustomerid to deliveryid.
  EXPECT_EQ(
      db().scalar("SELECT pickuplocation || '/' || deliveryid FROM orders WHERE orderheaderid = $1", id),
      "Koramangala/88");
}

TEST_F(OrdersCreateTest, NumbersFromTheTenantsRow) {
  struct Case {
    int64_t tenant;
    std::optional<std::string> subprefix;
    std::optional<int64_t> counter;
    const char* first;
    const char* second;
  };
  // A sub-prefix goes between the hyphen and the number, as in 22-B42. NULL, empty text, "0" and
  // "0.0" all count as no sub-prefix, so tenant 25 with counter 9 gets 25-10.
  const Case cases[] = {
      {21, std::nullopt, 41, "21-42", "21-43"},
      {22, "B", 41, "22-B42", "22-B43"},
      {23, "0", 5, "23-6", "23-7"},
      {24, "", 0, "24-1", "24-2"},
      {25, "0.0", 9, "25-10", "25-11"},
      {26, std::nullopt, std::nullopt, "26-1", "26-2"},  // a NULL counter counts as 0
  };
  for (const Case& c : cases) {
    Seed(db()).numbering(c.tenant, c.subprefix, c.counter);
    EXPECT_EQ(created(order(c.tenant)).at("orderid"), c.first) << c.tenant;
    // The second creation shows that the advanced counter was stored, not just used for one
    // answer.
    EXPECT_EQ(created(order(c.tenant)).at("orderid"), c.second) << c.tenant;
  }
}

TEST_F(OrdersCreateTest, TenantWithoutNumberingRowGetsExactlyOneRow) {
  EXPECT_EQ(created(order(31)).at("orderid"), "31-1");
  // count(subprefix) skips NULLs, so the final 0 means the row made by the server has a NULL
  // sub-prefix. Its prefix ORD does not show in the order number, which is plain 31-1.
  EXPECT_EQ(scalar("SELECT count(*) || ':' || max(orderseqno) || ':' || max(orderprefix) || ':' || "
                   "count(subprefix) FROM ordersequences WHERE tenantid = 31"),
            "1:1:ORD:0");
  EXPECT_EQ(created(order(31)).at("orderid"), "31-2");
  EXPECT_EQ(scalar("SELECT count(*) FROM ordersequences WHERE tenantid = 31"), "1");
}

TEST_F(OrdersCreateTest, AcceptsBothBodyShapesAndRequiresATenant) {
  // The order may be the whole body or sit under the key "orders"; both must give the same kind of
  // answer.
  bj::object nested{{"orders", order(41, bj::array{item(7, 1)})}};
  auto d = created(nested);
  EXPECT_EQ(d.at("tenantid"), 41);
  EXPECT_EQ(d.at("items").as_array().size(), 1u);

  // Malformed and empty bodies are answered like a missing tenant, with 409, because no tenant can
  // be read from them. The update route differs and answers 400 for a body it cannot read.
  for (const std::string& body :
       {std::string(R"({"locationid": 3})"), std::string(R"({"orders": {"tenantid": 0}})"),
        std::string("{not json"), std::string("")}) {
    auto r = server().post(kCreate, body);
    EXPECT_EQ(r.status, 409) << body;
    EXPECT_EQ(r.body, R"({"code":409,"message":"Tenant ID is required","status":false})") << body;
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM orders WHERE tenantid = 0"), "0");
}

TEST_F(OrdersCreateTest, WrongTypedFieldIsLeftZeroAndTheOrderIsStillCreated) {
  bj::object body = order(42, bj::array{item(9, 1)});
  // Text in a numeric field gives 0 for that field alone. partnerid and the items are checked as
  // well, to show that reading goes on past the bad value.
  body["itemcount"] = "three";
  body["partnerid"] = 6;
  auto d = created(body);
  EXPECT_EQ(d.at("itemcount"), 0);
  EXPECT_EQ(d.at("partnerid"), 6);
  EXPECT_EQ(d.at("items").as_array().size(), 1u);
}

TEST_F(OrdersCreateTest, BlankTimesAreFilledAndOthersKept) {
  bj::object body = order(43);
  // Two kinds of blank are covered: a text of spaces only here, and a missing key for the delivery
  // time below.
  body["orderdate"] = "   ";
  body.erase("deliverytime");
  auto d = created(body);
  // Filled with the current time (stored without fractions, read back as RFC 3339).
  EXPECT_EQ(d.at("orderdate").as_string().size(), 20u) << d.at("orderdate");
  // A time such as 2024-05-01T10:15:00Z has 20 characters, so a fraction or a numeric zone offset
  // would change the length.
  EXPECT_EQ(d.at("deliverytime").as_string().size(), 20u);
  // The test server runs in UTC, so "now" is the UTC wall clock.
  EXPECT_EQ(scalar("SELECT abs(extract(epoch FROM orderdate - (now() AT TIME ZONE 'UTC'))) < 300 "
                   "FROM orders WHERE tenantid = 43"),
            "t");
}

TEST_F(OrdersCreateTest, OrderWithoutItemsStillAdvancesTheCounter) {
  Seed(db()).numbering(44, std::nullopt, 0);
  auto r = server().post(kCreate, text(order(44)));
  ASSERT_EQ(r.status, 200);
  // Checked on the raw text so that an empty list is told apart from null or a missing key.
  EXPECT_NE(r.body.find("\"items\":[]"), std::string::npos) << r.body;
  EXPECT_EQ(scalar("SELECT orderseqno FROM ordersequences WHERE tenantid = 44"), "1");
  EXPECT_EQ(scalar("SELECT count(*) FROM productstocks WHERE tenantid = 44"), "0");
}

TEST_F(OrdersCreateTest, FailedItemInsertLeavesNothingAndKeepsTheCounter) {
  Seed(db()).numbering(45, std::nullopt, 7);
  bj::object with_id = item(1, 1);
  with_id["orderdetailid"] = 900001;
  EXPECT_EQ(created(order(45, bj::array{with_id})).at("orderid"), "45-8");
  // An explicit item id moves the sequence, so ordinary items after it do not collide.
  EXPECT_EQ(created(order(45, bj::array{item(2, 1)})).at("orderid"), "45-9");

  // The ordinary item 3 comes with the item id 900001 already stored by the first order, so the
  // second item breaks the unique key. Nothing of this order may remain, not even its valid item.
  auto r = server().post(kCreate, text(order(45, bj::array{item(3, 1), with_id})));
  EXPECT_EQ(r.status, 500);
  auto v = r.json();
  EXPECT_EQ(v.at("code"), 500);
  EXPECT_EQ(v.at("status"), false);
  // 23505 is PostgreSQL's code for a unique violation; creation passes the database error on in
  // its message.
  EXPECT_NE(std::string(v.at("message").as_string()).find("SQLSTATE 23505"), std::string::npos) << r.body;
  EXPECT_EQ(scalar("SELECT count(*) FROM orders WHERE tenantid = 45"), "2");
  EXPECT_EQ(scalar("SELECT count(*) FROM orderdetails WHERE tenantid = 45"), "2");
  EXPECT_EQ(scalar("SELECT count(*) FROM productstocks WHERE tenantid = 45"), "2");
  // The counter went 7, 8, 9 with the two stored orders and must not move to 10 for the refused
  // one.
  EXPECT_EQ(scalar("SELECT orderseqno FROM ordersequences WHERE tenantid = 45"), "9");
}

TEST_F(OrdersCreateTest, FailedCounterAdvanceFailsTheCreation) {
  Seed(db()).numbering(46, std::nullopt, 3);
  // The trigger fires on UPDATE only and just for tenant 46, so the seeded row stays readable and
  // the creation fails exactly when the counter is advanced. P0001 in the expected message is the
  // code PostgreSQL gives a plain RAISE EXCEPTION.
  db().exec(R"(
    CREATE FUNCTION refuse_seq() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN RAISE EXCEPTION 'numbering is locked'; END $$;
    CREATE TRIGGER refuse_seq BEFORE UPDATE ON ordersequences
      FOR EACH ROW WHEN (OLD.tenantid = 46) EXECUTE FUNCTION refuse_seq();)");
  auto r = server().post(kCreate, text(order(46, bj::array{item(1, 2)})));
  // Dropped before the checks, since the last creation of this test has to advance the same
  // counter again.
  db().exec("DROP TRIGGER refuse_seq ON ordersequences; DROP FUNCTION refuse_seq();");
  EXPECT_EQ(r.status, 500);
  // The raw string needs the delimiter x because the message itself contains a closing parenthesis
  // followed by a quote, which would end an undelimited one early.
  EXPECT_EQ(r.body,
            R"x({"code":500,"message":"ERROR: numbering is locked (SQLSTATE P0001)","status":false})x");
  EXPECT_EQ(scalar("SELECT count(*) FROM orders WHERE tenantid = 46"), "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM orderdetails WHERE tenantid = 46"), "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM productstocks WHERE tenantid = 46"), "0");
  EXPECT_EQ(scalar("SELECT orderseqno FROM ordersequences WHERE tenantid = 46"), "3");
  EXPECT_NE(server().stderr_text().find("updateSeqno error: ERROR: numbering is locked"), std::string::npos);
  // The failed attempt used up no number: the counter was still 3, so the next order is 46-4.
  EXPECT_EQ(created(order(46)).at("orderid"), "46-4");
}

// A stored order is never reported as failed: when it cannot be read back, the answer carries
// the order as inserted.
TEST_F(OrdersCreateTest, FailedReadBackStillAnswersTheStoredOrder) {
  // The trigger moves the new order's key up by 5000000 right after the insert, so looking for the
  // order under the key the insert gave finds no row.
  db().exec(R"(
    CREATE FUNCTION move_order() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN UPDATE orders SET orderheaderid = orderheaderid + 5000000 WHERE orderheaderid = NEW.orderheaderid;
    RETURN NULL; END $$;
    CREATE TRIGGER move_order AFTER INSERT ON orders
      FOR EACH ROW WHEN (NEW.tenantid = 47) EXECUTE FUNCTION move_order();)");
  auto r = server().post(kCreate, text(order(47, bj::array{item(1, 1)})));
  db().exec("DROP TRIGGER move_order ON orders; DROP FUNCTION move_order();");
  // This ASSERT may leave the test at once, which is why the trigger has to be gone by now.
  ASSERT_EQ(r.status, 200) << r.body;
  auto d = r.json().at("details").as_object();
  EXPECT_EQ(d.at("orderid"), "47-1");
  EXPECT_GT(d.at("orderheaderid").as_int64(), 0);
  EXPECT_EQ(d.at("orderdate"), "2024-05-01 10:15:00");  // as sent: the stored form could not be read
  ASSERT_EQ(d.at("items").as_array().size(), 1u);
  EXPECT_GT(d.at("items").as_array()[0].at("orderdetailid").as_int64(), 0);
  EXPECT_EQ(d.at("items").as_array()[0].at("productimage"), "");
  // The order still exists, only under the moved key, so it is counted by tenant.
  EXPECT_EQ(scalar("SELECT count(*) FROM orders WHERE tenantid = 47"), "1");
  EXPECT_NE(server().stderr_text().find("CreateOrder read-back error: record not found"), std::string::npos);
}

TEST_F(OrdersCreateTest, ConcurrentCreationsOfOneTenantGetDistinctConsecutiveNumbers) {
  constexpr int kOrders = 16;
  std::vector<std::thread> threads;
  // Sized before the threads start: each thread writes its own element, so no lock is needed and
  // the vector never reallocates under them.
  std::vector<testing_support::HttpResponse> answers(kOrders);
  std::atomic<bool> go{false};
  for (int i = 0; i < kOrders; ++i) {
    threads.emplace_back([&, i] {
      // Threads wait for the flag so that the requests overlap; without it early threads could
      // finish before later ones are even created.
      while (!go) {
        std::this_thread::yield();
      }
      answers[static_cast<size_t>(i)] = testing_support::http(
          server().port(), "POST", kCreate, text(order(61, bj::array{item(1, 1), item(2, 2), item(3, 3)})));
    });
  }
  // A second tenant at the same time must not disturb the first one's numbers.
  std::thread other([&] {
    while (!go) {
      std::this_thread::yield();
    }
    for (int i = 0; i < 4; ++i) {
      testing_support::http(server().port(), "POST", kCreate, text(order(62, bj::array{item(1, 1)})));
    }
  });
  // Set only after the second tenant's thread exists too, so all seventeen are released together.
  go = true;
  for (auto& t : threads) {
    t.join();
  }
  // All threads must be joined before the ASSERT below: returning while a std::thread is still
  // joinable would terminate the whole process.
  other.join();

  std::set<std::string> numbers;
  for (const auto& a : answers) {
    ASSERT_EQ(a.status, 200) << a.body;
    numbers.insert(std::string(a.json().at("details").at("orderid").as_string()));
  }
  // Which request gets which number is unpredictable, so sets are compared: 61-1 to 61-16, with no
  // gap and no duplicate.
  std::set<std::string> expected;
  for (int i = 1; i <= kOrders; ++i) {
    expected.insert("61-" + std::to_string(i));
  }
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(scalar("SELECT count(*) || ':' || count(DISTINCT orderid) FROM orders WHERE tenantid = 61"),
            "16:16");
  EXPECT_EQ(scalar("SELECT count(*) FROM orders o WHERE tenantid = 61 AND "
                   "(SELECT count(*) FROM orderdetails d WHERE d.orderheaderid = o.orderheaderid) = 3"),
            "16");
  // Sixteen orders of three items make 48 movements, and quantities 1 + 2 + 3 per order make 16 *
  // 6 = 96 units.
  EXPECT_EQ(scalar("SELECT count(*) || ':' || sum(quantity) FROM productstocks WHERE tenantid = 61"),
            "48:96");
  // No numbering row was seeded, so the first requests also compete to create it; exactly one row
  // may result.
  EXPECT_EQ(scalar("SELECT count(*) || ':' || max(orderseqno) FROM ordersequences WHERE tenantid = 61"),
            "1:16");
  EXPECT_EQ(scalar("SELECT string_agg(orderid, ',' ORDER BY orderid) FROM orders WHERE tenantid = 62"),
            "62-1,62-2,62-3,62-4");
}

TEST_F(OrdersCreateTest, UpdateWritesOnlyNonZeroFields) {
  auto d = created(order(71, bj::array{item(1, 1)}));
  int64_t id = d.at("orderheaderid").as_int64();
  // The amount is set directly because order sends none. It gives the update a non-zero value to
  // preserve when it sends 0.
  db().exec("UPDATE orders SET orderamount = 40.5 WHERE orderheaderid = $1", id);
  // The zero amount and the fields left out must keep their stored values, and the items list must
  // be ignored: the order still has its one original item afterwards.
  bj::object change{{"orderheaderid", id},
                    {"orderstatus", "cancelled"},
                    {"cancelled", "2024-05-03 11:00:00"},
                    {"orderamount", 0},
                    {"items", bj::array{item(5, 5)}}};
  auto r = server().put("/live/api/v1/web/orders/updateorder", text(change));
  EXPECT_EQ(r.status, 202);
  EXPECT_EQ(r.body, R"({"code":202,"message":"Success","status":true})");
  EXPECT_EQ(db().scalar("SELECT orderstatus || '|' || cancelled || '|' || orderamount || '|' || orderid || "
                        "'|' || customerid FROM orders WHERE orderheaderid = $1",
                        id),
            "cancelled|2024-05-03 11:00:00|40.5|71-1|100");
  EXPECT_EQ(db().scalar("SELECT count(*) FROM orderdetails WHERE orderheaderid = $1", id), "1");

  // Unknown order: nothing changes, still a success.
  EXPECT_EQ(server()
                .put("/live/api/v1/mob/orders/updateorder", R"({"orderheaderid": 987654, "remarks": "x"})")
                .status,
            202);
  auto bad = server().put("/live/api/v1/web/orders/updateorder", R"({"orderheaderid": "1"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, R"({"code":400,"message":"Invalid request body","status":false})");
  // A date the database cannot store gives 500 with a fixed text, unlike creation, which answers
  // with the database's own message.
  auto failed = server().put("/live/api/v1/web/orders/updateorder",
                             text(bj::object{{"orderheaderid", id}, {"orderdate", "not a date"}}));
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, R"({"code":500,"message":"Error updating order","status":false})");
}

TEST_F(OrdersCreateTest, OrderDetailsCarryImagesAndTheOrdersTotals) {
  // Only 801 has a product row, so its item shows milk.png while 802 shows an empty image.
  Seed(db()).product(801, 72, "Milk", "milk.png");
  bj::object body = order(72, bj::array{item(801, 1), item(802, 2)});
  // 99.5 and 4.25 are exact in binary, so they look the same at 32 and 64 bits; the amounts
  // further down are not.
  body["orderamount"] = 99.5;
  body["taxamount"] = 4.25;
  int64_t id = created(body).at("orderheaderid").as_int64();

  auto r = server().get("/live/api/v1/web/orders/getorderdetails?orderheaderid=" + std::to_string(id));
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body.find(R"("message":"Success","pricedetails":{"orderamount":99.5,"totaltaxamount":4.25},)"
                        R"("status":true})"),
            std::string::npos)
      << r.body;
  auto details = r.json().at("details").as_array();
  ASSERT_EQ(details.size(), 2u);
  for (const auto& it : details) {
    EXPECT_EQ(it.at("Orderamount"), 99.5);
    EXPECT_EQ(it.at("totaltaxamount"), 4.25);
    EXPECT_EQ(it.at("productimage"), it.at("productid") == 801 ? "milk.png" : "");
  }

  // The header keeps 32-bit amounts; the totals are 64-bit fields holding those same values.
  bj::object inexact = order(72, bj::array{item(801, 1)});
  inexact["orderamount"] = 12.1;
  inexact["taxamount"] = 0.3;
  auto stored = server().post(kCreate, text(inexact));
  // The creation answer prints the 32-bit value in its short form, 12.1. The details route widens
  // the same value to 64 bits, which exposes the rounding as 12.100000381469727.
  EXPECT_NE(stored.body.find(R"("orderamount":12.1,"taxamount":0.3,)"), std::string::npos) << stored.body;
  auto widened = server().get("/live/api/v1/web/orders/getorderdetails?orderheaderid=" +
                              std::to_string(stored.json().at("details").at("orderheaderid").as_int64()));
  EXPECT_NE(widened.body.find(R"("pricedetails":{"orderamount":12.100000381469727,)"
                              R"("totaltaxamount":0.30000001192092896})"),
            std::string::npos)
      << widened.body;

  // An unknown order is a success with details null and zero totals, whereas a bad parameter gives
  // 400 with an empty list.
  auto none = server().get("/live/api/v1/mob/orders/getorderdetails?orderheaderid=424242");
  EXPECT_EQ(
      none.body,
      R"({"code":200,"details":null,"message":"Success","pricedetails":{"orderamount":0,"totaltaxamount":0},)"
      R"("status":true})");

  struct Bad {
    const char* query;
    const char* message;
  };
  // The key must be a whole number from start to end, so 12a is refused, and the twenty-digit
  // value does not fit into 64 bits.
  for (const Bad& b :
       {Bad{"", "orderheaderid is required"}, Bad{"?orderheaderid=", "orderheaderid is required"},
        Bad{"?orderheaderid=12a", "invalid orderheaderid"},
        Bad{"?orderheaderid=99999999999999999999", "invalid orderheaderid"}}) {
    auto bad = server().get(std::string("/live/api/v1/web/orders/getorderdetails") + b.query);
    EXPECT_EQ(bad.status, 400) << b.query;
    EXPECT_EQ(bad.body,
              std::string(R"({"code":400,"details":[],"message":")") + b.message + R"(","status":false})");
  }
}

// A long order travels in several pipelines inside one transaction: all of it is stored and
// answered in item order, or (one item failing in the last pipeline) none of it.
TEST_F(OrdersCreateTest, LongOrdersAreStoredWholeOrNotAtAll) {
  Seed(db()).numbering(48, std::nullopt, 0);
  bj::array items;
  for (int64_t p = 1; p <= 1201; ++p) {
    items.push_back(item(p, 1));
  }
  bj::object stored = created(order(48, items));
  ASSERT_TRUE(stored.contains("items"));
  const bj::array& answered = stored.at("items").as_array();
  ASSERT_EQ(answered.size(), 1201u);
  EXPECT_EQ(answered[1200].at("productid"), 1201);
  EXPECT_EQ(scalar("SELECT count(DISTINCT orderdetailid) FROM orderdetails WHERE tenantid = 48"), "1201");
  EXPECT_EQ(scalar("SELECT count(*) FROM productstocks WHERE tenantid = 48"), "1201");

  // The clashing item reuses the id of the first stored item and goes last, at position 1202, so
  // the failure comes after 1201 valid items that must be undone with it.
  bj::object clash = item(9, 1);
  clash["orderdetailid"] = answered[0].at("orderdetailid");
  items.push_back(clash);
  auto r = server().post(kCreate, text(order(48, items)));
  EXPECT_EQ(r.status, 500) << r.body.substr(0, 200);
  EXPECT_EQ(scalar("SELECT count(*) FROM orders WHERE tenantid = 48"), "1");
  EXPECT_EQ(scalar("SELECT count(*) FROM orderdetails WHERE tenantid = 48"), "1201");
  EXPECT_EQ(scalar("SELECT count(*) FROM productstocks WHERE tenantid = 48"), "1201");
  EXPECT_EQ(scalar("SELECT orderseqno FROM ordersequences WHERE tenantid = 48"), "1");
}

// A body of a few hundred kilobytes is read away from the I/O thread, with the same outcome as a
// short one: stored whole, or refused as malformed or wrongly typed.
TEST_F(OrdersCreateTest, LongBodiesAreReadAsShortOnesAre) {
  Seed(db()).numbering(53, std::nullopt, 0);
  const std::string notes(300 * 1024, 'n');
  bj::object long_order = order(53, bj::array{item(1, 1)});
  long_order["ordernotes"] = notes;
  int64_t id = created(long_order).at("orderheaderid").as_int64();
  // length counts characters; the notes are plain ASCII, so it equals the 307200 bytes sent.
  EXPECT_EQ(db().scalar("SELECT length(ordernotes) FROM orders WHERE orderheaderid = $1", id),
            std::to_string(notes.size()));

  const std::string invalid = R"({"code":400,"message":"Invalid request body","status":false})";
  // The first body is complete JSON with a text where a number is needed; the second stops inside
  // the remarks text, without closing quote or brace.
  for (const std::string& body : {R"({"orderheaderid": "1", "remarks": ")" + notes + R"("})",
                                  R"({"orderheaderid": 1, "remarks": ")" + notes}) {
    auto r = server().put("/live/api/v1/web/orders/updateorder", body);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, invalid);
  }
}

// A stored order is read back plainly when its items fit one read, through a cursor otherwise:
// either way every item comes back, in the order sent.
TEST_F(OrdersCreateTest, OrdersOfAReadsItemsAndOfOneMoreAreAnsweredWhole) {
  for (int64_t n : {1000, 1001}) {
    // The remainder gives each size its own tenant: 1000 items go to 50 and 1001 to 51.
    int64_t tenant = 50 + n % 2;
    Seed(db()).numbering(tenant, std::nullopt, 0);
    bj::array items;
    for (int64_t p = 1; p <= n; ++p) {
      items.push_back(item(p, 1));
    }
    bj::object stored = created(order(tenant, items));
    ASSERT_TRUE(stored.contains("items")) << n;
    const bj::array& answered = stored.at("items").as_array();
    ASSERT_EQ(answered.size(), static_cast<size_t>(n));
    for (int64_t p = 1; p <= n; ++p) {
      // ASSERT stops at the first item out of place instead of reporting up to a thousand that
      // follow from it.
      ASSERT_EQ(answered[static_cast<size_t>(p - 1)].at("productid"), p) << n;
    }
  }
}

// An order that brings a key of its own keeps it; the next one without a key gets a later one.
TEST_F(OrdersCreateTest, AnOrdersOwnKeyIsKeptAndLaterKeysFollowIt) {
  Seed(db()).numbering(52, std::nullopt, 0);
  bj::object own = order(52, bj::array{item(1, 1)});
  own["orderheaderid"] = 7700001;
  EXPECT_EQ(created(own).at("orderheaderid"), 7700001);
  bj::object next = created(order(52, bj::array{item(2, 1)}));
  // A key brought by the client also moves the key sequence forward, so a later order cannot run
  // into it.
  EXPECT_GT(next.at("orderheaderid").as_int64(), 7700001);
  EXPECT_EQ(next.at("items").at(0).at("orderheaderid"), next.at("orderheaderid"));
  // Order numbers come from the tenant's counter and do not depend on the key the first order
  // brought.
  EXPECT_EQ(scalar("SELECT string_agg(orderid, ',' ORDER BY orderheaderid) FROM orders WHERE tenantid = 52"),
            "52-1,52-2");
}

// The items of a pipeline are written by one statement with a list of values per column: every
// text and number is stored and answered exactly as sent, item by item in order, an item with an
// id of its own keeps it, and each stock movement takes its item's product and whole units.
TEST_F(OrdersCreateTest, LongOrderValuesAreStoredAndAnsweredExactly) {
  Seed(db()).numbering(49, std::nullopt, 0);
  // These texts hold characters with a meaning in PostgreSQL array literals: quotes, backslashes,
  // braces, commas and outer blanks. The word NULL and the empty text must come back as text, not
  // as a missing value.
  const std::vector<std::string> texts = {
      R"(say "hi")",      R"(back\slash)", "{a,b}",          "NULL",     "",
      " lead and trail ", "naïve ☕ 日本",  "tab\tnew\nline", "'quoted'", R"(\"{}\\,)"};
  const std::vector<double> prices = {
      0.1, 12.5, 1e-300, 123456789.123456789, -2.75, 0, 1.7976931348623157e308};
  // Pairs of quantity sent and units expected. The cut is toward zero, so -1.5 gives -1, where
  // rounding down would give -2.
  const std::vector<std::pair<double, int64_t>> quantities = {{2.9, 2}, {-1.5, -1}, {0.5, 0}, {3, 3}};
  constexpr size_t kItems = 1200;
  constexpr size_t kOwnId = 600;
  bj::array items;
  for (size_t k = 0; k < kItems; ++k) {
    bj::object it = item(static_cast<int64_t>(k + 1), quantities[k % quantities.size()].first);
    it["productname"] = texts[k % texts.size()];
    // Shifted by three places so that the two text columns differ within an item; item 7 has text
    // 7 as its name and text 0 as its terms. Swapped columns would therefore show.
    it["discountterms"] = texts[(k + 3) % texts.size()];
    it["price"] = prices[k % prices.size()];
    if (k == kOwnId) {
      it["orderdetailid"] = 880001;
    }
    items.push_back(it);
  }
  bj::object stored = created(order(49, items));
  ASSERT_TRUE(stored.contains("items"));
  const bj::array& answered = stored.at("items").as_array();
  ASSERT_EQ(answered.size(), kItems);

  // Products are numbered k + 1 in sending order, so sorting by product makes row k belong to item
  // k. The price is read as text to compare the stored value exactly.
  sql_rows rows = db().query(
      "SELECT orderdetailid, productid, productname, discountterms, price::text FROM orderdetails "
      "WHERE tenantid = 49 ORDER BY productid");
  sql_rows stock =
      db().query("SELECT productid, quantity FROM productstocks WHERE tenantid = 49 ORDER BY productid");
  ASSERT_EQ(rows.size(), kItems);
  ASSERT_EQ(stock.size(), kItems);
  // Generated ids must rise in item order. The item with its own id is left out of this chain,
  // because 880001 is no measure for the generated ids around it.
  int64_t previous_id = 0;
  for (size_t k = 0; k < kItems; ++k) {
    const bj::object& a = answered[k].as_object();
    std::string product = std::to_string(k + 1);
    EXPECT_EQ(a.at("productid"), static_cast<int64_t>(k + 1));
    EXPECT_EQ(a.at("productname").as_string(), texts[k % texts.size()]) << k;
    EXPECT_EQ(a.at("discountterms").as_string(), texts[(k + 3) % texts.size()]) << k;
    // Stored exactly as sent (the answer is read here by a parser that may be a unit off in the
    // last place).
    EXPECT_DOUBLE_EQ(a.at("price").to_number<double>(), prices[k % prices.size()]) << k;
    int64_t id = a.at("orderdetailid").as_int64();
    if (k == kOwnId) {
      EXPECT_EQ(id, 880001);
    } else {
      EXPECT_GT(id, previous_id) << k;
      previous_id = id;
    }
    // Ties the answered id to the row holding the same product, so ids handed back in the wrong
    // order would be noticed even if the ids themselves were valid.
    EXPECT_EQ(rows[k][0], std::to_string(id)) << k;
    EXPECT_EQ(rows[k][1], product);
    EXPECT_EQ(rows[k][2], texts[k % texts.size()]) << k;
    EXPECT_EQ(rows[k][3], texts[(k + 3) % texts.size()]) << k;
    EXPECT_EQ(std::stod(rows[k][4]), prices[k % prices.size()]) << k;
    EXPECT_EQ(stock[k],
              (std::vector<std::string>{product, std::to_string(quantities[k % quantities.size()].second)}))
        << k;
  }
}
