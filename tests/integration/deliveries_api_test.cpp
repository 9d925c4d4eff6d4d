// Deliveries: creation, status updates and their effects on orders and customer locations,
// listings for every audience and the rider's queue, through the real server and database.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

namespace json = boost::json;
using testing_support::ServerTest;

namespace {

// Creation is driven through both the web and the mob path, and the tests expect the same success
// body from each. Successful updates go through the mob path, while the web update path is
// exercised with unparsable bodies.
constexpr const char* kCreate = "/live/api/v1/web/deliveries/createdeliveries";
constexpr const char* kCreateMob = "/live/api/v1/mob/deliveries/createdeliveries";
constexpr const char* kUpdate = "/live/api/v1/mob/deliveries/updatedelivery";
constexpr const char* kUpdateWeb = "/live/api/v1/web/deliveries/updatedelivery";
constexpr const char* kList = "/live/api/v1/web/deliveries/getdeliveries";
constexpr const char* kQueue = "/live/api/v1/mob/deliveries/getdeliveryqueues";

// The surrounding world of a delivery: two tenants with stores, two service areas (only area 5
// has configuration rows: app users 900 and 901 active, 902 inactive), two riders, two customers
// with one address each, and four orders in status "created".
void seed_world(testing_support::TestDatabase& db) {
  // RESTART IDENTITY matters as much as the emptying: the first delivery after a seed gets id 1
  // again, and the creation and rollback tests rely on that number.
  db.exec(
      "TRUNCATE deliveries, deliveryqueues, orders, customerlocations, customers, tenants, tenantlocations,"
      " app_users, app_location, app_locationconfig RESTART IDENTITY");
  fixtures::Seed seed{db};
  seed.tenant({.tenantid = 1,
               .tenantname = "Fresh Mart",
               .tenanttoken = "tok-t1",
               .suburb = "Adyar",
               .city = "Chennai",
               .primarycontact = "9000"});
  seed.tenant({.tenantid = 2,
               .tenantname = "Corner Shop",
               .tenanttoken = "tok-t2",
               .suburb = "X",
               .city = "Y",
               .primarycontact = "9001"});
  seed.store({.locationid = 11,
              .tenantid = 1,
              .locationname = "Main Street",
              .suburb = "Adyar",
              .contactno = "4411"});
  seed.store({.locationid = 12,
              .tenantid = 1,
              .locationname = "Beach Road",
              .suburb = "Besant",
              .contactno = "4412"});
  seed.store({.locationid = 21, .tenantid = 2, .locationname = "Corner", .suburb = "X", .contactno = "4421"});
  seed.area({.applocationid = 5, .locationname = "Downtown"});
  seed.area({.applocationid = 6, .locationname = "Uptown"});
  // Users 900 and 902 differ in the status of their configuration row, so a listing by appuserid
  // can show that an inactive row yields nothing while an active one opens area 5.
  seed.area_user({.applocationid = 5, .userid = 900, .status = "Active"});
  seed.area_user({.applocationid = 5, .userid = 901, .status = "Active"});
  seed.area_user({.applocationid = 5, .userid = 902, .status = "InActive"});
  seed.user(
      {.userid = 100, .firstname = "Ravi", .contactno = "5550100", .configid = 6, .userfcmtoken = "fcm-100"});
  seed.user(
      {.userid = 101, .firstname = "Sita", .contactno = "5550101", .configid = 6, .userfcmtoken = "fcm-101"});
  seed.customer({.customerid = 7, .firstname = "Asha", .customertoken = "ctok-7"});
  seed.customer({.customerid = 8, .firstname = "Bala", .customertoken = "ctok-8"});
  // The two addresses differ in each text and coordinate a correction could touch, so a value
  // written to the wrong row or column shows up in a comparison. State is the exception, being the
  // same in both.
  seed.customer_address({.locationid = 70,
                         .customerid = 7,
                         .address = "Old pickup",
                         .suburb = "S1",
                         .city = "C1",
                         .state = "ST",
                         .postcode = "600001",
                         .latitude = "1.0",
                         .longitude = "2.0"});
  seed.customer_address({.locationid = 71,
                         .customerid = 8,
                         .address = "Old drop",
                         .suburb = "S2",
                         .city = "C2",
                         .state = "ST",
                         .postcode = "600002",
                         .latitude = "3.0",
                         .longitude = "4.0"});
  // Order 502 belongs to the second tenant and serves as the untouched control row. Order 503 is a
  // spare that tests can move without disturbing 500 and 501.
  for (auto [id, tenant, orderid] : {std::tuple{500, 1, "1-1"}, std::tuple{501, 1, "1-2"},
                                     std::tuple{502, 2, "2-1"}, std::tuple{503, 1, "1-3"}}) {
    seed.order({.orderheaderid = id, .orderid = orderid, .tenantid = tenant, .orderstatus = "created"});
  }
}

// A delivery body with sensible defaults; `over` replaces or adds keys.
json::object delivery(const json::object& over = {}) {
  // The defaults describe a delivery that already has a rider (100) and is pending on order 500.
  // Tests that need an unassigned delivery send userid 0. Distances are strings here, although the
  // database stores them as numbers.
  json::object d{{"orderheaderid", 500},
                 {"applocationid", 5},
                 {"configid", 1},
                 {"partnerid", 3},
                 {"tenantid", 1},
                 {"locationid", 11},
                 {"userid", 100},
                 {"orderid", "1-1"},
                 {"deliverydate", "2026-01-10 10:00:00"},
                 {"orderstatus", "pending"},
                 {"itemcount", 2},
                 {"orderamount", 250.5},
                 {"customerid", 7},
                 {"pickupcustomer", "Fresh Mart"},
                 {"pickupcontactno", "9000"},
                 {"Pickupaddress", "1 Main Street"},
                 {"deliverycustomerid", 7},
                 {"deliverycustomer", "Asha"},
                 {"deliverycontactno", "7770007"},
                 {"deliveryaddress", "5 Lake View"},
                 {"deliveryamt", 40},
                 {"kms", "3.50"},
                 {"actualkms", "0"},
                 {"paymenttype", 43}};
  // Keys are compared with their letter case, so an override named "pickupaddress" does not
  // replace the default "Pickupaddress" but is added after it. Changing orderheaderid alone also
  // leaves orderid at "1-1", so a test that cares about both must send both.
  for (const auto& kv : over) {
    d[kv.key()] = kv.value();
  }
  return d;
}

// Creation takes a JSON array even for a single delivery, so each creating test wraps its objects
// here.
std::string array_of(std::initializer_list<json::object> items) {
  json::array a;
  for (const auto& i : items) {
    a.push_back(i);
  }
  return json::serialize(a);
}

// The ids keep the order of the response, so comparing the result with a vector checks sorting as
// well as membership. A missing key or a value of another type throws and fails the test.
std::vector<int64_t> ids_of(const json::value& details) {
  std::vector<int64_t> ids;
  for (const auto& row : details.as_array()) {
    ids.push_back(row.at("deliveryid").as_int64());
  }
  return ids;
}

// The date is taken in the Asia/Kolkata zone from the database clock, because the default rider
// queue is compared against it. At 20:00 UTC it is already 01:30 of the next day there, so a UTC
// date would give the wrong day.
std::string today(testing_support::TestDatabase& db) {
  return db.scalar("SELECT to_char((now() AT TIME ZONE 'Asia/Kolkata')::date, 'YYYY-MM-DD')");
}
// Subtracting the integer 1 from a date steps back one calendar day, also across month and year
// ends.
std::string yesterday(testing_support::TestDatabase& db) {
  return db.scalar("SELECT to_char((now() AT TIME ZONE 'Asia/Kolkata')::date - 1, 'YYYY-MM-DD')");
}

}  // namespace

class DeliveriesTest : public ServerTest {
 protected:
  // Tests in this fixture change orders, deliveries and addresses, so each starts from a freshly
  // truncated and seeded database. A derived fixture that wants to keep its rows between tests
  // must override this.
  void SetUp() override { seed_world(db()); }

  // Creates the deliveries and returns their ids in creation order.
  static std::vector<int64_t> create(std::initializer_list<json::object> items) {
    // The creation reply carries no ids, so they are read back from the table and the last
    // items.size() of them are returned. This equals creation order as long as new ids are higher
    // than the stored ones: with -5 and 1000 stored, creating one more delivery returns {1001}.
    auto r = server().post(kCreate, array_of(items));
    EXPECT_EQ(r.status, 200) << r.body;
    std::vector<int64_t> ids;
    for (const auto& row : db().query("SELECT deliveryid FROM deliveries ORDER BY deliveryid")) {
      ids.push_back(std::stoll(row[0]));
    }
    return std::vector<int64_t>(ids.end() - static_cast<long>(items.size()), ids.end());
  }
  // Returns the status code so that the caller states which outcome it expects. Tests that need
  // the error body of a failed update call the server directly instead.
  int update(const json::object& body) {
    auto r = server().put(kUpdate, json::serialize(body));
    // The exact body is compared just for a 201. For another status the body is compared with
    // itself, which passes, and the caller's check of the returned code decides.
    EXPECT_EQ(r.body, r.status == 201 ? R"({"code":201,"message":"Success","status":true})" : r.body);
    return r.status;
  }
  // The result is positional: index 0 is the status word, followed by the pending, delivered,
  // cancelled and processing columns. An unknown order gives an empty vector, so indexing into the
  // result needs an order that exists.
  std::vector<std::string> order(int64_t id) {
    auto rows = db().query(
        "SELECT orderstatus, pending, delivered, cancelled, processing FROM orders WHERE orderheaderid = $1",
        id);
    return rows.empty() ? std::vector<std::string>{} : rows[0];
  }
  // Index 0 is the address, 5 the latitude and 6 the longitude, which the correction tests use
  // directly. The location must exist, because the first row is taken without a check.
  std::vector<std::string> location(int64_t id) {
    return db().query(
        "SELECT address, suburb, city, state, postcode, latitude, longitude FROM customerlocations"
        " WHERE locationid = $1",
        id)[0];
  }
  // The query string is passed with its leading "?" or left empty. Status 200 and "Success" are
  // demanded for each listing, including those whose SQL statement fails, since these answer with
  // an empty array instead of an error.
  json::value list(const std::string& query) {
    auto r = server().get(std::string(kList) + query);
    EXPECT_EQ(r.status, 200) << r.body;
    auto j = r.json();
    EXPECT_EQ(j.at("code").as_int64(), 200);
    EXPECT_EQ(j.at("message").as_string(), "Success");
    EXPECT_TRUE(j.at("details").is_array()) << r.body;  // never null
    return j.at("details");
  }
  // The extra date parameters must begin with "&", because userid already opens the query string.
  // Unlike the listings, the queue reports a failed statement as a 500, so this helper suits valid
  // dates only.
  std::vector<int64_t> queue(int64_t rider, const std::string& dates = "") {
    auto r = server().get(std::string(kQueue) + "?userid=" + std::to_string(rider) + dates);
    EXPECT_EQ(r.status, 200) << r.body;
    return ids_of(r.json().at("details"));
  }
};

// ---- creation ----

TEST_F(DeliveriesTest, CreationStoresEachDeliveryWithAQueueRowAndMovesItsOrder) {
  // The second delivery carries both spellings of the pickup address: the default "Pickupaddress"
  // and the added "pickupaddress". The later key in the body is the one expected in the table.
  auto r =
      server().post(kCreateMob, array_of({delivery(), delivery({{"orderheaderid", 501},
                                                                {"orderid", "1-2"},
                                                                {"userid", 101},
                                                                {"pickupaddress", "lower-case key"},
                                                                {"deliverydate", "2026-01-11 09:30:00"}})}));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, R"({"code":200,"message":"Deliveries created successfully","status":true})");

  // The join pairs each delivery with its queue row, so a delivery without one would be missing
  // from the two expected rows. Casting kms to text makes the scale visible: "3.50" must not come
  // back as "3.5".
  auto rows = db().query(
      "SELECT a.deliveryid, a.orderheaderid, a.pickupaddress, a.kms::text, a.deliverydate::text, q.tenantid,"
      " q.locationid, q.orderheaderid, q.userid, q.partnerid, q.orderid, q.latitude, q.longitude, q.accept,"
      " q.decline, q.queuestatus FROM deliveries a JOIN deliveryqueues q ON q.deliveryid = a.deliveryid"
      " ORDER BY a.deliveryid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "500", "1 Main Street", "3.50", "2026-01-10 10:00:00",
                                               "1", "11", "500", "100", "3", "1-1", "", "", "0", "0", "0"}));
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][2], "lower-case key");
  EXPECT_EQ(rows[1][8], "101");
  // Counting the queue table on its own catches surplus queue rows that belong to no delivery,
  // which the join would hide.
  EXPECT_EQ(db().scalar("SELECT count(*) FROM deliveryqueues"), "2");

  // The order's pending column takes the delivery date that was sent, not the time of the request.
  EXPECT_EQ(order(500), (std::vector<std::string>{"pending", "2026-01-10 10:00:00", "", "", ""}));
  EXPECT_EQ(order(501), (std::vector<std::string>{"pending", "2026-01-11 09:30:00", "", "", ""}));
  // Order 502 was not named in the request and must keep its seeded status.
  EXPECT_EQ(order(502)[0], "created");
}

TEST_F(DeliveriesTest, CreationWithEmptyStatusLeavesTheOrderStatusAndAnExplicitIdMovesTheCounter) {
  // A negative explicit id on an empty table is stored as sent and leaves the counter alone.
  EXPECT_EQ(create({delivery({{"deliveryid", -5}, {"orderheaderid", 503}})}), (std::vector<int64_t>{-5}));
  // The status word and the pending time are handled separately: with an empty status the order
  // stays "created", yet its pending column still receives the delivery date.
  create({delivery({{"deliveryid", 1000}, {"orderstatus", ""}})});
  EXPECT_EQ(order(500), (std::vector<std::string>{"created", "2026-01-10 10:00:00", "", "", ""}));
  // A later delivery without an id gets one past the explicit id instead of colliding.
  auto ids = create({delivery({{"orderheaderid", 501}})});
  // The stored id 1000 pushed the counter forward, so the next generated id is 1001 and not a low
  // number that could later run into it.
  EXPECT_EQ(ids, (std::vector<int64_t>{1001}));
}

TEST_F(DeliveriesTest, EmptyArrayCommitsNothingAndAnswers200) {
  // An empty array is a valid creation body with nothing to do. The update path treats the same
  // "[]" as unparsable because it expects an object.
  auto r = server().post(kCreate, "[]");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"code":200,"message":"Deliveries created successfully","status":true})");
  EXPECT_EQ(db().scalar("SELECT count(*) FROM deliveries"), "0");
}

TEST_F(DeliveriesTest, UnparsableBodiesAnswer400AndWriteNothing) {
  const std::string invalid = R"({"code":400,"message":"Invalid request body","status":false})";
  // The bodies cover different ways to fail: no content, an object instead of an array, an element
  // that is no object, text that is no JSON, a string for a number field, and a number for kms,
  // which must be sent as a string.
  for (const char* body : {"", "{}", "[1]", "not json", R"([{"tenantid":"5"}])", R"([{"kms":3.5}])"}) {
    auto r = server().post(kCreate, body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.body, invalid);
  }
  // An update expects one object, so "[]" is rejected here. The last two bodies are well-formed
  // JSON and fail on the type of a single field.
  for (const char* body : {"", "not json", "[]", R"({"deliveryid":"5"})", R"({"deliveryamt":"x"})"}) {
    auto r = server().put(kUpdateWeb, body);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.body, invalid);
  }
  // The body "[]" would be accepted as JSON, so the 400 comes from the content type alone.
  auto wrong_type = testing_support::http(server().port(), "POST", kCreate, "[]", "text/plain");
  EXPECT_EQ(wrong_type.status, 400);
  EXPECT_EQ(db().scalar("SELECT count(*) FROM deliveries"), "0");
}

TEST_F(DeliveriesTest, AFailingDeliveryRollsBackTheWholeRequest) {
  struct Case {
    const char* name;
    // Keys that spoil the second delivery of the request. They are well-typed JSON and pass
    // parsing, so the failure arises in the database and gives a 500 instead of a 400.
    json::object bad;
  } cases[] = {
      {"empty delivery date", {{"deliverydate", ""}}},
      {"empty kms", {{"kms", ""}}},
      {"kms not a number", {{"actualkms", "abc"}}},
      {"duplicate explicit id", {{"deliveryid", 1}}},
  };
  for (const auto& c : cases) {
    // Seeding again for each case restarts the id counter, because PostgreSQL does not give
    // sequence values back on a rollback. The duplicate case needs this: the first delivery must
    // get id 1 for the explicit id 1 of the second to collide.
    seed_world(db());
    // The valid delivery comes first, so its insert, its queue row and its order change have
    // already happened when the second one fails. Finding none of them afterwards shows that the
    // whole request was undone.
    auto r = server().post(kCreate, array_of({delivery(), delivery(json::object(c.bad))}));
    EXPECT_EQ(r.status, 500) << c.name;
    auto j = r.json();
    EXPECT_EQ(j.at("code").as_int64(), 500);
    EXPECT_FALSE(j.at("status").as_bool());
    EXPECT_NE(std::string(j.at("message").as_string()).find("SQLSTATE"), std::string::npos) << r.body;
    EXPECT_FALSE(j.as_object().contains("details"));
    EXPECT_EQ(db().scalar("SELECT count(*) FROM deliveries"), "0") << c.name;
    EXPECT_EQ(db().scalar("SELECT count(*) FROM deliveryqueues"), "0") << c.name;
    EXPECT_EQ(order(500)[0], "created") << c.name;
    // The pending time is checked besides the status word because creation writes both to the
    // order.
    EXPECT_EQ(order(500)[1], "") << c.name;
  }
}

// ---- status updates ----

TEST_F(DeliveriesTest, FullLifeMovesTheOrderTheLocationsAndTheRidersQueue) {
  // The queue without dates shows the current day, so the deliveries must be dated today. The
  // times 08:00 and 09:00 then fix their order in the queue.
  std::string day = today(db());
  auto ids =
      create({delivery({{"userid", 0}, {"orderstatus", "created"}, {"deliverydate", day + " 08:00:00"}}),
              delivery({{"orderheaderid", 501},
                        {"orderid", "1-2"},
                        {"userid", 0},
                        {"orderstatus", "created"},
                        {"deliverydate", day + " 09:00:00"}})});
  // Both ids are kept because the two deliveries part ways: the first is carried through to
  // delivered, the second is cancelled while still pending.
  int64_t first = ids[0], second = ids[1];
  EXPECT_EQ(order(500), (std::vector<std::string>{"created", day + " 08:00:00", "", "", ""}));
  EXPECT_TRUE(queue(100).empty());
  // Without a rider the delivery is in no listing.
  EXPECT_TRUE(list("").as_array().empty());

  // Assigned: the rider's queue holds both, oldest first; the orders become pending.
  for (int64_t id : {first, second}) {
    // The update names the order as well as the delivery, because the order to move is taken from
    // the body. Assigning the rider and setting "pending" together is what brings the delivery
    // into the queue.
    EXPECT_EQ(update({{"deliveryid", id},
                      {"orderheaderid", id == first ? 500 : 501},
                      {"userid", 100},
                      {"orderstatus", "pending"},
                      {"assigntime", "2026-01-10T08:05:00"}}),
              201);
  }
  // The assign time replaces the delivery date that creation had put into the pending column, and
  // it is stored as the text that was sent.
  EXPECT_EQ(order(500), (std::vector<std::string>{"pending", "2026-01-10T08:05:00", "", "", ""}));
  EXPECT_EQ(queue(100), (std::vector<int64_t>{first, second}));
  EXPECT_TRUE(queue(101).empty());

  // Accepted: out of the queue, into the rider's active work; the order stays pending.
  EXPECT_EQ(update({{"deliveryid", first}, {"orderstatus", "accepted"}, {"starttime", "08:10"}}), 201);
  EXPECT_EQ(queue(100), (std::vector<int64_t>{second}));
  EXPECT_EQ(order(500)[0], "pending");
  // A rider listing without a status covers active work and needs both dates. The second delivery
  // is still pending, so it belongs to the queue and not to this list.
  auto active = list("?userid=100&fromdate=" + day + "&todate=" + day);
  EXPECT_EQ(ids_of(active), (std::vector<int64_t>{first}));

  // Picked: the pickup customer location takes the rider's position and the sent address.
  EXPECT_EQ(update({{"deliveryid", first},
                    {"orderheaderid", 500},
                    {"orderstatus", "picked"},
                    {"pickuptime", "08:30"},
                    {"pickuplocationid", 70},
                    {"pickuplat", "13.01"},
                    {"picklon", "80.21"},
                    {"riderslat", "13.02"},
                    {"riderslon", "80.22"},
                    {"address", "New pickup"},
                    {"postcode", "600099"}}),
            201);
  // The location takes riderslat and riderslon (13.02, 80.22), not the pickup coordinates sent in
  // the same body (13.01, 80.21). Suburb, city and state were not sent and keep their old values.
  EXPECT_EQ(location(70),
            (std::vector<std::string>{"New pickup", "S1", "C1", "ST", "600099", "13.02", "80.22"}));
  EXPECT_EQ(location(71)[0], "Old drop");
  EXPECT_EQ(order(500)[0], "pending");
  // The body key "picklon" fills the column pickuplon. The delivery keeps the sent pickup
  // coordinates, while the rider's position went to the customer location, and userid stays 100
  // although this update did not send it.
  EXPECT_EQ(db().query("SELECT pickuptime, pickuplat, pickuplon, pickuplocationid, userid FROM deliveries"
                       " WHERE deliveryid = $1",
                       first)[0],
            (std::vector<std::string>{"08:30", "13.01", "80.21", "70", "100"}));

  // Delivered: the order is delivered with its time; the drop location is corrected.
  EXPECT_EQ(update({{"deliveryid", first},
                    {"orderheaderid", 500},
                    {"orderstatus", "delivered"},
                    {"deliverytime", "2026-01-10T09:00:00"},
                    {"deliverylocationid", 71},
                    {"deliverylat", "13.10"},
                    {"deliverylong", "80.30"},
                    {"deliveryamt", 55.5},
                    {"actualkms", "4.2"},
                    {"riderkms", "4.4"},
                    {"feedback", "ok"}}),
            201);
  // Delivering fills the delivered column and leaves the earlier pending time in place, so the
  // order collects the time of each stage.
  EXPECT_EQ(order(500),
            (std::vector<std::string>{"delivered", "2026-01-10T08:05:00", "2026-01-10T09:00:00", "", ""}));
  // For a drop the coordinates come from deliverylat and deliverylong. The row is chosen by
  // deliverylocationid alone: location 71 belongs to customer 8, while the delivery names customer
  // 7.
  EXPECT_EQ(location(71),
            (std::vector<std::string>{"Old drop", "S2", "C2", "ST", "600002", "13.10", "80.30"}));
  // The planned kms stays "3.50" because it was not sent, while actualkms and riderkms are stored
  // separately.
  EXPECT_EQ(db().query("SELECT orderstatus, deliveryamt::text, actualkms::text, riderkms, feedback, kms::text"
                       " FROM deliveries WHERE deliveryid = $1",
                       first)[0],
            (std::vector<std::string>{"delivered", "55.5", "4.2", "4.4", "ok", "3.50"}));
  // The date range applies to the delivery date, which is today, and not to the delivery time sent
  // with the update.
  auto done = list("?userid=100&status=delivered&fromdate=" + day + "&todate=" + day);
  EXPECT_EQ(ids_of(done), (std::vector<int64_t>{first}));
  // Without a status the list is now empty: the first delivery is delivered and the second still
  // pending, and neither counts as active work.
  EXPECT_TRUE(list("?userid=100&fromdate=" + day + "&todate=" + day).as_array().empty());

  // Cancelled: the other order is cancelled and leaves the queue.
  EXPECT_EQ(update({{"deliveryid", second},
                    {"orderheaderid", 501},
                    {"orderstatus", "cancelled"},
                    {"canceltime", "2026-01-10T09:05:00"}}),
            201);
  // The cancel time lands in its own column, and the pending time from the assignment survives
  // here too.
  EXPECT_EQ(order(501),
            (std::vector<std::string>{"cancelled", "2026-01-10T08:05:00", "", "2026-01-10T09:05:00", ""}));
  EXPECT_TRUE(queue(100).empty());
}

TEST_F(DeliveriesTest, UpdateWritesOnlyNonZeroFieldsAndFollowsTheExactStatusWord) {
  auto ids = create({delivery({{"notes", "ring twice"}, {"deliveryamt", 40}, {"pickuplon", "80.0"}})});
  // Reads the row anew at each call, so the same checks can follow each update. Index 3 is the
  // status word.
  auto stored = [&] {
    return db().query(
        "SELECT notes, deliveryamt::text, pickuplon, orderstatus, userid FROM deliveries WHERE deliveryid = "
        "$1",
        ids[0])[0];
  };
  // Zero and empty values, and the key "pickuplon", leave the stored columns alone.
  EXPECT_EQ(
      update(
          {{"deliveryid", ids[0]}, {"notes", ""}, {"deliveryamt", 0}, {"pickuplon", "99.9"}, {"userid", 0}}),
      201);
  // The status remains "pending" because this update sent none. The key "pickuplon" is accepted on
  // creation, which stored "80.0", but an update uses "picklon" for that column.
  EXPECT_EQ(stored(), (std::vector<std::string>{"ring twice", "40", "80.0", "pending", "100"}));
  // A status word in other letter case changes the delivery but not the order.
  EXPECT_EQ(update({{"deliveryid", ids[0]}, {"orderheaderid", 500}, {"orderstatus", "Delivered"}}), 201);
  EXPECT_EQ(stored()[3], "Delivered");
  // The order reacts to the exact lower-case word "delivered". The delivery itself stores whatever
  // word it was sent.
  EXPECT_EQ(order(500)[0], "pending");
  // Pending without an assign time moves only the status word.
  db().exec("UPDATE orders SET orderstatus = 'created', pending = 'kept' WHERE orderheaderid = 500");
  // The text 'kept' marks the pending column, so an overwrite with an empty value would be
  // noticed. Without an assigntime only the order's status changes.
  EXPECT_EQ(update({{"deliveryid", ids[0]}, {"orderheaderid", 500}, {"orderstatus", "pending"}}), 201);
  EXPECT_EQ(order(500), (std::vector<std::string>{"pending", "kept", "", "", ""}));
}

TEST_F(DeliveriesTest, LocationCorrectionsFollowTheDeliveryType) {
  auto ids = create({delivery()});
  // Exactly "B" suppresses the correction. The longer "BB", the empty string and the lower-case
  // "b" all let it through, so neither a prefix match nor a comparison ignoring case would pass.
  struct Case {
    const char* type;
    bool corrected;
  } cases[] = {{"B", false}, {"BB", true}, {"", true}, {"b", true}};
  for (const auto& c : cases) {
    // The address is put back before each case, otherwise a correction made by the previous case
    // would look like one made by the current case.
    db().exec("UPDATE customerlocations SET latitude = '1.0', address = 'Old pickup' WHERE locationid = 70");
    EXPECT_EQ(update({{"deliveryid", ids[0]},
                      {"orderstatus", "picked"},
                      {"deliverytype", c.type},
                      {"pickuplocationid", 70},
                      {"riderslat", "9.9"},
                      {"address", "Moved"}}),
              201);
    EXPECT_EQ(location(70)[5], c.corrected ? "9.9" : "1.0") << "deliverytype '" << c.type << "'";
    EXPECT_EQ(location(70)[0], c.corrected ? "Moved" : "Old pickup") << "deliverytype '" << c.type << "'";
  }
  // An empty rider position leaves the stored coordinates; no drop location means no change.
  db().exec("UPDATE customerlocations SET latitude = '1.0', address = 'Old pickup' WHERE locationid = 70");
  EXPECT_EQ(
      update({{"deliveryid", ids[0]}, {"orderstatus", "picked"}, {"pickuplocationid", 70}, {"city", "New"}}),
      201);
  // The city is replaced on its own. Latitude and longitude stay "1.0" and "2.0" because no rider
  // position was sent, so a missing position never blanks a known one.
  EXPECT_EQ(location(70),
            (std::vector<std::string>{"Old pickup", "S1", "New", "ST", "600001", "1.0", "2.0"}));
  // The update carries a drop latitude but no deliverylocationid. It still succeeds, and no
  // address row is touched.
  EXPECT_EQ(update({{"deliveryid", ids[0]}, {"orderstatus", "delivered"}, {"deliverylat", "5.5"}}), 201);
  EXPECT_EQ(location(71)[5], "3.0");
}

TEST_F(DeliveriesTest, UpdateOfAnUnknownDeliveryAnswers201AndAFailedStepAnswers409) {
  EXPECT_EQ(update({{"deliveryid", 424242}, {"orderheaderid", 503}, {"orderstatus", "cancelled"}}), 201);
  // The order moves even though no delivery has this id: the order is addressed by orderheaderid,
  // and a delivery update that matches no row is not treated as a failure.
  EXPECT_EQ(order(503)[0], "cancelled");

  auto ids = create({delivery()});
  // "far" is a string, so the body parses, and the failure comes when the database converts it to
  // a number. An update answers this with 409, where creation answers 500.
  auto r = server().put(
      kUpdate,
      json::serialize(json::object{
          {"deliveryid", ids[0]}, {"orderheaderid", 500}, {"orderstatus", "delivered"}, {"kms", "far"}}));
  EXPECT_EQ(r.status, 409);
  auto j = r.json();
  EXPECT_EQ(j.at("code").as_int64(), 409);
  EXPECT_FALSE(j.at("status").as_bool());
  EXPECT_NE(std::string(j.at("message").as_string()).find("numeric"), std::string::npos) << r.body;
  // Order and delivery must both keep "pending": a failed step leaves no part of the update
  // behind.
  EXPECT_EQ(order(500)[0], "pending");
  EXPECT_EQ(db().scalar("SELECT orderstatus FROM deliveries"), "pending");
}

// ---- listings ----

class DeliveryListingsTest : public DeliveriesTest {
 protected:
  // The listings only read: the rows are seeded once for all of them.
  static void SetUpTestSuite() { seed_listings(); }
  // Replaces the per-test seeding of the base fixture. Without this empty override each test would
  // truncate the shared rows while ids() still held their ids.
  void SetUp() override {}

  // d1..d7, all dated 2026-01-10 unless noted:
  //  d1 tenant 1, store 11, partner 3, customer 7, rider 100, area 5, "accepted", drop customer 7
  //  d2 tenant 1, store 12, partner 3, customer 8, rider 100, area 5, "picked", 2026-01-12
  //  d3 tenant 1, store 11, partner 4, customer 7, rider 101, area 5, "delivered", drop customer 99 (unknown)
  //  d4 tenant 2, store 21, partner 3, customer 7, rider 100, area 6 (no configuration), "accepted"
  //  d5 tenant 1, store 11, partner 3, customer 7, rider 0 (none), area 5, "pending"
  //  d6 tenant 1, store 11, partner 4, customer 8, rider 100, area 5, "delivered", 2026-01-09
  static void seed_listings() {
    seed_world(db());
    // The order of the list defines the numbering: the first object becomes d1 and the last d6.
    // The fields not overridden come from delivery(), so all six share order 500, partner 3
    // applies where no other is given, and so on.
    ids() = create({
        delivery({{"orderstatus", "accepted"}, {"pickupcustomer", "fresh mart"}}),
        delivery({{"locationid", 12},
                  {"customerid", 8},
                  {"orderstatus", "picked"},
                  {"deliverydate", "2026-01-12 10:00:00"},
                  {"deliverycustomer", "Bala"}}),
        delivery({{"partnerid", 4},
                  {"userid", 101},
                  {"orderstatus", "delivered"},
                  {"deliverycustomerid", 99},
                  {"orderid", "1-9"}}),
        delivery({{"tenantid", 2}, {"locationid", 21}, {"applocationid", 6}, {"orderstatus", "accepted"}}),
        delivery({{"userid", 0}, {"orderstatus", "pending"}}),
        delivery({{"partnerid", 4},
                  {"customerid", 8},
                  {"orderstatus", "delivered"},
                  {"deliverydate", "2026-01-09 23:00:00"}}),
    });
  }
  // The vector lives in a static function, so it is created on first use and keeps its content
  // between the tests of the suite. Seeding assigns it as a whole, which replaces the ids of an
  // earlier seed.
  static std::vector<int64_t>& ids() {
    static std::vector<int64_t> ids;
    return ids;
  }
  // Turns the one-based names of the comment above into an index: d(1) is ids()[0]. Valid numbers
  // are 1 to 6, and the rows must have been seeded first.
  static int64_t d(int n) { return ids()[static_cast<size_t>(n - 1)]; }
  // Keeps the given order, so of({3, 1}) expects d3 before d1.
  static std::vector<int64_t> of(std::initializer_list<int> ns) {
    std::vector<int64_t> out;
    for (int n : ns) {
      out.push_back(d(n));
    }
    return out;
  }
};

// Listings over rows a test changes first: seeded anew for each test.
class DeliveryListingUpdatesTest : public DeliveryListingsTest {
 protected:
  // Hides the suite-level seeding of the base fixture, which would be wasted work because SetUp
  // seeds before each test.
  static void SetUpTestSuite() {}
  void SetUp() override { seed_listings(); }
};
TEST_F(DeliveryListingsTest, TheQueryParametersChooseTheAudience) {
  // Newest first means last created: d6, dated 2026-01-09, precedes d2, dated 2026-01-12. d5 has
  // no rider and appears in none of the cases. Which parameter wins shows in the rows: partnerid=3
  // with customerid=7 still lists d2 of customer 8, and partnerid=0 counts as not given.
  struct Case {
    std::string query;
    std::vector<int> expected;  // newest first
    bool wide;                  // the wide form names the service area
    // Listings that fill the token leave out d3, whose drop customer has no row. The listing by
    // tenant alone keeps d3 and leaves the token empty.
    bool customertoken;
    bool ridercontact;
  } cases[] = {
      {"?tenantid=1&locationid=11&partnerid=3", {6, 1}, false, true, true},  // d3: unknown drop customer
      {"?tenantid=1", {6, 3, 2, 1}, false, false, true},
      {"?locationid=11", {6, 4, 2, 1}, false, true, true},  // the platform listing: store id alone is ignored
      {"?tenantid=abc", {6, 4, 2, 1}, false, true, true},
      {"", {6, 4, 2, 1}, false, true, true},
      {"?partnerid=3&customerid=7", {2, 1}, true, false, false},  // d4 lacks a configured area
      {"?customerid=7&partnerid=0", {3, 1}, true, false, false},
      {"?customerid=7&partnerid=4", {6, 3}, true, false, false},  // the partner listing comes first
      {"?applocationid=5", {6, 3, 2, 1}, false, false, false},
      {"?applocationid=6", {4}, false, false, false},
      {"?appuserid=900", {6, 3, 2, 1}, true, false, false},
      {"?appuserid=902", {}, true, false, false},  // inactive configuration row
      {"?userid=100&fromdate=2026-01-01&todate=2026-01-31", {2, 1}, true, false, false},
  };
  for (auto& c : cases) {
    auto rows = list(c.query);
    std::vector<int64_t> want;
    for (int n : c.expected) {
      // Expected rows are written as d numbers and translated here, because the real ids are known
      // only after seeding.
      want.push_back(d(n));
    }
    EXPECT_EQ(ids_of(rows), want) << c.query;
    for (const auto& row : rows.as_array()) {
      const auto& o = row.as_object();
      // Each line compares a property of the row with the flag of the case, so it fails both when
      // a value is missing and when it is filled in the wrong form.
      EXPECT_EQ(o.at("applocation").as_string() == "Downtown", c.wide) << c.query;
      EXPECT_EQ(!o.at("customertoken").as_string().empty(), c.customertoken) << c.query;
      EXPECT_EQ(!o.at("ridercontact").as_string().empty(), c.ridercontact) << c.query;
      // All seeded deliveries have an order amount of 250.5, so a zero means that this form does
      // not carry the amount.
      EXPECT_EQ(o.at("orderamount").to_number<double>() != 0, !c.wide) << c.query;
      // Creation wrote a queue row for each delivery, yet the listings report the key with 0.
      EXPECT_EQ(o.at("queueid").as_int64(), 0);
    }
  }
}

TEST_F(DeliveryListingsTest, RowsCarryEveryKeyInOrderWithTheirJoinedNames) {
  // Store 11 and "accepted" leave d1 alone. The array is copied or moved into a local variable, so
  // the reference taken below stays valid after the temporary returned by list() is gone.
  auto full = list("?tenantid=1&locationid=11&status=accepted").as_array();
  ASSERT_EQ(full.size(), 1u);
  const auto& f = full[0].as_object();
  // Both forms have the same 74 keys, so a client can read either one. What a form does not join
  // appears with an empty or zero value instead of being left out.
  EXPECT_EQ(f.size(), 74u);
  EXPECT_EQ(f.begin()->key(), "deliveryid");
  EXPECT_TRUE(f.contains("Pickupaddress"));
  // Creation accepts both spellings of this key, but the output uses the capital P alone.
  EXPECT_FALSE(f.contains("pickupaddress"));
  EXPECT_EQ(f.at("Pickupaddress").as_string(), "1 Main Street");
  // The stored "2026-01-10 10:00:00" is written with "T" and "Z" and the hour is not shifted.
  EXPECT_EQ(f.at("deliverydate").as_string(), "2026-01-10T10:00:00Z");
  EXPECT_EQ(f.at("kms").as_string(), "3.50");
  EXPECT_EQ(f.at("orderamount").to_number<double>(), 250.5);
  EXPECT_EQ(f.at("itemcount").as_int64(), 2);
  EXPECT_EQ(f.at("tenantname").as_string(), "Fresh Mart");
  EXPECT_EQ(f.at("ridername").as_string(), "Ravi");
  EXPECT_EQ(f.at("ridercontact").as_string(), "5550100");
  EXPECT_EQ(f.at("customertoken").as_string(), "ctok-7");
  // The store name is empty in this form although store 11 has one. The wide form below fills it.
  EXPECT_EQ(f.at("locationname").as_string(), "");

  // d4 also has partner 3 and is accepted, but its area 6 has no configuration row, so one row
  // remains.
  auto wide = list("?partnerid=3&status=accepted").as_array();
  ASSERT_EQ(wide.size(), 1u);
  const auto& w = wide[0].as_object();
  EXPECT_EQ(w.size(), 74u);
  EXPECT_EQ(w.at("applocation").as_string(), "Downtown");
  EXPECT_EQ(w.at("tenantcontactno").as_string(), "9000");
  EXPECT_EQ(w.at("tenanttoken").as_string(), "tok-t1");
  EXPECT_EQ(w.at("tenantsuburb").as_string(), "Adyar");
  EXPECT_EQ(w.at("tenantcity").as_string(), "Chennai");
  EXPECT_EQ(w.at("locationname").as_string(), "Main Street");
  EXPECT_EQ(w.at("locationcontactno").as_string(), "4411");
  EXPECT_EQ(w.at("locationsuburb").as_string(), "Adyar");
  EXPECT_EQ(w.at("userfcmtoken").as_string(), "fcm-100");
  // The delivery was created with an item count of 2. The wide form reports 0, as it does for the
  // order amount.
  EXPECT_EQ(w.at("itemcount").as_int64(), 0);
  EXPECT_EQ(w.at("deliveryamt").as_int64(), 40);
  EXPECT_EQ(w.at("paymenttype").as_int64(), 43);
}

TEST_F(DeliveryListingsTest, FiltersByStatusDatesAndKeyword) {
  // "%25" decodes to "%", which matches any text in a LIKE pattern. "FRESH" finds nothing because
  // case counts. For store 11, "fresh" finds d1 through its pickup customer "fresh mart", and
  // "Fresh Mart" finds d1 as well, this time through the tenant name. A range with equal dates
  // covers that whole day: d6 at 23:00 is found.
  struct Case {
    std::string query;
    std::vector<int> expected;
  } cases[] = {
      {"?tenantid=1&status=delivered", {6, 3}},
      {"?tenantid=1&status=Delivered", {}},
      {"?tenantid=1&fromdate=2026-01-10&todate=2026-01-10", {3, 1}},
      {"?tenantid=1&fromdate=2026-01-10", {6, 3, 2, 1}},   // one date alone is no range
      {"?tenantid=1&fromdate=bad&todate=2026-01-10", {}},  // a failed statement is an empty list
      {"?tenantid=1&keyword=%25", {6, 3, 2, 1}},
      {"?tenantid=1&keyword=Bala", {2}},
      {"?tenantid=1&keyword=1-9", {3}},
      {"?tenantid=1&keyword=FRESH", {}},
      {"?tenantid=1&locationid=11&keyword=fresh", {1}},
      {"?tenantid=1&locationid=11&keyword=Fresh%20Mart", {6, 1}},  // tenant name is a keyword column there
      {"?partnerid=4&keyword=nothing-like-this", {6, 3}},          // partner listing ignores the keyword
      {"?applocationid=5&status=picked&fromdate=2026-01-12&todate=2026-01-12&keyword=Bala", {2}},
      {"?fromdate=2026-01-09&todate=2026-01-09", {6}},
      {"?customerid=8&status=delivered", {6}},
      {"?appuserid=901&keyword=Corner", {}},
  };
  for (auto& c : cases) {
    std::vector<int64_t> want;
    for (int n : c.expected) {
      want.push_back(d(n));
    }
    EXPECT_EQ(ids_of(list(c.query)), want) << c.query;
  }
}

TEST_F(DeliveryListingsTest, PagingRules) {
  // Pages count from 1 and skip (pageno - 1) * pagesize rows. With pagesize=1 and pageno=3 two
  // rows of 6, 3, 2, 1 are skipped, which leaves d2; with pagesize=10 and pageno=0 the offset
  // would be -10.
  struct Case {
    std::string query;
    std::vector<int> expected;
  } cases[] = {
      {"?tenantid=1&pagesize=2", {6, 3}},
      {"?tenantid=1&pagesize=2&pageno=2", {2, 1}},
      {"?tenantid=1&pagesize=2&pageno=", {6, 3}},  // empty page number takes the default 1
      {"?tenantid=1&pagesize=10&pageno=0", {}},    // negative offset fails: empty list
      {"?tenantid=1&pagesize=-1", {}},             // negative limit fails here...
      {"?partnerid=4&pagesize=-1", {6, 3}},        // ...and means no paging for partners
      {"?applocationid=5&pagesize=-1", {6, 3, 2, 1}},
      {"?applocationid=5&pagesize=1&pageno=3", {2}},
      {"?customerid=7&pagesize=-1", {}},
      {"?pagesize=1", {6}},
  };
  for (auto& c : cases) {
    std::vector<int64_t> want;
    for (int n : c.expected) {
      want.push_back(d(n));
    }
    EXPECT_EQ(ids_of(list(c.query)), want) << c.query;
  }
}

TEST_F(DeliveryListingUpdatesTest, RiderListingNeedsDatesAndOrdersByItsPaging) {
  db().exec(
      "UPDATE deliveries SET orderstatus = 'delivered', userid = 100");  // every delivery is rider 100's
  // The range covers all seeded dates, 2026-01-09 to 2026-01-12, so the cases below differ by
  // status, area and paging but not by date.
  const std::string range = "&fromdate=2026-01-01&todate=2026-01-31";
  // For a rider a missing date empties the list, even with the other date present. The tenant
  // listing instead ignores a lone date and returns its rows.
  EXPECT_TRUE(list("?userid=100").as_array().empty());
  EXPECT_TRUE(list("?userid=100&status=delivered&todate=2026-01-31").as_array().empty());
  // By status without paging: oldest first; with paging: newest first.
  EXPECT_EQ(ids_of(list("?userid=100&status=delivered" + range)), of({1, 2, 3, 5, 6}));  // d4: area 6
  // Twenty rows per page hold all five deliveries, so the mere presence of paging turns the order
  // around.
  EXPECT_EQ(ids_of(list("?userid=100&status=delivered&pagesize=20" + range)), of({6, 5, 3, 2, 1}));
  // Page 2 of size 2 skips d6 and d5 and returns d3 and d2.
  EXPECT_EQ(ids_of(list("?userid=100&status=delivered&pagesize=2&pageno=2" + range)), of({3, 2}));
  // Without a status only the active work counts, newest first.
  EXPECT_TRUE(list("?userid=100" + range).as_array().empty());
  // "arrived" counts as active work, like "accepted" and "picked", while the other deliveries stay
  // "delivered" and drop out.
  db().exec("UPDATE deliveries SET orderstatus = 'arrived' WHERE deliveryid IN ($1, $2)", d(1), d(3));
  EXPECT_EQ(ids_of(list("?userid=100" + range)), of({3, 1}));
  // The rider listing ignores the keyword: "zzz" matches nothing, yet both rows remain.
  EXPECT_EQ(ids_of(list("?userid=100&keyword=zzz" + range)), of({3, 1}));
}

TEST_F(DeliveryListingUpdatesTest, QueueListsTodaysPendingDeliveriesOldestFirst) {
  std::string day = today(db()), before = yesterday(db());
  // Turns two deliveries into pending work of rider 101 on a given date. The statement has two id
  // placeholders, so a single delivery is passed twice, as for d1 below.
  const std::string to_rider =
      "UPDATE deliveries SET orderstatus = 'pending', userid = 101, deliverydate = $1 WHERE deliveryid IN "
      "($2, $3)";
  db().exec(to_rider, day + " 12:00:00", d(6), d(2));
  db().exec(to_rider, before + " 12:00:00", d(1), d(1));
  // d1 is pending for the same rider but dated yesterday, so it stays out. d2 and d6 share the
  // same time and come in the order of their ids.
  EXPECT_EQ(queue(101), of({2, 6}));
  // With both dates given the range replaces the default day, and yesterday's d1 comes first.
  EXPECT_EQ(queue(101, "&fromdate=" + before + "&todate=" + day), of({1, 2, 6}));
  EXPECT_EQ(queue(101, "&fromdate=" + before), of({2, 6}));  // one date alone: today
  // Of the rows rider 100 had, d4 is the one left, and it is accepted and not pending.
  EXPECT_TRUE(queue(100).empty());

  auto empty = server().get(std::string(kQueue) + "?userid=100");
  // The whole body is compared to pin down that an empty queue is written as [] and not as null.
  EXPECT_EQ(empty.body, R"({"code":200,"details":[],"message":"Success","status":true})");

  // A date that cannot be parsed makes the statement fail. The queue reports this as a 500 with
  // the database message, where the delivery listings answer 200 with an empty list.
  auto bad = server().get(std::string(kQueue) + "?userid=101&fromdate=bad&todate=2026-01-01");
  EXPECT_EQ(bad.status, 500);
  auto j = bad.json();
  EXPECT_EQ(j.at("code").as_int64(), 500);
  EXPECT_FALSE(j.at("status").as_bool());
  EXPECT_FALSE(j.as_object().contains("details"));
  EXPECT_NE(std::string(j.at("message").as_string()).find("SQLSTATE"), std::string::npos);
}

TEST_F(DeliveryListingsTest, ListingsWriteTheirDiagnostics) {
  // Each of these calls picks a different listing, and the results are ignored because only the
  // text the server writes counts. The rider call has no dates and lists nothing, but its heading
  // is still expected.
  list("?tenantid=1&status=accepted");
  list("?tenantid=1&locationid=11");
  list("?partnerid=3");
  list("?userid=100&pagesize=5");
  list("?appuserid=900");
  list("");
  // The output is read after the last call and searched for fragments, so text from other requests
  // in between does not matter. Headings are looked for on standard output; the store, partner and
  // platform query texts on standard error.
  std::string out = server().stdout_text(), err = server().stderr_text();
  EXPECT_NE(out.find("🔍 Fetching Tenant Deliveries\nFinal query: SELECT a.*"), std::string::npos) << out;
  EXPECT_NE(out.find("Params: [1 accepted]"), std::string::npos);
  EXPECT_NE(out.find("🔍 Fetching Partner Deliveries"), std::string::npos);
  EXPECT_NE(out.find("Rider Deliveriesv2"), std::string::npos);
  EXPECT_NE(out.find("Appsuser Deliveries -new"), std::string::npos);
  EXPECT_NE(err.find("Tenant+Location Query: SELECT"), std::string::npos) << err;
  EXPECT_NE(err.find("Final Partner Query: SELECT"), std::string::npos);
  EXPECT_NE(err.find(" Params: [3]"), std::string::npos);
  EXPECT_NE(err.find("With params: []"), std::string::npos);
}
