// The stock ledger and stock requests through the real server: recording movements, balances
// per product, the daily statement of a store, and requests whose receipt books stock once.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

using testing_support::ServerTest;
using testing_support::TestDatabase;
namespace bj = boost::json;

namespace {

constexpr const char* kCreateStock = "/live/api/v1/web/products/createproductstock";
constexpr const char* kStocks = "/live/api/v1/web/products/getproductstocks";
constexpr const char* kStatement = "/live/api/v1/web/products/getstockstatement";
constexpr const char* kCreateRequest = "/live/api/v1/web/products/createstockrequest";
constexpr const char* kRequests = "/live/api/v1/web/products/getstockrequests";
constexpr const char* kUpdateRequest = "/live/api/v1/web/products/updatestockrequest";

// A day relative to the server's today (its sessions run in Asia/Kolkata) at a time of day, as
// timestamp text.
std::string day(TestDatabase& db, int offset, const std::string& time = "10:00") {
  // A date plus an integer moves by whole days, and adding a time gives a timestamp without a
  // zone. An offset of -1 with "23:59:59" is therefore the last second of yesterday in India,
  // whatever zone the machine running the test is in.
  return db.scalar("SELECT ((now() AT TIME ZONE 'Asia/Kolkata')::date + $1::int + $2::time)::text", offset,
                   time);
}

// Short because it is used inside concatenated SQL and expected texts, such as n(101) + "/" +
// n(10) for "101/10".
std::string n(int64_t v) {
  return std::to_string(v);
}

// The stock suites' rows: a product without a subcategory of its own is out of stock until a
// movement says otherwise; a request is created and updated at the same moment.
struct Seed {
  // Held by reference, so the database must outlive the seed. It is declared before `rows` because
  // members are initialised in declaration order and `rows` is built from it.
  TestDatabase& db;
  fixtures::Seed rows{db};

  void tenant(int64_t id, const std::string& name) { rows.tenant({.tenantid = id, .tenantname = name}); }
  void subcategory(int64_t id, const std::string& name) {
    rows.product_subcategory({.subcatid = id, .subcatname = name});
  }
  // The status starts as "outofstock", so a later "available" shows that the server changed it. A
  // test that needs an available product from the start passes the status itself.
  void product(int64_t id, int64_t tenant, int64_t subcategory, const std::string& name,
               const std::string& status = "outofstock") {
    rows.product({.productid = id,
                  .tenantid = tenant,
                  .subcategoryid = subcategory,
                  .productname = name,
                  .productstatus = status});
  }
  void offer(int64_t product, int64_t tenant, int64_t location) {
    rows.offer({.tenantid = tenant, .locationid = location, .productid = product});
  }
  // The type is stored as given, without folding case, so a test can seed "IN" or "Out" beside
  // "in" and "out". `when` is timestamp text, either fixed or made by day().
  void movement(int64_t product, int64_t tenant, int64_t location, const std::string& type, int64_t qty,
                const std::string& when) {
    rows.movement({.tenantid = tenant,
                   .locationid = location,
                   .productid = product,
                   .stocktype = type,
                   .quantity = qty,
                   .stockdate = when});
  }
  // `created` is timestamp text; "now" is the moment of the insert.
  int64_t request(int64_t tenant, int64_t location, int64_t product, int64_t qty, const std::string& status,
                  const std::string& created = "now", const std::string& productname = "") {
    // One text fills both timestamps. A later difference between created and updated therefore
    // comes from the server's update, which the receiving test relies on. The returned id is what
    // updatestockrequest expects as requestid.
    return rows.stock_request({.tenantid = tenant,
                               .locationid = location,
                               .productid = product,
                               .qty = qty,
                               .status = status,
                               .productname = productname,
                               .created = created,
                               .updated = created});
  }
  // Reads the table itself and not an endpoint, so the check doesn't depend on the server's own
  // reading code.
  std::string product_status(int64_t product) {
    return db.scalar("SELECT productstatus FROM products WHERE productid = $1", product);
  }
  // The count comes back as text, so callers compare it with "0" or "2" and not with a number.
  std::string movements_of(int64_t product) {
    return db.scalar("SELECT COUNT(*) FROM productstocks WHERE productid = $1", product);
  }
  // Fails every update of `table` whose key column equals `id`, to show what a failed write leaves.
  void fail_updates(const std::string& table, const std::string& key, int64_t id) {
    // Table and id are both part of the name, so refusing products row 112 creates
    // fail_products_112 and can't clash with the refusal of another row. Nothing here drops the
    // trigger, so the id should be one that no other test needs to update.
    std::string fn = "fail_" + table + "_" + n(id);
    // Values are pasted in because CREATE FUNCTION takes no bind parameters. The trigger runs
    // before each updated row and raises only for the chosen key; RETURN NEW lets updates of other
    // rows go through unchanged. The message, for example "refused update of 112", is what a test
    // can look for in the server's answer.
    db.exec("CREATE FUNCTION " + fn + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF OLD." + key +
            " = " + n(id) + " THEN RAISE EXCEPTION 'refused update of " + n(id) +
            "'; END IF; RETURN NEW; END $$; " + "CREATE TRIGGER " + fn + " BEFORE UPDATE ON " + table +
            " FOR EACH ROW EXECUTE FUNCTION " + fn + "()");
  }
};

// Keeps the order of the list, so comparing the result with a vector checks sorting as well as
// content. It throws if the value is not an array, if a row lacks the key or if the value is not
// an integer, which fails the test.
std::vector<int64_t> column_of(const bj::value& list, const char* key) {
  std::vector<int64_t> out;
  for (const auto& row : list.as_array()) {
    out.push_back(row.at(key).as_int64());
  }
  return out;
}

// The body of one movement as a client sends it. Date, status and id are left out, so a test that
// cares about one of them adds it to the returned object.
bj::object movement(int64_t tenant, int64_t location, int64_t product, const std::string& type, int64_t qty) {
  return bj::object{{"tenantid", tenant},
                    {"locationid", location},
                    {"productid", product},
                    {"stocktype", type},
                    {"quantity", qty}};
}

}  // namespace

class StockTest : public ServerTest {
 protected:
  // GoogleTest builds a new fixture object for each test, so this initialiser runs per test. What
  // it inserts goes to the database behind db(), which is why the tests of this suite use separate
  // product ids.
  Seed seed{db()};
};

// ---- recording movements ----

TEST_F(StockTest, RecordsMovementsStampedNowAndMarksTheirProductsAvailable) {
  seed.product(101, 7, 0, "Rice");
  seed.product(102, 7, 0, "Dal");
  // Salt gets no movement below; it is the control that shows unrelated products keep their
  // status.
  seed.product(103, 7, 0, "Salt");
  bj::object first = movement(7, 70, 101, "in", 10);
  // A date in the past is sent to show that it is replaced: the answer must carry today's date.
  // The status sent on the next line is kept instead.
  first["stockdate"] = "2001-01-01T00:00:00Z";
  first["status"] = "checked";
  // Two movements of one product in the same batch, in opposite directions, and one of another
  // product: three rows are expected, not one per product.
  bj::array body{first, movement(7, 70, 101, "out", 3), movement(7, 70, 102, "in", 5)};

  auto r = server().post(kCreateStock, bj::serialize(body));
  ASSERT_EQ(r.status, 200) << r.body;
  // rfind with position 0 matches only at the start, so this is a "starts with" check. It reads
  // the raw text because the parsed value would not show that code comes first and productstockid
  // leads each movement.
  EXPECT_EQ(r.body.rfind("{\"code\":201,\"details\":[{\"productstockid\":", 0), 0u) << r.body;
  auto v = r.json();
  EXPECT_EQ(v.at("message"), "Product stocks created successfully");
  EXPECT_EQ(v.at("status"), true);
  auto details = v.at("details").as_array();
  ASSERT_EQ(details.size(), 3u);
  // Taken in UTC because the answered dates end in Z. The Indian date would differ from it between
  // midnight and 05:30 in India.
  std::string today = db().scalar("SELECT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD')");
  for (const auto& m : details) {
    std::string stockdate(m.at("stockdate").as_string());
    EXPECT_EQ(stockdate.substr(0, 10), today) << stockdate;
    EXPECT_EQ(stockdate.back(), 'Z') << stockdate;
    // Each answered movement is compared with the row stored under its id. For the first one both
    // sides read "101/10/in/checked". Joining with || gives NULL as soon as one column is NULL, so
    // the stored status has to be a text, even if an empty one.
    EXPECT_EQ(db().scalar("SELECT productid || '/' || quantity || '/' || stocktype || '/' || status FROM "
                          "productstocks WHERE productstockid = $1",
                          m.at("productstockid").as_int64()),
              n(m.at("productid").as_int64()) + "/" + n(m.at("quantity").as_int64()) + "/" +
                  std::string(m.at("stocktype").as_string()) + "/" + std::string(m.at("status").as_string()));
  }
  EXPECT_EQ(details[0].at("status"), "checked");
  // One distinct value means the whole batch shares a single timestamp. The count covers all rows
  // of tenant 7, so it needs a database where no earlier test recorded movements for that tenant.
  EXPECT_EQ(db().scalar("SELECT COUNT(DISTINCT stockdate) FROM productstocks WHERE tenantid = 7"), "1");
  // Every movement marks its product available, an "out" as much as an "in".
  EXPECT_EQ(seed.product_status(101), "available");
  EXPECT_EQ(seed.product_status(102), "available");
  // Salt was not in the batch, so the status change reaches no further than the products that
  // moved.
  EXPECT_EQ(seed.product_status(103), "outofstock");
}

TEST_F(StockTest, RefusesBodiesThatAreNotListsOfMovements) {
  // In turn: no body, cut-off JSON, a single object where a list is needed, a number sent as text,
  // and a fraction where an integer is needed. The last two are valid JSON, so they must be
  // refused by their types.
  const char* bodies[] = {"", "{", "{\"productid\": 1}", "[{\"quantity\": \"5\"}]", "[{\"productid\": 1.5}]"};
  for (const char* body : bodies) {
    auto r = server().post(kCreateStock, body);
    // A malformed body changes the HTTP status itself. A failure while storing, tested next,
    // answers HTTP 200 and puts 500 in the body's code.
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.body, "{\"code\":400,\"message\":\"Invalid request body\",\"status\":false}") << body;
  }
  // Product 1 is the id in the object body, and also what 1.5 would become if it were cut to an
  // integer, so a lenient reading of either would leave a row here.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM productstocks WHERE productid = 1"), "0");
}

TEST_F(StockTest, AFailedStatusChangeRecordsNoneOfTheMovements) {
  seed.product(111, 7, 0, "Oil");
  seed.product(112, 7, 0, "Ghee");
  // Only the update of 112 is refused. Product 111 has nothing wrong with it, so its missing
  // movement and unchanged status below show that the batch stands or falls as one.
  seed.fail_updates("products", "productid", 112);
  bj::array body{movement(7, 70, 111, "in", 4), movement(7, 70, 112, "in", 6)};

  auto r = server().post(kCreateStock, bj::serialize(body));
  // The HTTP status stays 200 here; the failure shows in the body's code. The message is a fixed
  // text and doesn't contain the trigger's own words.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"code\":500,\"message\":\"Failed to create product stocks\",\"status\":false}");
  EXPECT_EQ(seed.movements_of(111), "0");
  EXPECT_EQ(seed.movements_of(112), "0");
  // The status change of 111 belongs to the same unit of work as the movements, so it is gone as
  // well.
  EXPECT_EQ(seed.product_status(111), "outofstock");
}

TEST_F(StockTest, AnExplicitMovementIdDoesNotCollideWithLaterMovements) {
  seed.product(121, 7, 0, "Sugar");
  bj::object explicit_id = movement(7, 70, 121, "in", 1);
  // A client may choose the id itself. The value is far above the ids handed out so far, so the
  // next generated id shows whether numbering moved past it.
  explicit_id["productstockid"] = 700000;
  auto r = server().post(kCreateStock, bj::serialize(bj::array{explicit_id}));
  ASSERT_EQ(r.json().at("code"), 201) << r.body;
  EXPECT_EQ(r.json().at("details").at(0).at("productstockid"), 700000);

  r = server().post(kCreateStock, bj::serialize(bj::array{movement(7, 70, 121, "in", 2)}));
  ASSERT_EQ(r.json().at("code"), 201) << r.body;
  // Asks for a greater id and not for exactly 700001, because PostgreSQL sequences may skip
  // numbers.
  EXPECT_GT(r.json().at("details").at(0).at("productstockid").as_int64(), 700000);

  // The same id again is refused, and the batch it came in records nothing.
  r = server().post(kCreateStock, bj::serialize(bj::array{movement(7, 70, 121, "in", 3), explicit_id}));
  EXPECT_EQ(r.json().at("code"), 500) << r.body;
  // The two accepted movements remain. The batch put a valid movement of quantity 3 before the
  // repeated id, so a partly kept batch would give 3 rows here.
  EXPECT_EQ(seed.movements_of(121), "2");
}

// ---- balances per product ----

class ProductStocksTest : public ServerTest {
 protected:
  // Runs once before the first test of the suite. The tests below only send GET requests, so they
  // can share these rows and run in any order.
  static void SetUpTestSuite() {
    Seed s{db()};
    s.subcategory(31, "Greens");
    s.subcategory(32, "Fruit");
    // Spinach has a NULL description and no brandid or approve, while Kale below has an empty
    // description and both values set. Together they show how the listing answers NULL, empty and
    // present values.
    s.rows.product({.productid = 301,
                    .tenantid = 8,
                    .subcategoryid = 31,
                    .productname = "Spinach",
                    .productdesc = nullptr,
                    .productcost = 12.5,
                    .productstatus = "available"});
    s.rows.product({.productid = 302,
                    .tenantid = 8,
                    .subcategoryid = 31,
                    .productname = "Kale",
                    .productdesc = "",
                    .brandid = 4,
                    .approve = 1,
                    .productstatus = "available"});
    // It has 9 in at store 80 and still appears in none of the expected lists: a product is listed
    // only if its subcategory row is found.
    s.product(303, 8, 99, "Orphan");  // its subcategory does not exist
    s.product(304, 8, 32, "Mango");
    // Store 80: 301 has 10 in and 4 out; its "IN" counts nowhere here but is its latest movement.
    s.movement(301, 8, 80, "in", 10, "2024-05-01 09:00");
    // With the 10 before it this leaves 10 - 4 = 6 for tenant 8 at store 80.
    s.movement(301, 8, 80, "out", 4, "2024-05-02 09:00");
    // The balance counts the lower-case types exactly; adding this row would give 13. Being the
    // newest movement at the store, it still decides the answered stockdate and stocktype.
    s.movement(301, 8, 80, "IN", 7, "2024-05-03 08:30");
    // An "out" with no "in" before it, which leads to a balance of -2; the listing doesn't stop at
    // zero.
    s.movement(302, 8, 80, "out", 2, "2024-05-01 09:00");
    s.movement(303, 8, 80, "in", 9, "2024-05-01 09:00");
    // Store 81.
    s.movement(301, 8, 81, "in", 5, "2024-05-04 11:00");
    // This row and the next are identical and both must count, giving 6. A query that merged equal
    // rows would answer 3.
    s.movement(304, 8, 81, "in", 3, "2024-05-02 11:00");
    s.movement(304, 8, 81, "in", 3, "2024-05-02 11:00");
    // Another tenant's movement of the same product.
    s.movement(301, 9, 80, "in", 100, "2024-05-05 11:00");
  }
};

TEST_F(ProductStocksTest, ListsEachProductOnceWithItsBalanceAndLatestMovement) {
  auto r = server().get(std::string(kStocks) + "?tenantid=8&locationid=80");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body.rfind("{\"code\":200,\"data\":[", 0), 0u) << r.body;
  auto v = r.json();
  EXPECT_EQ(v.at("message"), "Product stocks fetched successfully");
  auto data = v.at("data");
  // The highest product id comes first. The order is asserted before anything else because the
  // lookups by index below depend on it: 0 is Kale, 1 is Spinach.
  ASSERT_EQ(column_of(data, "productid"), (std::vector<int64_t>{302, 301}));
  EXPECT_EQ(column_of(data, "quantity"), (std::vector<int64_t>{-2, 6}));

  auto spinach = data.at(1).as_object();
  // The stored time had no zone and comes back with a Z and the same clock time; it is not
  // shifted.
  EXPECT_EQ(spinach.at("stockdate"), "2024-05-03T08:30:00Z");
  EXPECT_EQ(spinach.at("stocktype"), "IN");
  EXPECT_EQ(spinach.at("tenantid"), 8);
  EXPECT_EQ(spinach.at("locationid"), 80);
  // A line stands for a product's balance, here drawn from three movements, and answers 0 as its
  // movement id.
  EXPECT_EQ(spinach.at("productstockid"), 0);
  // The key starts with a capital, unlike its neighbours. JSON keys are case-sensitive, so clients
  // depend on this spelling.
  EXPECT_EQ(spinach.at("Subcategoryname"), "Greens");
  EXPECT_EQ(spinach.at("categoryname"), "");
  EXPECT_EQ(spinach.at("productcost"), 12.5);
  EXPECT_FALSE(spinach.contains("productdesc"));  // NULL
  EXPECT_FALSE(spinach.contains("brandid"));
  // Unset values are not treated alike: brandid and a NULL description are left out of the object,
  // while approve stays in it as null. at() would throw if the key were missing.
  EXPECT_TRUE(spinach.at("approve").is_null());

  auto kale = data.at(0).as_object();
  EXPECT_EQ(kale.at("productdesc"), "");  // empty, not NULL
  EXPECT_EQ(kale.at("brandid"), 4);
  EXPECT_EQ(kale.at("approve"), 1);
}

TEST_F(ProductStocksTest, FiltersAreEachOptional) {
  struct Case {
    std::string query;
    std::vector<int64_t> products;
    std::vector<int64_t> quantities;
  };
  // The balance of 301 shows which movements each filter lets in: 10 - 4 = 6 at store 80, 6 + 5 =
  // 11 with store 81, 6 + 100 = 106 at store 80 across tenants, and 111 with no filter. An empty
  // tenantid counts as no filter, not as tenant 0. Mango is 3 + 3 = 6 in each case that includes
  // store 81.
  const Case cases[] = {
      {"?tenantid=8", {304, 302, 301}, {6, -2, 11}},
      {"?tenantid=8&locationid=81", {304, 301}, {6, 5}},
      {"?locationid=80", {302, 301}, {-2, 106}},
      {"?tenantid=", {304, 302, 301}, {6, -2, 111}},
      {"?tenantid=404", {}, {}},
  };
  for (const Case& c : cases) {
    auto r = server().get(kStocks + c.query);
    ASSERT_EQ(r.status, 200) << c.query;
    auto data = r.json().at("data");
    EXPECT_EQ(column_of(data, "productid"), c.products) << c.query;
    EXPECT_EQ(column_of(data, "quantity"), c.quantities) << c.query;
  }
  // The latest movement over both stores of tenant 8 is the one at store 81.
  auto all = server().get(std::string(kStocks) + "?tenantid=8").json().at("data");
  // Index 2 is product 301 in the order 304, 302, 301. Without a store filter a line covers
  // several stores, so its locationid is that of the newest movement.
  EXPECT_EQ(all.at(2).at("locationid"), 81);
  EXPECT_EQ(all.at(2).at("stockdate"), "2024-05-04T11:00:00Z");
}

TEST_F(ProductStocksTest, AnIdThatIsNotANumberFails) {
  // An empty value drops the filter, but text that is no number makes the request fail. The
  // failure is visible only in the body, since the HTTP status is 200.
  auto r = server().get(std::string(kStocks) + "?tenantid=abc");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"code\":500,\"message\":\"Failed to fetch product stocks\",\"status\":false}");
}

// ---- the daily statement ----

class StockStatementTest : public ServerTest {
 protected:
  // The movement dates are computed from the server's today and not written out, because the
  // statement splits its figures at the start of the current day.
  static void SetUpTestSuite() {
    Seed s{db()};
    // This product carries a unit, a unit value and a cost because one test below compares its
    // whole line as raw text.
    s.rows.product({.productid = 401,
                    .tenantid = 9,
                    .subcategoryid = 41,
                    .productname = "Basmati Rice",
                    .unitvalue = "5",
                    .productunit = "kg",
                    .productcost = 12.5,
                    .productstatus = "available"});
    s.product(402, 9, 42, "Toor Dal");
    s.product(403, 9, 41, "Not offered here");
    s.product(404, 9, 41, "No movements");
    // A store's statement lists the products offered there. 404 is offered but never moved and
    // must still get a line of zeros; 403 is offered only at store 91 and must not appear at store
    // 90.
    for (int64_t p : {401, 402, 404}) {
      s.offer(p, 9, 90);
    }
    s.offer(403, 9, 91);
    // For 401 at store 90 the earlier days give -2 + 10 = 8 as opening. Today's "IN" of 5 is
    // credit and "Out" of 3 is debit, so closing is 8 + 5 - 3 = 10. Upper and lower case count
    // alike here, unlike in the balance listing.
    s.movement(401, 9, 90, "out", 2, day(db(), -2));
    // One second before midnight still belongs to the opening, while the next movement at 00:00:00
    // is already today's. The pair pins the boundary from both sides.
    s.movement(401, 9, 90, "in", 10, day(db(), -1, "23:59:59"));
    s.movement(401, 9, 90, "IN", 5, day(db(), 0, "00:00:00"));
    s.movement(401, 9, 90, "Out", 3, day(db(), 0, "18:00"));
    s.movement(401, 9, 90, "in", 100, day(db(), 1, "00:00:00"));  // tomorrow: counts nowhere
    s.movement(401, 9, 91, "in", 50, day(db(), 0));               // another store
    s.movement(401, 8, 90, "in", 70, day(db(), 0));               // another tenant
    // Mixed case again, yesterday: it makes the opening and closing of 402 both 4.
    s.movement(402, 9, 90, "In", 4, day(db(), -1));
    s.movement(403, 9, 91, "in", 9, day(db(), 0));
    // Store 92 offers twelve products.
    for (int64_t p = 411; p <= 422; ++p) {
      // These have offers but no movements, as the paging tests look only at ids. Twelve is two
      // more than the default page holds, so a second page exists.
      s.product(p, 9, 43, "Bulk " + n(p));
      s.offer(p, 9, 92);
    }
  }
  // Fetches a statement that should succeed and returns its lines. It uses EXPECT because
  // GoogleTest's ASSERT macros return without a value and can't be used in a function that returns
  // one.
  static bj::value lines(const std::string& query) {
    auto r = server().get(kStatement + query);
    EXPECT_EQ(r.status, 200) << query;
    auto v = r.json();
    EXPECT_EQ(v.at("code"), 200) << r.body;
    EXPECT_EQ(v.at("message"), "Success");
    return v.at("details");
  }
};

TEST_F(StockStatementTest, OpensWithEarlierDaysAndCountsTodaysInAndOut) {
  auto d = lines("?tenantid=9&locationid=90");
  ASSERT_TRUE(d.is_array());
  // Stops the test on a mismatch, since the loop below reads three lines by position.
  ASSERT_EQ(column_of(d, "productid"), (std::vector<int64_t>{404, 402, 401}));
  struct Expected {
    int64_t opening, credit, debit, closing;
  };
  // Same order as the ids above: 404 without movements, 402 with yesterday's 4, then 401. Each
  // closing is opening + credit - debit.
  const Expected expected[] = {{0, 0, 0, 0}, {4, 0, 0, 4}, {8, 5, 3, 10}};
  for (size_t i = 0; i < 3; ++i) {
    const auto& line = d.at(i);
    EXPECT_EQ(line.at("opening"), expected[i].opening) << i;
    EXPECT_EQ(line.at("credit"), expected[i].credit) << i;
    EXPECT_EQ(line.at("debit"), expected[i].debit) << i;
    EXPECT_EQ(line.at("closing"), expected[i].closing) << i;
    EXPECT_EQ(line.at("tenantid"), 9);
    EXPECT_EQ(line.at("locationid"), 90);
  }
  // Subcategory 41 leaves 404 and 401, and "rice" leaves 401 alone. The whole text is compared,
  // which pins the order of the fields and the values answered for those never seeded, such as 0
  // for taxpercent and "" for productimage.
  auto raw =
      server().get(std::string(kStatement) + "?tenantid=9&locationid=90&subcategoryid=41&keyword=rice");
  EXPECT_EQ(
      raw.body,
      "{\"code\":200,\"details\":[{\"productid\":401,\"productname\":\"Basmati Rice\",\"productimage\":\"\","
      "\"categoryid\":0,\"subcategoryid\":41,\"productunit\":\"kg\",\"unitvalue\":\"5\",\"productcost\":12.5,"
      "\"taxpercent\":0,\"taxamount\":0,\"retailprice\":0,\"tenantid\":9,\"locationid\":90,\"opening\":8,"
      "\"credit\":5,\"debit\":3,\"closing\":10}],\"message\":\"Success\",\"status\":true}");
}

TEST_F(StockStatementTest, NarrowsBySubcategoryAndKeyword) {
  struct Case {
    std::string query;
    std::vector<int64_t> products;
  };
  // The keyword is matched in any letter case against the name or the id: "402" finds Toor Dal,
  // whose name has no digits. Both filters must hold, so "40" with subcategory 41 drops 402.
  // Tenant 8 has a movement at store 90 but no offer there, so its statement is empty.
  const Case cases[] = {
      {"?tenantid=9&locationid=90&subcategoryid=42", {402}},
      {"?tenantid=9&locationid=90&keyword=RICE", {401}},
      {"?tenantid=9&locationid=90&keyword=402", {402}},
      {"?tenantid=9&locationid=90&keyword=40&subcategoryid=41", {404, 401}},
      {"?tenantid=9&locationid=90&keyword=%25", {404, 402, 401}},
      {"?tenantid=9&locationid=93", {}},
      {"?tenantid=8&locationid=90", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(column_of(lines(c.query), "productid"), c.products) << c.query;
  }
  // No lines answer as an empty list and not as null, so clients can loop over details without a
  // check.
  auto empty = server().get(std::string(kStatement) + "?tenantid=9&locationid=93");
  EXPECT_EQ(empty.body, "{\"code\":200,\"details\":[],\"message\":\"Success\",\"status\":true}");
}

TEST_F(StockStatementTest, PagesTenLinesUnlessAskedOtherwise) {
  struct Case {
    std::string query;
    std::vector<int64_t> products;
  };
  // Without parameters the size is 10 and the page 1; a size of 0 and a page of 0 or below fall
  // back to the same values. Page 2 of the default size skips 422 to 413 and leaves two lines.
  // With size 5 it skips 422 to 418 and starts at 417.
  const Case cases[] = {
      {"", {422, 421, 420, 419, 418, 417, 416, 415, 414, 413}},
      {"&pagesize=0&pageno=0", {422, 421, 420, 419, 418, 417, 416, 415, 414, 413}},
      {"&pageno=2", {412, 411}},
      {"&pagesize=5&pageno=2", {417, 416, 415, 414, 413}},
      {"&pagesize=5&pageno=-3", {422, 421, 420, 419, 418}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(column_of(lines("?tenantid=9&locationid=92" + c.query), "productid"), c.products) << c.query;
  }
}

// ---- stock requests ----

class StockRequestTest : public ServerTest {
 protected:
  // The server creates the requests' table as it starts.
  void SetUp() override { server(); }
  // Built with the fixture, before SetUp runs. The rows a test adds through it are written in the
  // test body, when the server has already created the requests' table.
  Seed seed{db()};
  // Failed updates also answer HTTP 200, so that status is checked here once, and the caller
  // judges the outcome by the code in the returned body.
  bj::value update(int64_t requestid, const std::string& status) {
    auto r =
        server().put(kUpdateRequest, bj::serialize(bj::object{{"requestid", requestid}, {"status", status}}));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json();
  }
  std::string request_status(int64_t requestid) {
    return db().scalar("SELECT status FROM stockrequests WHERE requestid = $1", requestid);
  }
};

TEST_F(StockRequestTest, CreatesAPendingRequestNamedAfterItsProductAndTenant) {
  seed.tenant(11, "Fresh Mart");
  seed.product(501, 11, 0, "Atta");
  // Seed::product has no parameter for an image, so it is set directly. The request must copy it
  // from the product.
  db().exec("UPDATE products SET productimage = 'atta.png' WHERE productid = 501");

  // The client sends ids, a quantity and the store's name. The tenant's name, the product's name
  // and its image must be looked up, while the store's name is taken as sent.
  auto r = server().post(kCreateRequest,
                         "{\"tenantid\":11,\"locationid\":110,\"productid\":501,\"qty\":4,"
                         "\"locationname\":\"HSR\"}");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body.rfind("{\"code\":200,\"details\":{\"requestid\":", 0), 0u) << r.body;
  auto v = r.json();
  EXPECT_EQ(v.at("message"), "Stock request created");
  EXPECT_EQ(v.at("status"), true);
  auto d = v.at("details").as_object();
  int64_t id = d.at("requestid").as_int64();
  EXPECT_EQ(d.at("tenantname"), "Fresh Mart");
  EXPECT_EQ(d.at("productname"), "Atta");
  EXPECT_EQ(d.at("productimage"), "atta.png");
  EXPECT_EQ(d.at("locationname"), "HSR");
  EXPECT_EQ(d.at("status"), "Pending");
  EXPECT_EQ(d.at("created"), d.at("updated"));
  // The stored row has to match the answer, not just the echo of it. A boolean joined to text
  // becomes "true"; selected alone it would come back as "t", as in the receiving test.
  EXPECT_EQ(
      db().scalar("SELECT tenantname || '/' || productname || '/' || productimage || '/' || status || '/' "
                  "|| qty || '/' || (now() - created < interval '1 minute') FROM stockrequests "
                  "WHERE requestid = $1",
                  id),
      "Fresh Mart/Atta/atta.png/Pending/4/true");

  // Names and a status sent with the request are kept; an unknown product leaves them empty.
  r = server().post(kCreateRequest,
                    "{\"tenantid\":11,\"productid\":501,\"productname\":\"Wheat flour\","
                    "\"tenantname\":\"FM\",\"status\":\"Draft\"}");
  d = r.json().at("details").as_object();
  EXPECT_EQ(d.at("productname"), "Wheat flour");
  // Each field is filled on its own: the name sent by the client is kept, and the missing image is
  // still taken from the product.
  EXPECT_EQ(d.at("productimage"), "atta.png");
  EXPECT_EQ(d.at("tenantname"), "FM");
  EXPECT_EQ(d.at("status"), "Draft");
  // Neither the tenant nor the product exists here. A failed lookup is no error: the request is
  // created with empty names.
  r = server().post(kCreateRequest, "{\"tenantid\":404,\"productid\":404}");
  d = r.json().at("details").as_object();
  EXPECT_EQ(d.at("productname"), "");
  EXPECT_EQ(d.at("tenantname"), "");
}

TEST_F(StockRequestTest, BadBodiesAnswerInvalidInput) {
  // No body, a list where one object is needed, and a number sent as text. Unlike
  // createproductstock, which answers HTTP 400, both request endpoints answer HTTP 200 with 400 in
  // the body.
  for (const char* body : {"", "[1]", "{\"qty\":\"4\"}"}) {
    auto r = server().post(kCreateRequest, body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"code\":400,\"message\":\"Invalid input\",\"status\":false}") << body;
  }
  for (const char* body : {"", "{\"requestid\":\"1\"}", "{\"status\":1}"}) {
    auto r = server().put(kUpdateRequest, body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"code\":400,\"message\":\"Invalid input\",\"status\":false}") << body;
  }
}

TEST_F(StockRequestTest, ListsNewestFirstWithFiltersAndPages) {
  seed.product(601, 12, 0, "New name");
  // Stores a name that differs from the product's current one, to show which of the two is listed.
  int64_t a = seed.request(12, 120, 601, 1, "Pending", "2024-05-01 10:00+05:30", "Old name");
  int64_t b = seed.request(12, 121, 601, 2, "Received", "2024-05-02 10:00+05:30");
  // Product 404 is not seeded here, so the stored name "Gone" is the one left to show.
  int64_t c = seed.request(12, 120, 404, 3, "Pending", "2024-05-02 23:00+05:30", "Gone");
  int64_t other = seed.request(13, 120, 601, 4, "Pending", "2024-05-03 10:00+05:30");

  struct Case {
    std::string query;
    std::vector<int64_t> requests;
  };
  // A store of -1 means no store filter. The status must match exactly, so "pending" finds
  // nothing. A date selects the whole day, at 10:00 and at 23:00 alike. With a size of 2 the three
  // requests split into {c, b} and {a}, and page 0 is read as page 1.
  const Case cases[] = {
      {"?tenantid=12", {c, b, a}},
      {"?tenantid=12&locationid=120", {c, a}},
      {"?tenantid=12&locationid=-1", {c, b, a}},
      {"?tenantid=12&status=Pending", {c, a}},
      {"?tenantid=12&status=pending", {}},
      {"?tenantid=12&date=2024-05-02", {c, b}},
      {"?tenantid=12&pagesize=2", {c, b}},
      {"?tenantid=12&pagesize=2&pageno=2", {a}},
      {"?tenantid=12&pagesize=2&pageno=0", {c, b}},
      {"?tenantid=13", {other}},
  };
  for (const Case& k : cases) {
    auto r = server().get(kRequests + k.query);
    ASSERT_EQ(r.status, 200) << k.query;
    auto v = r.json();
    EXPECT_EQ(v.at("message"), "Success");
    EXPECT_EQ(column_of(v.at("details"), "requestid"), k.requests) << k.query;
  }
  // The product's current name replaces the stored one; a request without product keeps its own.
  auto rows = server().get(std::string(kRequests) + "?tenantid=12").json().at("details");
  EXPECT_EQ(rows.at(2).at("productname"), "New name");
  EXPECT_EQ(rows.at(0).at("productname"), "Gone");
  // Times are answered in UTC: 10:00 at +05:30 is 04:30Z.
  EXPECT_EQ(rows.at(2).at("created"), "2024-05-01T04:30:00Z");

  EXPECT_EQ(server().get(std::string(kRequests) + "?tenantid=14").body,
            "{\"code\":200,\"details\":[],\"message\":\"Success\",\"status\":true}");
  // The database's own error text is passed on in the message, which is why SQLSTATE can be looked
  // for in it.
  auto bad = server().get(std::string(kRequests) + "?tenantid=12&date=someday");
  EXPECT_EQ(bad.status, 200);
  EXPECT_EQ(bad.json().at("code"), 500);
  EXPECT_EQ(bad.json().at("status"), false);
  EXPECT_NE(std::string(bad.json().at("message").as_string()).find("SQLSTATE"), std::string::npos);
}

TEST_F(StockRequestTest, WithoutParametersListsTenantZeroFiftyAtATime) {
  // Request g created g minutes after 2024-01-01 00:00.
  for (int g = 1; g <= 51; ++g) {
    char created[32];
    std::snprintf(created, sizeof created, "2024-01-01 00:%02d:00", g);
    // The quantity equals g and so marks each row: the first and last lines can be checked without
    // keeping the ids. Minutes have two digits, so the text sorts and parses the same way for 1 as
    // for 51.
    seed.rows.stock_request(
        {.tenantid = 0, .qty = g, .status = "Pending", .created = created, .updated = "now"});
  }
  // Newest first, 51 requests and a page of 50: quantities 51 down to 2 are listed, and the
  // oldest, with quantity 1, falls on the next page.
  auto rows = server().get(kRequests).json().at("details").as_array();
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows.front().at("qty"), 51);
  EXPECT_EQ(rows.back().at("qty"), 2);
}

TEST_F(StockRequestTest, ReceivingBooksTheQuantityOnce) {
  seed.product(701, 15, 0, "Jaggery");
  int64_t id = seed.request(15, 150, 701, 12, "Pending");

  EXPECT_EQ(bj::serialize(update(id, "Received")),
            "{\"code\":200,\"message\":\"Stock request updated\",\"status\":true}");
  EXPECT_EQ(request_status(id), "Received");
  // The movement takes tenant, store and quantity from the request. The empty part between the
  // slashes is the movement's status: an empty text and not NULL, which would have made the whole
  // result NULL.
  EXPECT_EQ(
      db().scalar("SELECT tenantid || '/' || locationid || '/' || quantity || '/' || stocktype || '/' || "
                  "status || '/' || (stockdate IS NOT NULL) FROM productstocks WHERE productid = 701"),
      "15/150/12/in//true");
  EXPECT_EQ(seed.product_status(701), "available");
  // Both columns held the same moment when the row was inserted, so a later updated shows that the
  // status change stamped it. A lone boolean comes back as "t".
  EXPECT_EQ(db().scalar("SELECT updated > created FROM stockrequests WHERE requestid = $1", id), "t");

  // Again, or after another status, nothing more is booked and nothing is taken back.
  update(id, "Received");
  update(id, "Dispatched");
  EXPECT_EQ(request_status(id), "Dispatched");
  // Still one movement after a second receipt and a later status, and the request shows the last
  // status it was given.
  EXPECT_EQ(seed.movements_of(701), "1");

  // Only "Received" exactly books.
  int64_t lower = seed.request(15, 150, 702, 5, "Pending");
  update(lower, "received");
  EXPECT_EQ(request_status(lower), "received");
  EXPECT_EQ(seed.movements_of(702), "0");
}

TEST_F(StockRequestTest, AnUnknownRequestIsNotFoundOnlyWhenReceived) {
  // Receiving needs the request's product and quantity, so a missing request is an error. The
  // other status below matches no row and still answers success, so a success there doesn't prove
  // that the request exists.
  EXPECT_EQ(bj::serialize(update(999999, "Received")),
            "{\"code\":500,\"message\":\"record not found\",\"status\":false}");
  EXPECT_EQ(bj::serialize(update(999999, "Cancelled")),
            "{\"code\":200,\"message\":\"Stock request updated\",\"status\":true}");
}

TEST_F(StockRequestTest, AFailedStatusChangeTakesTheBookingBack) {
  seed.product(711, 16, 0, "Honey");
  int64_t id = seed.request(16, 160, 711, 3, "Pending");
  // Refuses the status change of this one request while the stock tables stay writable. A booking
  // made before or after it must be undone together with it.
  seed.fail_updates("stockrequests", "requestid", id);

  auto v = update(id, "Received");
  EXPECT_EQ(v.at("code"), 500);
  // Here the database's text reaches the client, unlike in createproductstock, which answers a
  // fixed message.
  EXPECT_NE(std::string(v.at("message").as_string()).find("refused update of " + n(id)), std::string::npos)
      << v;
  // Status, movement and product are checked separately, as they live in three tables and must all
  // be back where they were.
  EXPECT_EQ(request_status(id), "Pending");
  EXPECT_EQ(seed.movements_of(711), "0");
  EXPECT_EQ(seed.product_status(711), "outofstock");
}

TEST_F(StockRequestTest, ConcurrentReceiptsBookOneMovement) {
  seed.product(721, 17, 0, "Tea");
  int64_t id = seed.request(17, 170, 721, 8, "Pending");
  std::string body = bj::serialize(bj::object{{"requestid", id}, {"status", "Received"}});

  // Sized before the threads start, so the vector never reallocates and each thread writes its own
  // element. No lock is needed for that.
  std::vector<std::string> answers(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < answers.size(); ++i) {
    // `i` is captured by value because the loop changes it while threads run. The rest is captured
    // by reference, so the threads must be joined before this function ends. The server was
    // already started in SetUp, so they don't race to start it.
    threads.emplace_back([&, i] { answers[i] = server().put(kUpdateRequest, body).body; });
  }
  for (auto& t : threads) {
    t.join();
  }
  // The receipts that find the stock already booked answer success like the one that booked it, so
  // a client that repeats a receipt sees no error.
  for (const auto& a : answers) {
    EXPECT_EQ(a, "{\"code\":200,\"message\":\"Stock request updated\",\"status\":true}");
  }
  EXPECT_EQ(seed.movements_of(721), "1");
  // The sum guards against one row holding a multiplied quantity: 8 requests that each booked 8
  // would give 64.
  EXPECT_EQ(db().scalar("SELECT SUM(quantity) FROM productstocks WHERE productid = 721"), "8");
  EXPECT_EQ(request_status(id), "Received");
}
