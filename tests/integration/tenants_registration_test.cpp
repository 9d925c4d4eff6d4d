// Tenant registration, tenant information, the console's tenant list and search, and the keyword
// search, through the real server.
#include <algorithm>
#include <string>
#include <vector>

#include "integration/concurrently.hpp"
#include "support/fixtures.hpp"
#include "support/harness.hpp"

using testing_support::ServerTest;
namespace bj = boost::json;

namespace {

constexpr const char* kRegister = "/live/api/v1/mob/tenants/createtenantuser";
constexpr const char* kInfo = "/live/api/v1/mob/tenants/gettenantinfo";
constexpr const char* kList = "/live/api/v1/web/tenants/getalltenants";
constexpr const char* kSearch = "/live/api/v1/web/tenants/search";
constexpr const char* kKeyword = "/live/api/v1/mob/tenants/searchbykeyword";

// Used for request bodies, which the HTTP helpers take as text.
std::string text(const bj::value& v) {
  return bj::serialize(v);
}

// A registration body for `contact`, with its first store unless `store` is false.
bj::object tenant(const std::string& contact, bool store = true) {
  // The ids point at rows of SetUpTestSuite: partner 3, category 2, subcategory 5 and area 1.
  // There is no lastname on purpose of the checks below, which expect an owner called "Meena " and
  // a known customer who keeps his last name. Each test passes its own contact, since a number can
  // be registered once.
  bj::object t{{"tenantname", "Green Grocer"},
               {"configid", 1},
               {"partnerid", 3},
               {"moduleid", 2},
               {"tenanttype", "shop"},
               {"tenanttoken", "fcm-token"},
               {"devicetype", "android"},
               {"deviceid", "dev-1"},
               {"firstname", "Meena"},
               {"primaryemail", "meena@shop.in"},
               {"primarycontact", contact},
               {"categoryid", 2},
               {"subcategoryid", 5},
               {"address", "1 Market St"},
               {"suburb", "Basavanagudi"},
               {"city", "Bengaluru"},
               {"state", "KA"},
               {"postcode", "560004"},
               {"latitude", "12.94"},
               {"longitude", "77.57"},
               {"tenantimage", "shop.png"},
               {"applocationid", 1}};
  if (store) {
    // The store is a nested object and not a list, although its key is in the plural.
    t["tenantlocations"] =
        bj::object{{"locationname", "Main Store"}, {"contactno", "080-1234"}, {"applocationid", 1}};
  }
  return t;
}

}  // namespace

class TenantsTest : public ServerTest {
 protected:
  static void SetUpTestSuite() {
    fixtures::Seed seed{db()};
    seed.area({.applocationid = 1, .locationname = "Central"});
    seed.category({.categoryid = 2, .categoryname = "Grocery"});
    seed.category({.categoryid = 3, .categoryname = "Pharmacy"});
    seed.subcategory({.subcategoryid = 5, .categoryid = 2, .subcategoryname = "Vegetables"});
    // The chain behind a tenant's allocation: a tenant names partner 3, the partner names
    // allocation 7, and app type 7 on the next line gives the map id 70 and the name "Auto". The
    // tenant information test expects these values.
    seed.partner({.partnerid = 3, .partnername = "Swift", .allocationid = 7});
    seed.app_type({.apptypeid = 7, .mapid = 70, .typename_ = "Auto"});
    // Another merchant's store, which no registration may take over.
    seed.tenant({.tenantid = 900, .tenantname = "Old Merchant"});
    seed.store({.locationid = 900, .tenantid = 900, .locationname = "Old Store"});
    // Store 900 was inserted with its own id, so the sequence is moved on by hand. The next
    // generated id is 1001, which can't clash with 900 and lets a test tell a new store by its id
    // being above 1000.
    db().exec("SELECT setval(pg_get_serial_sequence('tenantlocations','locationid'), 1000)");
  }
  std::string scalar(const std::string& sql) { return db().scalar(sql); }
  // Everything a registration with `contact` writes, as row counts.
  std::string footprint(const std::string& contact) {
    // The six counts are, in order, tenants, stores, order sequences, owner accounts, customers
    // and links between tenant and customer. A full registration gives "1 1 1 1 1 1" and a refused
    // or undone one for an unused number "0 0 0 0 0 0". Accounts count only with role 1, so
    // another account with the same number doesn't disturb the result.
    std::string c = "'" + contact + "'";
    return scalar(
        "SELECT (SELECT count(*) FROM tenants WHERE primarycontact = " + c +
        ") || ' ' || "
        "(SELECT count(*) FROM tenantlocations l JOIN tenants t USING (tenantid) WHERE t.primarycontact = " +
        c +
        ") || ' ' || (SELECT count(*) FROM ordersequences s JOIN tenants t USING (tenantid) WHERE "
        "t.primarycontact = " +
        c + ") || ' ' || (SELECT count(*) FROM app_users WHERE contactno = " + c +
        " AND roleid = 1) || ' ' || (SELECT count(*) FROM customers WHERE contactno = " + c +
        ") || ' ' || "
        "(SELECT count(*) FROM tenantcustomers l JOIN customers k USING (customerid) WHERE k.contactno = " +
        c + ")");
  }
};

TEST_F(TenantsTest, RegistrationWritesEverythingInOneGoAndAnswersTheNewOwner) {
  // An account of another kind already has the number: the answer must still be the new owner.
  fixtures::Seed(db()).user({.firstname = "Rider",
                             .contactno = "9200000001",
                             .password = "x",
                             .pin = 1234,
                             .configid = 6,
                             .roleid = 0});
  // The default body includes a store. Its id is set below to that of another merchant's store, to
  // show that the registration doesn't write to it.
  bj::object body = tenant("9200000001");
  body["tenantlocations"].as_object()["locationid"] = 900;  // ignored: a new store is opened

  auto r = server().post(kRegister, text(body));
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(r.body.rfind("{\"code\":201,\"details\":{\"userid\":", 0), 0u) << r.body;
  EXPECT_NE(r.body.find("\"message\":\"Successfully Created\",\"status\":true}"), std::string::npos);
  auto d = r.json().at("details").as_object();
  // Both ids are read from the database and not from the answer, so the answer can be checked
  // against them. They stay text because they are also pasted into later queries.
  std::string tenantid = scalar("SELECT tenantid FROM tenants WHERE primarycontact = '9200000001'");
  std::string storeid = scalar("SELECT locationid FROM tenantlocations WHERE tenantid = " + tenantid);
  // The number alone would also match the rider's account seeded above; role 1 singles out the
  // owner.
  EXPECT_EQ(d.at("userid").as_int64(),
            std::stoll(scalar("SELECT userid FROM app_users WHERE contactno = '9200000001' AND roleid = 1")));
  EXPECT_EQ(d.at("roleid"), 1);
  EXPECT_EQ(d.at("authname"), "meena@shop.in");
  // First name, a space and the last name. The body has no last name, so the space stays at the
  // end.
  EXPECT_EQ(d.at("fullname"), "Meena ");
  EXPECT_EQ(d.at("tenantid"), std::stoll(tenantid));
  EXPECT_EQ(d.at("locationid"), std::stoll(storeid));
  EXPECT_EQ(d.at("userfcmtoken"), "fcm-token");
  // Password, pin and status are answered blank for the new owner.
  EXPECT_EQ(d.at("password"), "");
  EXPECT_EQ(d.at("pin"), 0);
  EXPECT_EQ(d.at("status"), "");
  // The owner's partner and service area are the tenant's, read through the join (an account's
  // own partner is never answered elsewhere).
  EXPECT_EQ(d.at("partnerid"), 3);
  EXPECT_EQ(d.at("applocationid"), 1);

  // The id came from the sequence, which started above 1000, so the 900 sent in the body was not
  // used. The next check shows that store 900 kept its tenant and its name.
  EXPECT_GT(std::stoll(storeid), 1000);
  EXPECT_EQ(scalar("SELECT tenantid || ' ' || locationname FROM tenantlocations WHERE locationid = 900"),
            "900 Old Store");
  // A new tenant is Active but not yet approved. In the console's list that combination is found
  // under the status "Pending".
  EXPECT_EQ(
      scalar("SELECT approved || ' ' || status || ' ' || configid FROM tenants WHERE tenantid = " + tenantid),
      "0 Active 1");
  EXPECT_EQ(scalar("SELECT status FROM tenantlocations WHERE locationid = " + storeid), "Active");
  EXPECT_EQ(
      scalar("SELECT orderseqno || ' ' || orderprefix FROM ordersequences WHERE tenantid = " + tenantid),
      "0 ORD");
  // coalesce tells a NULL password from an empty one. The expected text starts with "|", so an
  // empty password is stored.
  EXPECT_EQ(scalar("SELECT coalesce(password, 'NULL') || '|' || partnerid || '|' || city FROM app_users "
                   "WHERE roleid = 1 AND contactno = '9200000001'"),
            "|3|Bengaluru");
  // The owner is also recorded as a customer, under the shop's name and not as "Meena", with the
  // tenant's token and image.
  EXPECT_EQ(scalar("SELECT firstname || ' ' || customertoken || ' ' || profileimage FROM customers "
                   "WHERE contactno = '9200000001'"),
            "Green Grocer fcm-token shop.png");
  EXPECT_EQ(scalar("SELECT l.address || ' ' || l.primaryaddress FROM customerlocations l JOIN customers c "
                   "USING (customerid) WHERE c.contactno = '9200000001'"),
            "1 Market St 1");
  // The link ties the customer to the new tenant and to its new store; the next test shows what it
  // holds when there is no store.
  EXPECT_EQ(scalar("SELECT l.tenantid || ' ' || l.locationid FROM tenantcustomers l JOIN customers c "
                   "USING (customerid) WHERE c.contactno = '9200000001'"),
            tenantid + " " + storeid);

  // The same number again: refused, nothing more written.
  r = server().post(kRegister, text(tenant("9200000001")));
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body, R"({"code":409,"message":"Tenant Already Exists","status":false})");
  // The second attempt added nothing in the six tables, not even a second customer or link.
  EXPECT_EQ(footprint("9200000001"), "1 1 1 1 1 1");
}

TEST_F(TenantsTest, RegistrationWithoutAStoreLinksLocationZero) {
  auto r = server().post(kRegister, text(tenant("9200000002", false)));
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(r.json().at("details").at("locationid"), 0);
  // The second count, the stores, is the only one that differs from a full registration. The order
  // sequence, owner, customer and link are written all the same.
  EXPECT_EQ(footprint("9200000002"), "1 0 1 1 1 1");
  // The link row exists and holds 0, so a reader of tenantcustomers must not expect each
  // locationid to be a store.
  EXPECT_EQ(scalar("SELECT l.locationid FROM tenantcustomers l JOIN customers c USING (customerid) "
                   "WHERE c.contactno = '9200000002'"),
            "0");
}

TEST_F(TenantsTest, RegistrationWithAKnownCustomersNumberUpdatesThatCustomer) {
  fixtures::Seed seed{db()};
  // Already has the number that is registered below. The body sends a name and an email but no
  // last name, so "Old" and the email change while "Name" stays.
  seed.customer({.customerid = 5001,
                 .firstname = "Old",
                 .lastname = "Name",
                 .contactno = "9200000003",
                 .email = "old@x.in"});
  // The two addresses differ in door number and primary flag, so the check below can tell which
  // columns were overwritten and which were kept.
  seed.customer_address({.customerid = 5001, .address = "Home", .doorno = "1A", .primaryaddress = 1});
  seed.customer_address({.customerid = 5001, .address = "Office", .doorno = "", .primaryaddress = 0});
  auto r = server().post(kRegister, text(tenant("9200000003")));
  ASSERT_EQ(r.status, 201) << r.body;
  // Still one customer with this number: the registration found 5001 by its contact and did not
  // add another.
  EXPECT_EQ(scalar("SELECT count(*) FROM customers WHERE contactno = '9200000003'"), "1");
  EXPECT_EQ(
      scalar("SELECT firstname || ' ' || lastname || ' ' || email FROM customers WHERE customerid = 5001"),
      "Green Grocer Name meena@shop.in");
  // Every saved address takes the tenant's address and the primary flag; other columns stay.
  EXPECT_EQ(
      scalar("SELECT string_agg(address || '/' || doorno || '/' || primaryaddress, ',' ORDER BY locationid) "
             "FROM customerlocations WHERE customerid = 5001"),
      "1 Market St/1A/1,1 Market St//1");
  EXPECT_EQ(scalar("SELECT count(*) FROM tenantcustomers WHERE customerid = 5001"), "1");
}

// Whatever step fails, nothing of the registration is left and the step's own text answers.
TEST_F(TenantsTest, AFailingStepRollsTheWholeRegistrationBack) {
  // One case per step, each with its own number, so the footprint of one case can't be mixed up
  // with another's. The message tells a client which step failed.
  struct Case {
    const char* table;
    const char* contact;
    const char* message;
  } cases[] = {
      {"ordersequences", "9200000011", "error in sequence"},
      {"app_users", "9200000012", "error in user creation"},
      {"customerlocations", "9200000013", "error in customer location"},
      {"tenantcustomers", "9200000014", "error in tenant customer"},
  };
  // One function serves all cases; the loop attaches it to one table at a time.
  db().exec(R"(
    CREATE FUNCTION refuse_write() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN RAISE EXCEPTION 'refused'; END $$;)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    db().exec(std::string("CREATE TRIGGER refuse_write BEFORE INSERT ON ") + c.table +
              " FOR EACH ROW EXECUTE FUNCTION refuse_write()");
    auto r = server().post(kRegister, text(tenant(c.contact)));
    // Removed before the next case, which would otherwise fail at this table and answer with the
    // wrong step's message.
    db().exec(std::string("DROP TRIGGER refuse_write ON ") + c.table);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, std::string(R"({"code":500,"message":")") + c.message + R"(","status":false})");
    EXPECT_EQ(footprint(c.contact), "0 0 0 0 0 0");
    // footprint() doesn't count saved addresses, so they are looked up here. Earlier tests leave
    // rows with the same address, but their customers exist; only an address left behind by an
    // undone customer would be counted.
    EXPECT_EQ(scalar(std::string("SELECT count(*) FROM customerlocations WHERE address = '1 Market St' AND "
                                 "customerid NOT IN (SELECT customerid FROM customers)")),
              "0");
  }
  // PostgreSQL refuses to drop a function that a trigger still uses, so this has to come after the
  // loop.
  db().exec("DROP FUNCTION refuse_write()");

  // A number where the name should be text is refused with 400 while reading the body, unlike the
  // failing steps above, which answer 500.
  auto r = server().post(kRegister, R"({"tenantname": 5})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, R"({"code":400,"message":"Invalid request body","status":false})");
}

TEST_F(TenantsTest, ConcurrentRegistrationsWithOneNumberCreateOneTenant) {
  constexpr int kRequests = 16;
  // The same body is sent 16 times at once. A check for an existing number followed by an insert
  // would let several through if nothing made them wait for each other or refused the second
  // insert.
  auto answers =
      concurrently::send(kRequests, server().port(), "POST", kRegister, text(tenant("9200000016")));
  int created = 0, duplicates = 0;
  // Each comparison adds 0 or 1. One created and 15 duplicates make up all 16 answers, so none may
  // end in another error.
  for (const auto& a : answers) {
    created += a.status == 201;
    duplicates +=
        a.status == 409 && a.body == R"({"code":409,"message":"Tenant Already Exists","status":false})";
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(duplicates, kRequests - 1);
  // The refused requests left no rows of their own either.
  EXPECT_EQ(footprint("9200000016"), "1 1 1 1 1 1");
}

TEST_F(TenantsTest, TenantInformationFindsTheTenantByParameterOrHeaderAndTracesTheRequest) {
  fixtures::Seed seed{db()};
  // The tenant has an allocationid of 1, but the answer must show 7 and 70, which come from its
  // partner. The stored status has a capital and is answered in lower case.
  seed.tenant({.tenantid = 5,
               .tenantname = "Five",
               .categoryid = 2,
               .applocationid = 1,
               .allocationid = 1,
               .partnerid = 3,
               .status = "Active"});
  // The store with the higher id is inserted first. The default store is expected to be 11, so it
  // isn't simply the first row inserted.
  seed.store({.locationid = 12, .tenantid = 5, .locationname = "Second", .contactno = "080-12"});
  seed.store({.locationid = 11, .tenantid = 5, .locationname = "First", .contactno = "080-11"});
  // An account at store 12, used to show that a userid alone leads to that store.
  seed.user({.userid = 7001, .firstname = "Staff", .locationid = 12});
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // The tenant is accepted under several spellings, from the query or a header, and with spaces
  // around the number. Without a store or user the answer is store 11. A store of another tenant
  // gives no tenant at all instead of falling back to store 11, and so does text that is no
  // number.
  struct Case {
    std::string query;
    Headers headers;
    int64_t tenant;
    int64_t store;
  } cases[] = {
      {"?tenantId=5", {}, 5, 11},
      {"?tenantid=%205%20", {}, 5, 11},
      {"", {{"TENANT_ID", "5"}}, 5, 11},
      {"?tenant_id=5&locationid=12", {}, 5, 12},
      {"?tenantid=5", {{"locationId", "12"}}, 5, 12},
      {"?tenantid=5&userid=7001", {}, 5, 12},
      {"?tenantid=5&locationid=900", {}, 0, 0},  // another tenant's store
      {"?tenantid=abc", {}, 0, 0},
      {"?tenantid=424242", {}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = testing_support::http(server().port(), "GET", std::string(kInfo) + c.query, "",
                                   "application/json", c.headers);
    // A tenant that isn't found is still HTTP 200, with an object of zeros and empty texts.
    // Clients have to look at tenantid to tell the difference.
    ASSERT_EQ(r.status, 200) << r.body;
    auto d = r.json().at("details").as_object();
    EXPECT_EQ(d.at("tenantid"), c.tenant);
    EXPECT_EQ(d.at("locationid"), c.store);
    if (c.tenant != 0) {
      EXPECT_EQ(d.at("status"), "active");
      EXPECT_EQ(d.at("applocation"), "Central");
      // Partner 3 has allocation 7, which is answered as the mode. Its app type supplies the name
      // and, as allocationid, the map id 70.
      EXPECT_EQ(d.at("allocationmode"), 7);
      EXPECT_EQ(d.at("allocationtype"), "Auto");
      EXPECT_EQ(d.at("allocationid"), 70);
      // The key is spelled this way in the answer, so the test has to use the same spelling.
      EXPECT_EQ(d.at("applolcationid"), 1);
      EXPECT_EQ(d.at("locationcontact"), c.store == 12 ? "080-12" : "080-11");
    } else {
      EXPECT_EQ(d.at("status"), "");
    }
  }

  // The extra parameter makes this request's URL differ from those of the cases above, so its line
  // can be found in the log.
  auto r = testing_support::http(server().port(), "GET", std::string(kInfo) + "?tenantid=5&trace=1", "",
                                 "application/json",
                                 {{"Authorization", "Bearer s3cr3t-bearer"},
                                  {"X-Api-Key", "k3y-value"},
                                  {"X-Session-Id", "sess-value"},
                                  {"Cookie", "sid=cookie-value"},
                                  {"X-Request-Id", "req-42"}});
  ASSERT_EQ(r.status, 200);
  std::string log = server().stderr_text();
  auto at = log.find(
      "[DEBUG] GetTenantInfo OriginalURL: /live/api/v1/mob/tenants/gettenantinfo?tenantid=5&trace=1, "
      "Headers: map[");
  ASSERT_NE(at, std::string::npos) << log;
  // Cuts out the one logged line, so the header checks below can't be satisfied by another
  // request's line.
  std::string line = log.substr(at, log.find('\n', at) - at);
  // A header with nothing to hide keeps its value, while Authorization keeps its name and has its
  // value replaced.
  EXPECT_NE(line.find("X-Request-Id:[req-42]"), std::string::npos) << line;
  EXPECT_NE(line.find("Authorization:[***]"), std::string::npos) << line;
  // The values are searched for in the whole log and not just in this line, so printing one
  // elsewhere fails the test too.
  for (const char* secret : {"s3cr3t-bearer", "k3y-value", "sess-value", "cookie-value"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST_F(TenantsTest, ConsoleListSearchAndKeywordSearch) {
  fixtures::Seed seed{db()};
  // Tenant 701 names this account as its partner user. The search answers this person's name and
  // not the tenant's own first name, "Own".
  seed.user({.userid = 8001, .firstname = "Partner", .lastname = "Person"});
  struct Row {
    int64_t id;
    const char* name;
    const char* contact;
    int approved;
    const char* status;
    int64_t area;
    const char* type;
    int64_t subcategory, partneruser;
  };
  // The rows differ in one thing at a time: 702 is Active but not approved, 703 is approved but
  // InActive, and 704 lies in another area with a sub-category that isn't seeded. Area 8 keeps
  // them apart from the tenants that other tests register in area 1.
  for (const Row& t : {Row{701, "Alpha Foods", "7000000001", 1, "Active", 8, "shop", 5, 8001},
                       Row{702, "alpine Bakery", "7000000002", 0, "Active", 8, "kitchen", 5, 0},
                       Row{703, "Beta Mart", "7000000003", 1, "InActive", 8, "shop", 5, 0},
                       Row{704, "Gamma", "7000000004", 1, "Active", 9, "shop", 6, 0}}) {
    seed.tenant({.tenantid = t.id,
                 .tenantname = t.name,
                 .firstname = "Own",
                 .tenanttype = t.type,
                 .primarycontact = t.contact,
                 .subcategoryid = t.subcategory,
                 .applocationid = t.area,
                 .partneruserid = t.partneruser,
                 .approved = t.approved,
                 .status = t.status});
  }
  // Leafy Greens belongs to category 2 and Tablets to category 3, which decides below whether the
  // keyword search finds their products.
  seed.product_subcategory({.subcatid = 51, .categoryid = 2, .subcatname = "Leafy Greens"});
  seed.product_subcategory({.subcatid = 52, .categoryid = 3, .subcatname = "Tablets"});
  seed.product({.productid = 8101, .tenantid = 701, .subcategoryid = 51, .productname = "Spinach"});
  seed.product({.productid = 8102, .tenantid = 701, .subcategoryid = 52, .productname = "Aspirin"});
  seed.product({.productid = 8103, .tenantid = 703, .subcategoryid = 51, .productname = "Kale"});
  // Turns a null details into an empty vector, so a case can expect {} when nothing is found. The
  // order is kept, because the cases check it.
  auto ids = [](const bj::value& details) {
    std::vector<int64_t> out;
    if (details.is_array()) {
      for (const auto& t : details.as_array()) {
        out.push_back(t.at("tenantid").as_int64());
      }
    }
    return out;
  };
  // The highest id comes first, so page 2 of size 2 holds 701. "Pending" means not approved, and
  // "active" needs approval as well, which leaves out 702. The status is read in any letter case,
  // and an unknown one such as "closed" filters nothing. A keyword matches the name in any case or
  // the contact number.
  struct Case {
    std::string target;
    std::vector<int64_t> expected;
  } cases[] = {
      {std::string(kList) + "?applocationid=8&pageno=1&pagesize=10", {703, 702, 701}},
      {std::string(kList) + "?applocationid=8&pageno=2&pagesize=2", {701}},
      {std::string(kList) + "?applocationid=8&status=Pending&pageno=1&pagesize=10", {702}},
      {std::string(kList) + "?applocationid=8&status=active&pageno=1&pagesize=10", {701}},
      {std::string(kList) + "?applocationid=8&status=INACTIVE&pageno=1&pagesize=10", {703}},
      {std::string(kList) + "?applocationid=8&status=closed&pageno=1&pagesize=10", {703, 702, 701}},
      {std::string(kList) + "?applocationid=8&tenanttype=kitchen&pageno=1&pagesize=10", {702}},
      {std::string(kList) + "?keyword=ALP&pageno=1&pagesize=10", {702, 701}},
      {std::string(kList) + "?keyword=7000000003&pageno=1&pagesize=10", {703}},
      {std::string(kSearch) + "?status=pending&keyword=AL", {702}},
      {std::string(kSearch) + "?status=Active&keyword=al", {701}},
      {std::string(kSearch) + "?status=inactive&keyword=", {703}},
      {std::string(kSearch) + "?status=active&keyword=gam", {}},  // no such sub-category: not listed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = server().get(c.target);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(ids(r.json().at("details")), c.expected);
  }

  auto r = server().get(std::string(kList) + "?applocationid=8&status=active&pageno=1&pagesize=10");
  auto listed = r.json().at("details").as_array()[0].as_object();
  EXPECT_EQ(listed.at("status"), "Active");  // the list keeps the stored case
  EXPECT_EQ(listed.at("applolcationid"), 8);
  // Without pageno and pagesize the area's three tenants are not listed: details is null, not a
  // first page. A caller has to send both.
  EXPECT_EQ(server().get(std::string(kList) + "?applocationid=8").body,
            R"({"code":200,"details":null,"message":"Success","status":true})");
  // A size without a page number fails with HTTP 500, and the database's error text follows the
  // fixed prefix. Comparing find() with 0 checks that the message starts with that prefix.
  r = server().get(std::string(kList) + "?pagesize=5");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.json().at("message").as_string().find("Error getting all tenants: ERROR:"), 0u) << r.body;

  r = server().get(std::string(kSearch) + "?status=active&keyword=alpha");
  auto found = r.json().at("details").as_array()[0].as_object();
  // Read through the tenant's subcategoryid of 5. The search needs that row to exist, which is why
  // Gamma was not listed above.
  EXPECT_EQ(found.at("subcategoryname"), "Vegetables");
  EXPECT_EQ(found.at("firstname"), "Partner");
  EXPECT_EQ(found.at("Accountname"), "Partner Person");
  // No match answers null and not an empty list, so clients must check before looping.
  EXPECT_EQ(server().get(std::string(kSearch) + "?status=active&keyword=zzz").body,
            R"({"code":200,"details":null,"message":"Success","status":true})");

  // Keyword search: any letter case, names of tenants, products or sub-categories, category 2 only.
  r = server().get(std::string(kKeyword) + "?keyword=LEAFY");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body.rfind(R"({"code":200,"details":[{"tenantname":)", 0), 0u) << r.body;
  std::vector<std::string> hits;
  // Kept in a variable because the loop runs over an array inside it. Looping directly over
  // r.json() would leave a reference into a temporary that is already destroyed.
  bj::value keyword_hits = r.json();
  for (const auto& hit : keyword_hits.at("details").as_array()) {
    hits.push_back(std::string(hit.at("tenantname").as_string()) + "/" +
                   std::string(hit.at("productname").as_string()) + "/" +
                   std::string(hit.at("subcatname").as_string()));
  }
  // Sorted here so that the test doesn't depend on the order of the hits.
  std::sort(hits.begin(), hits.end());
  // One hit per product, so a tenant with several matching products would appear several times.
  // Aspirin is also sold by Alpha Foods but has no part in "leafy".
  EXPECT_EQ(hits,
            (std::vector<std::string>{"Alpha Foods/Spinach/Leafy Greens", "Beta Mart/Kale/Leafy Greens"}));
  // The product exists at tenant 701, but its sub-category lies in category 3, so the search
  // leaves it out.
  EXPECT_EQ(server().get(std::string(kKeyword) + "?keyword=aspirin").body,
            R"({"code":200,"details":null,"message":"Success","status":true})");
  // The same search is also served under the web path. "SPIN" matches the start of Spinach in
  // another letter case, and no other seeded name, so one hit is expected.
  EXPECT_EQ(server()
                .get("/live/api/v1/web/tenants/searchbykeyword?keyword=SPIN")
                .json()
                .at("details")
                .as_array()
                .size(),
            1u);
}
