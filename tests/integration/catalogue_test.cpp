// The catalogue through the real server: categories, variants, the tenant's full listing with
// stock balances, counts, store listings, the storefront, and product and offer maintenance.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.hpp"
#include "support/harness.hpp"

using testing_support::ServerTest;
namespace bj = boost::json;

namespace {

// A request target is one of these prefixes, an action name and an optional query. The trailing
// slash belongs to the prefix, so the action name is appended directly.
constexpr const char* kWeb = "/live/api/v1/web/products/";
constexpr const char* kMob = "/live/api/v1/mob/products/";

// Tenant 1 sells at stores 10 and 11; tenant 2 at store 20. The ledger below is small enough
// to sum by hand (see the expectations of each listing).
void seed_catalogue(testing_support::TestDatabase& db) {
  fixtures::Seed seed{db};
  seed.area({.applocationid = 1, .locationname = "Central"});
  // Category 2 exists here but not among the product categories seeded below. The variant listing
  // therefore finds the name Grocery for id 2, while the full product listing gives an empty
  // category name for the same id.
  seed.category({.categoryid = 2, .categoryname = "Grocery"});
  seed.tenant({.tenantid = 1,
               .tenantname = "Fresh & Co",
               .address = "1 Main St",
               .primarycontact = "9000000001",
               .primaryemail = "f@x.in",
               .licenseno = "LIC-1",
               .applocationid = 1});
  seed.tenant({.tenantid = 2,
               .tenantname = "Other",
               .address = "2 Side St",
               .primarycontact = "9000000002",
               .primaryemail = "o@x.in",
               .licenseno = "LIC-2",
               .applocationid = 1});
  struct Place {
    int64_t id, tenant;
    const char *name, *suburb, *latitude, *longitude, *postcode;
  };
  // Store 11 goes in before store 10, so code that just took the tenant's first inserted row would
  // give 11, not the pickup store 10 that the storefront test expects.
  for (const Place& p : {Place{11, 1, "North", "Hebbal", "13.03", "77.59", "560024"},
                         Place{10, 1, "South", "Jayanagar", "12.93", "77.58", "560041"},
                         Place{20, 2, "Other store", "Indiranagar", "12.97", "77.64", "560038"}}) {
    seed.store({.locationid = p.id,
                .tenantid = p.tenant,
                .applocationid = 1,
                .locationname = p.name,
                .suburb = p.suburb,
                .city = "Bengaluru",
                .latitude = p.latitude,
                .longitude = p.longitude,
                .postcode = p.postcode});
  }
  // Of the three product categories only this one may be listed: 6 fails on its status and 7 on
  // its module. The ampersand in the name makes the JSON escaping visible in the raw response.
  seed.product_category({.categoryid = 5,
                         .moduleid = 2,
                         .categoryname = "Fruit & veg",
                         .status = "Active",
                         .created = "2024-05-01 10:15:00"});
  seed.product_category(
      {.categoryid = 6, .moduleid = 2, .categoryname = "Old", .status = "InActive", .created = nullptr});
  seed.product_category({.categoryid = 7,
                         .moduleid = 3,
                         .categoryname = "Other module",
                         .status = "Active",
                         .created = nullptr});
  seed.product_subcategory(
      {.subcatid = 21, .categoryid = 2, .tenantid = 1, .subcatname = "Fruit", .image = "fruit.png"});
  seed.product_subcategory(
      {.subcatid = 22, .categoryid = 2, .tenantid = 1, .subcatname = "Veg", .image = "veg.png"});
  // This subcategory belongs to category 9, while product 201, which points to it, is in category
  // 2. That mismatch keeps tenant 2's Apple out of the storefront groups of category 2.
  seed.product_subcategory(
      {.subcatid = 23, .categoryid = 9, .tenantid = 2, .subcatname = "Elsewhere", .image = ""});
  struct Item {
    int64_t id, tenant, subcategory;
    const char *name, *unit;
    double cost;
    int approve;
    const char* status;
    int variants, stock, quantity, discount;
  };
  // Each product covers one case: Apple has a variant group and a discount, Carrot is approved but
  // out of stock, Mystery box has no subcategory and no offer, Banana is offered but not approved.
  // Apple's own stock of 99 and quantity of 3 match no ledger sum, so a listing that reads the
  // wrong column fails.
  for (const Item& i : {Item{101, 1, 21, "Apple", "1 kg", 120.5, 1, "available", 7, 99, 3, 4},
                        Item{102, 1, 22, "Carrot", "500 g", 40, 1, "outofstock", 7, 0, 0, 0},
                        Item{103, 1, 0, "Mystery box", "1 pc", 250, 1, "available", 0, 0, 0, 0},
                        Item{104, 1, 21, "Banana", "1 dozen", 60, 0, "outofstock", 0, 0, 0, 0},
                        Item{201, 2, 23, "Apple", "1 kg", 99, 1, "available", 0, 0, 0, 0}}) {
    seed.product({.productid = i.id,
                  .tenantid = i.tenant,
                  .applocationid = 1,
                  .categoryid = 2,
                  .subcategoryid = i.subcategory,
                  .productname = i.name,
                  .unitvalue = i.unit,
                  .productcost = i.cost,
                  .approve = i.approve,
                  .productstatus = i.status,
                  .variants = i.variants,
                  .productstock = i.stock,
                  .quantity = i.quantity,
                  .discountid = i.discount});
  }
  // Apple has an offer at both stores, which is why it can appear more than once when no store is
  // given. Product 103 gets none, so it is the one product of tenant 1 that a store can still add
  // from the catalogue in either store's case.
  seed.offer({.tenantid = 1, .locationid = 10, .productid = 101, .price = 130, .status = "Active"});
  seed.offer({.tenantid = 1, .locationid = 11, .productid = 101, .price = 125, .status = "Active"});
  // The Hidden status does not take Carrot out of the store's listing; it is only reported there.
  // It also counts as offered when the catalogue looks for products the store lacks.
  seed.offer({.tenantid = 1, .locationid = 10, .productid = 102, .price = 45, .status = "Hidden"});
  seed.offer({.tenantid = 1, .locationid = 10, .productid = 104, .price = 65, .status = "Active"});
  seed.offer({.tenantid = 2, .locationid = 20, .productid = 201, .price = 99, .status = "Active"});
  // Discount id 9 differs from the discountid 4 on the product row, so the tests can tell which of
  // the two a response was built from.
  seed.discount({.productid = 101, .discountid = 9, .discountvalue = 12.5});
  // Every movement at the same moment, now.
  std::string now = db.scalar("SELECT now()::timestamp::text");
  struct Move {
    int64_t location, product;
    int quantity;
    const char* type;
  };
  // The mixed-case "In" 4 and "OUT" 1 separate the two ways of summing at store 10: matching the
  // type exactly gives 12, matching any letter case gives 15. Carrot has only an outward movement,
  // so its balance is negative and must not be cut off at zero.
  for (const Move& m : {Move{10, 101, 10, "in"}, Move{10, 101, 5, "in"}, Move{10, 101, 3, "out"},
                        Move{10, 101, 4, "In"}, Move{10, 101, 1, "OUT"}, Move{11, 101, 7, "in"},
                        Move{11, 101, 2, "out"}, Move{10, 102, 2, "out"}, Move{10, 103, 9, "in"}}) {
    seed.movement({.tenantid = 1,
                   .locationid = m.location,
                   .productid = m.product,
                   .stocktype = m.type,
                   .quantity = m.quantity,
                   .stockdate = now});
  }
  seed.variant({.variantid = 7, .tenantid = 1, .variantname = "Sizes", .categoryid = 2, .subcategoryid = 21});
  // Category 77 is not seeded anywhere, so this group must be missing from the variant listing
  // even though its tenant and subcategory match.
  seed.variant(
      {.variantid = 8, .tenantid = 1, .variantname = "No category", .categoryid = 77, .subcategoryid = 21});
  // Rows inserted with explicit ids do not advance the sequence. Setting it to 100 makes the next
  // generated id 101, so variants created through the server cannot run into the seeded 7 and 8.
  db.exec("SELECT setval(pg_get_serial_sequence('productvariants', 'variantid'), 100)");
}

// The status checked here is the HTTP one; the "code" inside the body is separate and can be 409
// while HTTP says 200. EXPECT is used because ASSERT cannot be used in a function that returns a
// value, so the body is parsed even after a mismatch.
bj::value get(const std::string& target, int expected_status = 200) {
  auto r = ServerTest::server().get(target);
  EXPECT_EQ(r.status, expected_status) << target << ": " << r.body;
  return r.json();
}

// (productid, value of `key`) of each listed product, in order.
std::vector<std::pair<int64_t, int64_t>> pairs(const bj::value& list, const char* key) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (const auto& p : list.as_array()) {
    // as_int64 does not convert, so a balance sent as text or as a fraction fails here and does
    // not slip through the comparison.
    out.emplace_back(p.at("productid").as_int64(), p.at(key).as_int64());
  }
  return out;
}

// Order and repeats are kept, so a comparison with the result checks sorting and duplicate rows
// too, unless the test sorts it first.
std::vector<int64_t> ids(const bj::value& list) {
  std::vector<int64_t> out;
  for (const auto& p : list.as_array()) {
    out.push_back(p.at("productid").as_int64());
  }
  return out;
}

}  // namespace

// The tests of this suite only send GET requests, so one seed made before the first of them serves
// all and they can run in any order. A test that writes belongs in the other suite.
class CatalogueTest : public ServerTest {
 protected:
  static void SetUpTestSuite() { seed_catalogue(db()); }
};

TEST_F(CatalogueTest, FullListingSumsExactInAndOutPerProductAndStore) {
  auto j = get(std::string(kWeb) + "getallproducts?tenantid=1");
  ASSERT_EQ(j.at("code"), 200);
  const auto& entry = j.at("data").as_array().at(0);
  EXPECT_EQ(entry.at("tenant").at("tenantname"), "Fresh & Co");
  EXPECT_TRUE(entry.at("tenant").at("productsubcategory").is_null());
  // Apple: two offer rows times two balances (store 10: 10 + 5 - 3, "In"/"OUT" not counted;
  // store 11: 7 - 2). Carrot: -2. Mystery box: no offer row, its balance at store 10 (9).
  // Banana: no movements, 0.
  auto rows = pairs(entry.at("products"), "quantity");
  std::vector<std::pair<int64_t, int64_t>> expected{{104, 0}, {103, 9},  {102, -2}, {101, 12},
                                                    {101, 5}, {101, 12}, {101, 5}};
  // The order of Apple's four rows is not fixed, so both sides are sorted and compared as
  // collections with repeats. The listing's own order is checked separately below by its first
  // entry.
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(ids(entry.at("products")).front(), 104);
  // Names come from the catalogue's own category tables (which have no category 2).
  const auto& carrot = entry.at("products").as_array().at(2).as_object();
  // Index 2 works because higher product ids come first, and 104 and 103 take one row each.
  EXPECT_EQ(carrot.at("productid"), 102);
  EXPECT_EQ(carrot.at("categoryname"), "");
  EXPECT_EQ(carrot.at("Subcategoryname"), "Veg");
}

TEST_F(CatalogueTest, FullListingFiltersAndStores) {
  // Without a store Apple would fill several rows, so most cases name one. Keywords match the name
  // in any letter case, the unit ("dozen") and the cost (120.5). For paging, store 10 lists 104,
  // 102, 101, so page 2 with size 2 holds just 101.
  struct Case {
    std::string query;
    std::vector<std::pair<int64_t, int64_t>> expected;
  } cases[] = {
      // A store lists each product it offers once, with its balance there.
      {"tenantid=1&locationid=10", {{104, 0}, {102, -2}, {101, 12}}},
      {"tenantid=1&locationid=11", {{101, 5}}},
      {"tenantid=1&locationid=10&approve=1", {{102, -2}, {101, 12}}},
      {"tenantid=1&locationid=10&productstatus=outofstock", {{104, 0}, {102, -2}}},
      {"tenantid=1&subcategoryid=22", {{102, -2}}},
      {"tenantid=1&keyword=CARR", {{102, -2}}},
      {"tenantid=1&keyword=dozen", {{104, 0}}},
      {"tenantid=1&keyword=120.5&locationid=11", {{101, 5}}},
      {"tenantid=1&locationid=10&pageno=2&pagesize=2", {{101, 12}}},
      {"tenantid=1&locationid=99", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto j = get(std::string(kWeb) + "getallproducts?" + c.query);
    // ASSERT ends the test at the first failed query, because the next line would throw on a
    // response without data.
    ASSERT_EQ(j.at("code"), 200) << j;
    // Nothing is sorted here, so these cases also fix the order of the listing, highest product id
    // first.
    EXPECT_EQ(pairs(j.at("data").at(0).at("products"), "quantity"), c.expected);
  }
  // The empty product list is [] and the mobile route answers the same.
  auto empty = ServerTest::server().get(std::string(kMob) + "getallproducts?tenantid=1&locationid=99");
  // The raw text is searched, which also fixes products as the last key of its entry.
  EXPECT_NE(empty.body.find(R"("products":[]})"), std::string::npos) << empty.body;
}

TEST_F(CatalogueTest, FullListingWithoutTenantOrWithUnknownTenant) {
  // A missing tenant is a success with an empty list, while an unknown tenant is reported as code
  // 409. Both still answer with HTTP 200, so a client has to read the code in the body.
  auto none = ServerTest::server().get(std::string(kWeb) + "getallproducts");
  EXPECT_EQ(none.status, 200);
  EXPECT_EQ(none.body, R"({"code":200,"data":[],"message":"Success","status":true})");
  auto unknown = ServerTest::server().get(std::string(kWeb) + "getallproducts?tenantid=42");
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.body, R"({"code":409,"message":"record not found","status":false})");
  auto bad = get(std::string(kWeb) + "getallproducts?tenantid=1&approve=yes");
  // The database error shows up only in the body, as code 409 with its SQLSTATE; get has already
  // checked that the HTTP status is 200.
  EXPECT_EQ(bad.at("code"), 409);
  EXPECT_NE(std::string(bad.at("message").as_string()).find("SQLSTATE"), std::string::npos);
}

TEST_F(CatalogueTest, LocationListingCountsAnyLetterCaseAndOnlyOfferedApprovedProducts) {
  auto j = get(std::string(kWeb) + "getlocationproducts?tenantid=1&locationid=10");
  // Apple: 10 + 5 + 4 - 3 - 1; Carrot: -2. Mystery box has movements but no offer at store 10;
  // Banana is not approved.
  EXPECT_EQ(pairs(j.at("details"), "productstock"),
            (std::vector<std::pair<int64_t, int64_t>>{{102, -2}, {101, 15}}));
  const auto& carrot = j.at("details").at(0).as_object();
  // This status is that of the offer; the product's own status is outofstock and its key is
  // absent, as the check below shows.
  EXPECT_EQ(carrot.at("status"), "Hidden");
  EXPECT_FALSE(carrot.contains("total_in"));
  EXPECT_FALSE(carrot.contains("productstatus"));
  // Apple's entry carries both numbers: quantity 3 from the product row and productstock 15 from
  // the ledger.
  EXPECT_EQ(j.at("details").at(1).at("quantity"), 3) << "quantity stays the product's own";

  // Store 10 lists 102 and then 101, so with one entry per page, page 2 is 101. Page 0 is treated
  // like page 1 and gives 102.
  struct Case {
    std::string query;
    std::vector<int64_t> expected;
  } cases[] = {
      {"tenantid=1&locationid=11", {101}},
      {"tenantid=1&locationid=10&subcategoryid=21", {101}},
      {"tenantid=1&locationid=10&keyword=APP", {101}},
      {"tenantid=1&locationid=10&pagesize=1&pageno=2", {101}},
      {"tenantid=1&locationid=10&pagesize=1&pageno=0", {102}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(get(std::string(kMob) + "getlocationproducts?" + c.query).at("details")), c.expected);
  }
  auto empty = ServerTest::server().get(std::string(kWeb) + "getlocationproducts?tenantid=1&locationid=99");
  // An empty result is null under details here, unlike the full listing, which answers with an
  // empty array.
  EXPECT_EQ(empty.body, R"({"code":200,"details":null,"message":"Success","status":true})");
}

TEST_F(CatalogueTest, LocationSummaryStartsWithAllAndCountsOffersPerSubcategory) {
  auto r = ServerTest::server().get(std::string(kWeb) + "getlocationproductsummary?tenantid=1&locationid=10");
  // The body is compared as text, so key order and the spelling subcategroyname are part of what
  // clients rely on. Store 10 has three offers, but Banana is not approved: All is 2 and Fruit is
  // 1.
  EXPECT_EQ(
      r.body,
      R"({"code":200,"details":[{"subcategoryid":0,"subcategroyname":"All","image":"","productcount":2},)"
      R"({"subcategoryid":21,"subcategroyname":"Fruit","image":"fruit.png","productcount":1},)"
      R"({"subcategoryid":22,"subcategroyname":"Veg","image":"veg.png","productcount":1}],)"
      R"("message":"Success","status":true})");
  // Entries appear even when there is nothing to count: All is 0 here and two more entries still
  // follow it.
  auto other = get(std::string(kWeb) + "getlocationproductsummary?tenantid=2&locationid=20");
  EXPECT_EQ(other.at("details").at(0).at("productcount"), 0);
  EXPECT_EQ(other.at("details").as_array().size(), 3u);
}

TEST_F(CatalogueTest, StorefrontGroupsBySubcategoryWithTheTenantsPickupDetails) {
  // The cases are a missing id, zero, text, and a number too large for 64 bits. All get the same
  // 400, and data is an empty object, not null.
  for (const char* bad : {"", "?categoryid=0", "?categoryid=abc", "?categoryid=99999999999999999999"}) {
    SCOPED_TRACE(bad);
    auto r = ServerTest::server().get(std::string(kMob) + "getproductsbysubcategory" + bad);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, R"({"code":400,"data":{},"message":"Valid categoryid is required","status":false})");
  }

  auto j = get(std::string(kMob) +
               "getproductsbysubcategory?categoryid=2&tenantid=1&applocationid=1&locationid=10");
  const auto& data = j.at("data").as_object();
  // Twelve keys describe the tenant and the pickup store, and details is the thirteenth.
  EXPECT_EQ(data.size(), 13u);
  EXPECT_EQ(data.at("pickuplocationid"), 10) << "the tenant's first store";
  // The latitude comes from store 10; store 11 has 13.03. The locationname checked next is the
  // area's name, Central, and not the store's name, South.
  EXPECT_EQ(data.at("pickuplat"), "12.93");
  EXPECT_EQ(data.at("locationname"), "Central");
  const auto& groups = data.at("details").as_array();
  // The group count must hold before the groups are indexed. Mystery box has no offer at store 10,
  // so no third group for products without a subcategory appears.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].at("subcategoryname"), "Fruit");
  EXPECT_EQ(groups[0].at("image"), "fruit.png");
  std::vector<int64_t> fruit = ids(groups[0].at("products"));
  std::sort(fruit.begin(), fruit.end());
  // Banana is expected although it is not approved: unlike the store's product listing, the
  // storefront does not filter on approval.
  EXPECT_EQ(fruit, (std::vector<int64_t>{101, 104}));
  EXPECT_EQ(ids(groups[1].at("products")), (std::vector<int64_t>{102}));

  // Without a store: Apple once per offer row, the discount on it, and products without a
  // subcategory last as "Uncategorized". Tenant 2's Apple (subcategory 23 of another category)
  // is in no group.
  auto all = get(std::string(kMob) + "getproductsbysubcategory?categoryid=2");
  const auto& data2 = all.at("data").as_object();
  // Without a tenant in the query the twelve tenant and pickup keys are left out altogether, and
  // only details remains.
  EXPECT_EQ(data2.size(), 1u);
  const auto& g = data2.at("details").as_array();
  ASSERT_EQ(g.size(), 3u);
  std::vector<int64_t> fruit2 = ids(g[0].at("products"));
  std::sort(fruit2.begin(), fruit2.end());
  EXPECT_EQ(fruit2, (std::vector<int64_t>{101, 101, 104}));
  for (const auto& p : g[0].at("products").as_array()) {
    // Boost.JSON does not treat an integer and a double as equal, so a missing discount must
    // arrive as plain 0. Both branches are wrapped in bj::value because a bare 12.5 and 0 would
    // share the type double and turn the 0 into 0.0.
    EXPECT_EQ(p.at("discountvalue"), p.at("productid") == 101 ? bj::value(12.5) : bj::value(0));
  }
  EXPECT_EQ(g[2].at("subcategoryid"), 0);
  EXPECT_EQ(g[2].at("subcategoryname"), "Uncategorized");
  EXPECT_EQ(ids(g[2].at("products")), (std::vector<int64_t>{103}));

  // No tenant row for this area: the twelve keys stay, empty.
  auto missing =
      get(std::string(kMob) + "getproductsbysubcategory?categoryid=2&tenantid=1&applocationid=5&keyword=zzz");
  const auto& data3 = missing.at("data").as_object();
  EXPECT_EQ(data3.size(), 13u);
  // Text fields fall back to an empty string and ids to 0, so a client can read the keys without
  // testing for null. Only details is null when no product matches.
  EXPECT_EQ(data3.at("tenantname"), "");
  EXPECT_EQ(data3.at("pickuplocationid"), 0);
  EXPECT_TRUE(data3.at("details").is_null());
}

TEST_F(CatalogueTest, CatalogueListsApprovedProductsTheStoreDoesNotOfferYet) {
  // Store 11 offers just Apple, so 103 and 102 remain; Banana is left out because it is not
  // approved. Store 10 already offers Carrot, even if Hidden, which leaves 103. A page size of -1
  // with page 0 is accepted and gives the full list.
  struct Case {
    std::string query;
    std::vector<int64_t> expected;
  } cases[] = {
      {"tenantid=1&locationid=11", {103, 102}},
      {"tenantid=1&locationid=10", {103}},
      {"tenantid=1&locationid=11&subcategoryid=22", {102}},
      {"tenantid=1&locationid=11&keyword=MYST", {103}},
      {"tenantid=1&locationid=11&pagesize=1&pageno=2", {102}},
      {"tenantid=1&locationid=11&pagesize=-1&pageno=0", {103, 102}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ids(get(std::string(kWeb) + "getcatalougeproducts?" + c.query).at("details")), c.expected);
  }
  auto none = ServerTest::server().get(std::string(kWeb) + "getcatalougeproducts?tenantid=3&locationid=11");
  EXPECT_EQ(none.body, R"({"code":200,"details":null,"message":"Success","status":true})");
  // This checks only that both markers appear somewhere in what the server has printed, not which
  // request produced them.
  auto stdout_text = ServerTest::server().stdout_text();
  EXPECT_NE(stdout_text.find("Executing query:"), std::string::npos);
  EXPECT_NE(stdout_text.find("Params:"), std::string::npos);
}

TEST_F(CatalogueTest, CountsCategoriesSubcategoriesVariantsAndVariantProducts) {
  auto counts = ServerTest::server().get(std::string(kWeb) + "getproductscount?tenantid=1");
  // Products 101 and 103 are available, 102 and 104 out of stock. With approve=1 Banana drops out
  // and the total falls to 3.
  EXPECT_EQ(
      counts.body,
      R"({"code":200,"details":[{"total":4,"available":2,"outofstock":2}],"message":"Success","status":true})");
  auto approved = get(std::string(kWeb) + "getproductscount?tenantid=1&approve=1");
  EXPECT_EQ(approved.at("details").at(0).at("total"), 3);
  // A tenant without products still gets one row of zeros, not null, so a client can read the
  // first entry without a check.
  auto nothing = ServerTest::server().get(std::string(kWeb) + "getproductscount?tenantid=99");
  EXPECT_EQ(
      nothing.body,
      R"({"code":200,"details":[{"total":0,"available":0,"outofstock":0}],"message":"Success","status":true})");
  auto failed = ServerTest::server().get(std::string(kWeb) + "getproductscount?approve=x");
  // The failure is reported with a fixed word here, whereas the full listing passes on the
  // database's message.
  EXPECT_EQ(failed.body, R"({"code":409,"message":"failed","status":false})");

  auto categories = ServerTest::server().get(std::string(kWeb) + "getproductcategories");
  EXPECT_EQ(categories.body,
            R"({"code":200,"details":[{"categoryid":5,"moduleid":2,"categoryname":"Fruit \u0026 veg",)"
            R"("status":"Active","created":"2024-05-01T10:15:00Z","updated":"0001-01-01T00:00:00Z"}],)"
            R"("message":"Success","status":true})");

  auto subcats = get(std::string(kMob) + "getproductsubcategories?categoryid=2&tenantid=1");
  ASSERT_EQ(subcats.at("details").as_array().size(), 2u);
  EXPECT_EQ(bj::serialize(subcats.at("details").at(1)),
            R"({"subcatid":22,"categoryid":2,"tenantid":1,"subcatname":"Veg","image":"veg.png",)"
            R"("created":"0001-01-01T00:00:00Z","updated":"0001-01-01T00:00:00Z"})");
  // Without filters the subcategories of both tenants are returned, including 23. A category that
  // has none gives null, as the next check shows.
  EXPECT_EQ(get(std::string(kWeb) + "getproductsubcategories").at("details").as_array().size(), 3u);
  EXPECT_TRUE(get(std::string(kWeb) + "getproductsubcategories?categoryid=8").at("details").is_null());

  // Variant groups whose category is not in app_category are not listed.
  auto variants = ServerTest::server().get(std::string(kWeb) + "getproductvariants?tenantid=1");
  EXPECT_EQ(
      variants.body,
      R"({"code":200,"details":[{"variantid":7,"tenantid":1,"variantname":"Sizes","categoryid":2,)"
      R"("categoryname":"Grocery","subcategoryid":21,"status":"active"}],"message":"Success","status":true})");
  EXPECT_TRUE(
      get(std::string(kWeb) + "getproductvariants?tenantid=1&subcategoryid=22").at("details").is_null());

  auto byvariant = get(std::string(kMob) + "getproductbyvariant?tenantid=1&variantid=7");
  // The variants column of a product holds the id of its variant group, so the value 7 on Apple
  // and Carrot links them to group 7.
  EXPECT_EQ(ids(byvariant.at("details")), (std::vector<int64_t>{102, 101}));
  const auto& carrot = byvariant.at("details").at(0);
  // Carrot has no discount row, so both discount fields are 0. Apple's discountid is 9 from its
  // discount row, not the 4 stored on the product.
  EXPECT_EQ(carrot.at("discountvalue"), 0);
  EXPECT_EQ(carrot.at("discountid"), 0);
  EXPECT_EQ(carrot.at("Subcategoryname"), "Veg");
  const auto& apple = byvariant.at("details").at(1);
  EXPECT_EQ(apple.at("discountvalue"), 12.5);
  EXPECT_EQ(apple.at("discountid"), 9);
  // Group 7 belongs to tenant 1, so asking for it as tenant 2 finds nothing.
  EXPECT_TRUE(get(std::string(kMob) + "getproductbyvariant?tenantid=2&variantid=7").at("details").is_null());
}

// These tests write, so they have a suite and a seed of their own. Rows they create use tenants 3,
// 4 and 5, one per test, and the offer edit touches only tenant 1's offer at store 11, which keeps
// the tests independent of each other.
class ProductMaintenanceTest : public ServerTest {
 protected:
  static void SetUpTestSuite() { seed_catalogue(db()); }
  // Results come back as text, which is why counts and ids are compared with strings such as "0"
  // and "501".
  static std::string scalar(const std::string& sql) { return db().scalar(sql); }
};

TEST_F(ProductMaintenanceTest, CreateUpdateAndDeleteProducts) {
  const std::string body =
      R"({"tenantid":3,"productname":"Mango","productcost":80.5,"approve":1,"productstatus":"available",)"
      R"("categoryname":"not stored","Subcategoryid":21})";
  auto created = ServerTest::server().post(std::string(kWeb) + "create", body);
  EXPECT_EQ(created.status, 200);
  auto j = created.json();
  EXPECT_EQ(j.at("code"), 201);
  EXPECT_EQ(j.at("message"), "Product created successfully");
  // The reply does not carry the new id, so the test reads it from the table later, before
  // deleting.
  EXPECT_EQ(j.at("data").at("productid"), 0) << "the body as received";
  EXPECT_EQ(j.at("data").at("productname"), "Mango");
  // In SQL, joining text with a null gives null, so this single string also proves that the tax
  // and variants left out of the body were stored as 0 and not as null.
  EXPECT_EQ(scalar("SELECT productname || ':' || subcategoryid || ':' || producttax || ':' || variants FROM "
                   "products WHERE tenantid = 3"),
            "Mango:21:0:0");

  // One body has the wrong type for a field, the other is an array where an object is needed. Both
  // are answered with HTTP 200 and code 400 in the body.
  for (const auto& bad : {ServerTest::server().post(std::string(kWeb) + "create", R"({"tenantid":"3"})"),
                          ServerTest::server().put(std::string(kWeb) + "update", "[1]")}) {
    EXPECT_EQ(bad.status, 200);
    EXPECT_EQ(bad.body, R"({"code":400,"message":"Invalid request body","status":false})");
  }

  auto updated =
      ServerTest::server().put(std::string(kMob) + "update", R"({"productid":101,"productname":"X"})");
  EXPECT_EQ(updated.status, 200);
  EXPECT_EQ(updated.json().at("code"), 202);
  EXPECT_EQ(updated.json().at("data").at("productname"), "X");
  // The reply only echoes the request, so the table has to be read to learn what is stored.
  EXPECT_EQ(scalar("SELECT productname FROM products WHERE productid = 101"), "Apple")
      << "nothing is written";

  for (const char* bad : {"", "?productid=0", "?productid=-4", "?productid=abc"}) {
    SCOPED_TRACE(bad);
    auto r = ServerTest::server().del(std::string(kWeb) + "delete" + bad);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"code":400,"message":"Invalid product ID","status":false})");
  }
  // This relies on tenant 3 having exactly one product, the one created above.
  std::string id = scalar("SELECT productid FROM products WHERE tenantid = 3");
  auto deleted = ServerTest::server().del(std::string(kWeb) + "delete?productid=" + id);
  EXPECT_EQ(deleted.body, R"({"code":200,"message":"Product deleted successfully","status":true})");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM products WHERE tenantid = 3"), "0");
  // Deleting an id that matches no row still counts as a success.
  EXPECT_EQ(ServerTest::server().del(std::string(kWeb) + "delete?productid=987654").json().at("code"), 200);
}

TEST_F(ProductMaintenanceTest, VariantsTakeActiveByDefaultAndExplicitIdsDoNotBlockLaterOnes) {
  auto plain = ServerTest::server().post(std::string(kWeb) + "createproductvariant",
                                         R"({"tenantid":4,"variantname":"Colours","categoryname":"x"})");
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.body, R"({"code":200,"message":"Success","status":true})");
  // The category name in the body is ignored; the category stays 0 because no id was sent.
  EXPECT_EQ(scalar("SELECT status || ':' || categoryid FROM productvariants WHERE variantname = 'Colours'"),
            "active:0");

  auto explicit_id =
      ServerTest::server().post(std::string(kWeb) + "createproductvariant",
                                R"({"variantid":500,"tenantid":4,"variantname":"Fixed","status":"off"})");
  EXPECT_EQ(explicit_id.status, 200);
  auto after = ServerTest::server().post(std::string(kWeb) + "createproductvariant",
                                         R"({"tenantid":4,"variantname":"After"})");
  EXPECT_EQ(after.status, 200) << after.body;
  // The counter was far below 500 when the explicit id was stored. The next generated id is 501,
  // so creating a variant also has to move the counter up to the highest id in use.
  EXPECT_EQ(scalar("SELECT variantid FROM productvariants WHERE variantname = 'After'"), "501");

  auto duplicate = ServerTest::server().post(std::string(kWeb) + "createproductvariant",
                                             R"({"variantid":500,"tenantid":4})");
  // SQLSTATE 23505 is PostgreSQL's code for a unique violation. For variants the HTTP status
  // itself carries the error, here 409 and below 400, unlike product creation, which answers 200.
  EXPECT_EQ(duplicate.status, 409);
  EXPECT_NE(duplicate.body.find("SQLSTATE 23505"), std::string::npos) << duplicate.body;

  auto bad = ServerTest::server().post(std::string(kWeb) + "createproductvariant", "{");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, R"({"code":400,"message":"Invalid request body","status":false})");
}

TEST_F(ProductMaintenanceTest, OffersUpsertPriceAndLimitsAndBookOpeningStock) {
  // The body is an array, so several offers go in one request. The second one has quantity 0, for
  // which no stock movement is booked, as the count for product 502 confirms.
  auto first = ServerTest::server().post(
      std::string(kWeb) + "createproductlocation",
      R"([{"tenantid":5,"locationid":50,"productid":501,"catlougeid":3,"minquantity":1,"maxquantity":9,)"
      R"("price":10.5,"status":"Active","quantity":12,"stocktype":"in"},)"
      R"({"tenantid":5,"locationid":50,"productid":502,"price":4,"status":"Active","quantity":0,"stocktype":"in"}])");
  EXPECT_EQ(first.status, 201);
  EXPECT_EQ(first.body, R"({"code":201,"message":"Success","status":true})");

  // The same offer again: only price and limits change; the opening stock is booked again.
  auto again = ServerTest::server().post(
      std::string(kWeb) + "createproductlocation",
      R"([{"tenantid":5,"locationid":50,"productid":501,"catlougeid":8,"minquantity":2,"maxquantity":20,)"
      R"("price":11.25,"status":"Hidden","quantity":3,"stocktype":"out"}])");
  EXPECT_EQ(again.status, 201);
  // The second request sent status Hidden and catlougeid 8, yet Active and 3 remain. Price goes
  // from 10.5 to 11.25 and the limits from 1 and 9 to 2 and 20.
  EXPECT_EQ(
      scalar("SELECT price || ':' || minquantity || ':' || maxquantity || ':' || status || ':' || catlougeid "
             "FROM productlocations WHERE productid = 501"),
      "11.25:2:20:Active:3");
  // Ordering by productstockid lists the movements as they were booked. Each entry reads type,
  // quantity, status, store, so "in12::50" has an empty status. A null status would make the entry
  // null, and string_agg would skip it.
  EXPECT_EQ(
      scalar("SELECT string_agg(stocktype || quantity || ':' || status || ':' || locationid, ',' ORDER BY "
             "productstockid) FROM productstocks WHERE tenantid = 5"),
      "in12::50,out3::50");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM productstocks WHERE productid = 502"), "0");

  // An explicit id above the counter does not make the next ordinary offer collide.
  auto with_id = ServerTest::server().post(
      std::string(kWeb) + "createproductlocation",
      R"([{"productlocationid":9000,"tenantid":5,"locationid":51,"productid":501}])");
  EXPECT_EQ(with_id.status, 201) << with_id.body;
  auto next = ServerTest::server().post(std::string(kWeb) + "createproductlocation",
                                        R"([{"tenantid":5,"locationid":52,"productid":501}])");
  EXPECT_EQ(next.status, 201) << next.body;

  // A failing row rolls the whole body back, movements included.
  auto failing = ServerTest::server().post(
      std::string(kWeb) + "createproductlocation",
      R"([{"tenantid":5,"locationid":53,"productid":503,"quantity":4,"stocktype":"in"},)"
      R"({"productlocationid":9000,"tenantid":5,"locationid":54,"productid":504}])");
  // The second row reuses id 9000 but names another store and product, so it is no repeat of an
  // existing offer that could be updated, and the duplicate id is an error. Product 503 in the
  // first row is valid on its own, which makes it the proof of the rollback.
  EXPECT_EQ(failing.status, 409);
  EXPECT_NE(failing.body.find("SQLSTATE 23505"), std::string::npos) << failing.body;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM productlocations WHERE productid = 503"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM productstocks WHERE productid = 503"), "0");

  auto bad = ServerTest::server().post(std::string(kWeb) + "createproductlocation", R"({"tenantid":5})");
  // A single offer must still be wrapped in an array; a bare object is refused.
  EXPECT_EQ(bad.status, 400);
}

TEST_F(ProductMaintenanceTest, OfferEditsWriteOnlyGivenValues) {
  // The seed gives tenant 1 one offer at store 11, so this finds exactly that row: product 101 at
  // price 125. The id is text and is spliced into the body without quotes to become a JSON number.
  std::string id =
      scalar("SELECT productlocationid FROM productlocations WHERE tenantid = 1 AND locationid = 11");
  auto r = ServerTest::server().put(std::string(kMob) + "updateproductlocation",
                                    R"({"productlocationid":)" + id +
                                        R"(,"price":0,"maxquantity":6,"status":"Paused",)"
                                        R"("quantity":50,"stocktype":"in"})");
  EXPECT_EQ(r.status, 202);
  EXPECT_EQ(r.body, R"({"code":202,"message":"Product update successful","status":true})");
  // A price of 0 counts as not given, so 125 stays, while the limit and the status are replaced.
  EXPECT_EQ(
      scalar("SELECT price || ':' || maxquantity || ':' || status || ':' || productid FROM productlocations "
             "WHERE productlocationid = " +
             id),
      "125:6:Paused:101");
  // Unlike creating an offer, editing one books no stock. No other movement has quantity 50, so
  // the count would reveal it.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM productstocks WHERE quantity = 50"), "0");

  auto unknown = ServerTest::server().put(std::string(kWeb) + "updateproductlocation",
                                          R"({"productlocationid":777777,"price":3})");
  // An id that matches no offer is answered like a successful edit, so the status does not tell
  // whether a row was changed.
  EXPECT_EQ(unknown.status, 202);
  auto bad = ServerTest::server().put(std::string(kWeb) + "updateproductlocation", R"({"price":"3"})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, R"({"code":400,"message":"Invalid request body","status":false})");
}
