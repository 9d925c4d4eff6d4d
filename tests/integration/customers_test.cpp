// Customer accounts, sign-in by contact number, addresses and requests, through the real server.
#include <algorithm>
#include <string>
#include <vector>

#include "integration/concurrently.hpp"
#include "support/fixtures.hpp"
#include "support/harness.hpp"

using testing_support::ServerTest;
using testing_support::TestDatabase;
namespace bj = boost::json;

namespace {

// Query strings are appended to these paths by the tests that need them, so none of the paths
// carries one.
constexpr const char* kCreate = "/live/api/v1/mob/customers/create";
constexpr const char* kLogin = "/live/api/v1/mob/customers/login";
constexpr const char* kGet = "/live/api/v1/mob/customers/getbyid";
constexpr const char* kUpdate = "/live/api/v1/mob/customers/update";
constexpr const char* kSearch = "/live/api/v1/mob/customers/search";
constexpr const char* kTenantCustomers = "/live/api/v1/web/customers/gettenantcustomers";
constexpr const char* kAddresses = "/live/api/v1/mob/customers/getcustomerlocation";
constexpr const char* kAddAddress = "/live/api/v1/mob/customers/createlocations";
constexpr const char* kCreateRequest = "/live/api/v1/mob/customers/createcustomerrequest";
constexpr const char* kRequests = "/live/api/v1/mob/customers/getcustomerrequests";

// Gives compact JSON, and a string value would keep its quotes. The tests pass objects through it
// to make request bodies.
std::string text(const bj::value& v) {
  return bj::serialize(v);
}

// A registration body for `contact` at `tenant`.
bj::object customer(const std::string& contact, int64_t tenant, const std::string& name = "Ravi") {
  // Some values here are traps for the checks: status 1 and primaryaddress 7 are sent, yet the
  // stored address must hold status 0 and primaryaddress 1. The configid of 2 matters for sign-in,
  // which does not find a customer registered with 1. The applocationid of 1 names the area seeded
  // for the suite, whose radius and qrmode come back in answers.
  return bj::object{{"firstname", name},    {"lastname", "Kumar"},   {"contactno", contact},
                    {"email", "r@x.in"},    {"configid", 2},         {"tenantid", tenant},
                    {"address", "12 Main"}, {"suburb", "Jayanagar"}, {"city", "Bengaluru"},
                    {"state", "KA"},        {"landmark", "Temple"},  {"doorno", "4B"},
                    {"postcode", "560041"}, {"latitude", "12.93"},   {"longitude", "77.58"},
                    {"applocationid", 1},   {"status", 1},           {"primaryaddress", 7}};
}

}  // namespace

// Tests of this suite share one database, and what one test writes is there for the next. Each
// therefore keeps to contact numbers, customer ids or tenants of its own, and a new test should
// pick unused ones or the row counts of others will change.
class CustomersTest : public ServerTest {
 protected:
  // Runs once, before the first test of the suite. The allocationid of tenant 10 and the area's
  // latitude, radius and qrmode are checked in the registration answer, so changing them here
  // means changing them there.
  static void SetUpTestSuite() {
    fixtures::Seed seed{db()};
    seed.area({.applocationid = 1,
               .locationname = "Central",
               .latitude = "12.97",
               .longitude = "77.59",
               .radius = 15,
               .qrmode = 1});
    seed.tenant({.tenantid = 10, .tenantname = "Fresh", .allocationid = 4});
    seed.tenant({.tenantid = 11, .tenantname = "Daily", .allocationid = 5});
    seed.tenant({.tenantid = 12, .tenantname = "Corner", .allocationid = 0});
    // Kept for the test of failed writes, whose trigger refuses links to this tenant and leaves
    // the other tenants usable.
    seed.tenant({.tenantid = 13, .tenantname = "Broken", .allocationid = 0});
  }
  // The value comes back as text, which is why counts are compared with "1" and not with 1.
  std::string scalar(const std::string& sql) { return db().scalar(sql); }
  // Registers and returns the answer's details (fails the test unless it is code 201).
  bj::object registered(const bj::object& body) {
    // The outcome is in the body's code: a registration gives HTTP 200 with code 201 inside. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value. Without
    // details the caller gets an empty object, and its at("customerid") then throws instead of
    // yielding a made-up id.
    auto r = server().post(kCreate, text(body));
    EXPECT_EQ(r.status, 200) << r.body;
    auto v = r.json();
    EXPECT_EQ(v.at("code"), 201) << r.body;
    return v.as_object().contains("details") ? v.at("details").as_object() : bj::object{};
  }
};

// Goes through three registrations with one number: a new customer, the same tenant again, then
// another tenant. The later steps count the rows left by the earlier ones, so their order matters.
TEST_F(CustomersTest, RegistrationWritesCustomerPrimaryAddressAndLinkAndAnswersTheStoredCustomer) {
  auto r = server().post(kCreate, text(customer("9100000001", 10)));
  ASSERT_EQ(r.status, 200) << r.body;
  // rfind with position 0 tests for a prefix. The raw text is compared, so the order of the keys
  // is fixed as well, while the id, which differs from run to run, stays out of the comparison.
  EXPECT_EQ(r.body.rfind("{\"code\":201,\"details\":{\"customerid\":", 0), 0u) << r.body;
  EXPECT_NE(r.body.find(",\"message\":\"Successful\",\"status\":true}"), std::string::npos);
  auto d = r.json().at("details").as_object();
  int64_t id = d.at("customerid").as_int64();
  EXPECT_GT(id, 0);
  EXPECT_EQ(d.at("firstname"), "Ravi");
  EXPECT_EQ(d.at("doorno"), "4B");
  EXPECT_EQ(d.at("tenantid"), 10);
  EXPECT_EQ(d.at("tenantlocationid"), 0);
  EXPECT_GT(d.at("deliverylocationid").as_int64(), 0);
  // This is the latitude of the seeded area; the customer's own, sent in the body, is 12.93.
  EXPECT_EQ(d.at("selectedlatitude"), "12.97");
  EXPECT_EQ(d.at("radius"), "15");
  EXPECT_EQ(d.at("qrmode"), 1);
  EXPECT_EQ(d.at("allocationid"), 4);
  EXPECT_EQ(d.at("primaryaddress"), 0);  // no read selects it
  EXPECT_EQ(d.at("status"), 1);

  std::string cid = std::to_string(id);
  EXPECT_EQ(scalar("SELECT count(*) FROM customers WHERE contactno = '9100000001'"), "1");
  // The 7 sent as primaryaddress is stored as 1 and the status of 1 as 0. string_agg also checks
  // the number of rows, because a second address would add a comma and more text.
  EXPECT_EQ(
      scalar("SELECT string_agg(address || '|' || doorno || '|' || primaryaddress || '|' || status, ',') "
             "FROM customerlocations WHERE customerid = " +
             cid),
      "12 Main|4B|1|0");
  // Reads tenantid, locationid, moduleid and status of the link. As above, a second link would
  // show up in the joined text.
  EXPECT_EQ(
      scalar("SELECT string_agg(tenantid || '|' || locationid || '|' || moduleid || '|' || status, ',') "
             "FROM tenantcustomers WHERE customerid = " +
             cid),
      "10|0|0|0");

  // The same number again: refused for the same tenant, only a link for another one.
  r = server().post(kCreate, text(customer("9100000001", 10)));
  // The refusal too is HTTP 200; the 409 stands in the body alone.
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"code":409,"message":"Customer Already available","status":false})");
  // Linking a known customer to a new tenant also answers code 201, so the same helper serves. The
  // different first name is there to show that it is not written.
  auto other = registered(customer("9100000001", 11, "Someone Else"));
  EXPECT_EQ(other.at("customerid"), id);
  EXPECT_EQ(other.at("firstname"), "Ravi");  // the stored customer is not changed
  EXPECT_EQ(other.at("tenantid"), 10);       // the oldest link is the one reported
  EXPECT_EQ(scalar("SELECT count(*) FROM customers WHERE contactno = '9100000001'"), "1");
  EXPECT_EQ(scalar("SELECT count(*) FROM customerlocations WHERE customerid = " + cid), "1");
  // Ordering by tenantcustomerid lists the links as they were made: 10 from the first
  // registration, 11 from the third, and nothing from the refused second.
  EXPECT_EQ(scalar("SELECT string_agg(tenantid::text, ',' ORDER BY tenantcustomerid) FROM tenantcustomers "
                   "WHERE customerid = " +
                   cid),
            "10,11");
}

// The same body is sent 16 times at once, so a lookup followed by an insert is not enough to pass:
// two requests could both find no customer and both create one.
TEST_F(CustomersTest, ConcurrentRegistrationsWithOneNumberCreateOneCustomer) {
  // Within this test the name hides the path constant kRequests declared at the top of the file.
  constexpr int kRequests = 16;
  auto answers =
      concurrently::send(kRequests, server().port(), "POST", kCreate, text(customer("9100000016", 12)));
  int created = 0, refused = 0;
  for (const auto& a : answers) {
    ASSERT_EQ(a.status, 200) << a.body;
    auto code = a.json().at("code").as_int64();
    // A comparison adds 1 or 0. An answer that is neither a creation nor the exact refusal adds to
    // neither count, so the sums 1 and 15 hold only if all 16 answers are of the two expected
    // kinds.
    created += code == 201;
    refused += a.body == R"({"code":409,"message":"Customer Already available","status":false})";
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(refused, kRequests - 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM customers WHERE contactno = '9100000016'"), "1");
  // Joined by contact number and not by one id, so that addresses of a duplicate customer would be
  // counted too.
  EXPECT_EQ(scalar("SELECT count(*) FROM customerlocations a JOIN customers b USING (customerid) "
                   "WHERE b.contactno = '9100000016'"),
            "1");
  EXPECT_EQ(scalar("SELECT count(*) FROM tenantcustomers a JOIN customers b USING (customerid) "
                   "WHERE b.contactno = '9100000016'"),
            "1");
}

// A failed write is never answered as a registration: the database's text comes back with 409
// and nothing of the attempt is left.
TEST_F(CustomersTest, FailedRegistrationWritesAreErrorsAndLeaveNothing) {
  // The WHEN clause limits the refusal to tenant 13, so the registration for tenant 10 just below
  // still succeeds while the trigger is in place. The raised text and PostgreSQL's code for a
  // raised exception, P0001, are what the answers must repeat.
  db().exec(R"(
    CREATE FUNCTION refuse_link() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN RAISE EXCEPTION 'links are closed'; END $$;
    CREATE TRIGGER refuse_link BEFORE INSERT ON tenantcustomers
      FOR EACH ROW WHEN (NEW.tenantid = 13) EXECUTE FUNCTION refuse_link();)");
  registered(customer("9100000002", 10));
  // The two cases take different ways to the refused link. The first contact already has a
  // customer, who must remain (count 1); the second is new, and the customer row must not survive
  // the failed link (count 0).
  struct Case {
    const char* contact;  // an existing customer, then a new one
    const char* customers_after;
  } cases[] = {{"9100000002", "1"}, {"9100000003", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contact);
    auto r = server().post(kCreate, text(customer(c.contact, 13)));
    EXPECT_EQ(r.status, 200);
    // The x in the raw string's delimiter is needed: the text contains a closing parenthesis
    // followed by a quote, after P0001, which would end a plain raw string there.
    EXPECT_EQ(r.body,
              R"x({"code":409,"message":"ERROR: links are closed (SQLSTATE P0001)","status":false})x");
    EXPECT_EQ(scalar(std::string("SELECT count(*) FROM customers WHERE contactno = '") + c.contact + "'"),
              c.customers_after);
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM tenantcustomers WHERE tenantid = 13"), "0");
  // The left join keeps addresses whose customer does not exist, which is what a half-undone
  // registration would leave. It looks at the whole table, so addresses that another test leaves
  // without a customer would fail it as well.
  EXPECT_EQ(scalar("SELECT count(*) FROM customerlocations a LEFT JOIN customers b USING (customerid) "
                   "WHERE b.customerid IS NULL"),
            "0");
  // The trigger goes first because it depends on the function. The checks above do not end the
  // test when they fail, so the removal still takes place after a failed one.
  db().exec("DROP TRIGGER refuse_link ON tenantcustomers; DROP FUNCTION refuse_link();");
}

// Two kinds of unreadable body: JSON that breaks off, answered with 500, and a form content type,
// answered with 422. Both answers are bare text, so they are compared as they are and not parsed.
TEST_F(CustomersTest, UnreadableRegistrationBodiesGetThePlainTextAnswers) {
  auto r = server().post(kCreate, "{\"firstname\":");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.body, "invalid JSON input");
  // Sent through http() directly in order to name a content type other than JSON.
  r = testing_support::http(server().port(), "POST", kCreate, "firstname=x",
                            "application/x-www-form-urlencoded");
  EXPECT_EQ(r.status, 422);
  EXPECT_EQ(r.body, "Unprocessable Entity");
}

TEST_F(CustomersTest, SignInByContactNumber) {
  int64_t id = registered(customer("9100000020", 11)).at("customerid").as_int64();
  // Differs from the customer above in number and configid alone. It registers without trouble, so
  // its failed sign-in below comes from the configid.
  bj::object other_config = customer("9100000021", 11);
  other_config["configid"] = 1;
  registered(other_config);
  // Rows other systems wrote: a customer without a link, and one with an empty number.
  fixtures::Seed seed{db()};
  seed.customer({.firstname = "Unlinked", .contactno = "9100000022", .configid = 2});
  // This customer has a link and the right configid, so a search for an empty number could find
  // it. It gives the bodies with an empty or absent contactno below something to find wrongly.
  int64_t blank = seed.customer({.firstname = "Blank", .contactno = "", .configid = 2});
  seed.tenant_customer({.tenantid = 10, .customerid = blank});

  auto r = server().post(kLogin, R"({"contactno":"9100000020"})");
  ASSERT_EQ(r.status, 200);
  auto d = r.json().at("details").as_object();
  EXPECT_EQ(d.at("customerid"), id);
  EXPECT_EQ(d.at("tenantid"), 11);
  EXPECT_EQ(d.at("qrmode"), 1);
  EXPECT_EQ(d.at("email"), "");  // not read by the sign-in
  EXPECT_EQ(d.at("gender"), "");
  EXPECT_FALSE(d.contains("locationid"));  // 0: left out
  // The registration answer carries primaryaddress as 0; in the sign-in answer the key must be
  // absent altogether.
  EXPECT_FALSE(d.contains("primaryaddress"));
  EXPECT_FALSE(d.contains("defaultaddress"));

  const char* not_found = R"({"code":409,"message":"Account not found","status":false})";
  // In order: wrong configid, no link to a tenant, unknown number, no number given, empty number.
  // All must get the same answer, so the caller cannot tell the reasons apart.
  for (const char* body : {R"({"contactno":"9100000021"})", R"({"contactno":"9100000022"})",
                           R"({"contactno":"0000"})", R"({})", R"({"contactno":""})"}) {
    SCOPED_TRACE(body);
    r = server().post(kLogin, body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, not_found);
  }

  // A number where a string belongs is a bad request and not an unknown account, though the HTTP
  // status stays 200. The error text is checked for being present, not for its wording.
  r = server().post(kLogin, R"({"contactno":5})");
  EXPECT_EQ(r.status, 200);
  auto v = r.json();
  EXPECT_EQ(v.at("code"), 400);
  EXPECT_EQ(v.at("message"), "Invalid request");
  EXPECT_FALSE(std::string(v.at("error").as_string()).empty());
}

TEST_F(CustomersTest, ReadByIdOrContactNumber) {
  int64_t id = registered(customer("9100000030", 12)).at("customerid").as_int64();
  // An expected id of 0 stands for nobody: the answer is then still a success, with a customer
  // whose fields are empty. The sign-in test leaves a customer with an empty number in the shared
  // database, and the last two queries must not return that one.
  struct Case {
    std::string query;
    int64_t expected;
  } cases[] = {
      {"?customerid=" + std::to_string(id), id},
      {"?customerid=" + std::to_string(id) + "&contactno=nobody", id},  // the id wins
      {"?contactno=9100000030", id},
      {"?customerid=999999", 0},
      {"?customerid=abc", 0},  // no id and an empty number name nobody
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = server().get(std::string(kGet) + c.query);
    ASSERT_EQ(r.status, 200);
    auto v = r.json();
    EXPECT_EQ(v.at("message"), "Success");
    EXPECT_EQ(v.at("details").at("customerid"), c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(v.at("details").at("firstname"), "");
    }
  }
}

TEST_F(CustomersTest, UpdateWritesOnlyTheGivenFieldsAndThePrimaryAddress) {
  int64_t id = registered(customer("9100000040", 12)).at("customerid").as_int64();
  std::string cid = std::to_string(id);
  // A second address that is not the primary one, so that an update reaching all of the customer's
  // addresses would be noticed.
  fixtures::Seed(db()).customer_address({.customerid = id, .address = "Second", .primaryaddress = 0});

  // The id is spliced in between two raw strings without quotes, because the body needs a JSON
  // number; the quoted id at the end of this test is refused.
  auto r = server().put(kUpdate, R"({"customerid":)" + cid + R"(,"firstname":"Ravindra"})");
  EXPECT_EQ(r.status, 202);
  EXPECT_EQ(r.body, R"({"code":202,"message":"Customer update successful","status":true})");
  EXPECT_EQ(
      scalar("SELECT firstname || '|' || lastname || '|' || status FROM customers WHERE customerid = " + cid),
      "Ravindra|Kumar|1");
  // An update without address fields must leave both addresses alone.
  EXPECT_EQ(scalar("SELECT string_agg(address, ',' ORDER BY locationid) FROM customerlocations WHERE "
                   "customerid = " +
                   cid),
            "12 Main,Second");

  r = server().put(kUpdate, R"({"customerid":)" + cid + R"(,"address":"New Road","doorno":"9"})");
  EXPECT_EQ(r.status, 202);
  // A null doorno would make the whole joined text null, and string_agg skips nulls, so without
  // coalesce the second address would vanish from the result instead of showing as "Second/".
  EXPECT_EQ(scalar("SELECT string_agg(address || '/' || coalesce(doorno, ''), ',' ORDER BY locationid) FROM "
                   "customerlocations "
                   "WHERE customerid = " +
                   cid),
            "New Road/9,Second/");
  // The address is kept in the customer row as well as in the primary address row, and an update
  // has to change both.
  EXPECT_EQ(scalar("SELECT address FROM customers WHERE customerid = " + cid), "New Road");

  // A refused address write leaves the customer row as it was too.
  db().exec(R"(
    CREATE FUNCTION refuse_addr() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN RAISE EXCEPTION 'addresses are frozen'; END $$;
    CREATE TRIGGER refuse_addr BEFORE UPDATE ON customerlocations
      FOR EACH ROW EXECUTE FUNCTION refuse_addr();)");
  // The firstname belongs to the customer row and the city also to the address, so the request
  // reaches the trigger. If the two writes were not undone together, the name would now be "X".
  r = server().put(kUpdate, R"({"customerid":)" + cid + R"(,"firstname":"X","city":"Mysuru"})");
  // Dropped right after the one request that needs it, before the checks, since it refuses updates
  // of any address and not just this customer's.
  db().exec("DROP TRIGGER refuse_addr ON customerlocations; DROP FUNCTION refuse_addr();");
  // Updates put the error in the HTTP status too, unlike registration, which answers 200 with the
  // code in the body.
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body, R"({"code":409,"message":"Update Customer Failed","status":false})");
  EXPECT_EQ(scalar("SELECT firstname FROM customers WHERE customerid = " + cid), "Ravindra");

  r = server().put(kUpdate, R"({"customerid":"1"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, R"({"code":400,"message":"Invalid request body","status":false})");
}

TEST_F(CustomersTest, SearchAndTenantListsFilterAndPage) {
  fixtures::Seed seed{db()};
  // A tenant of its own, so the lists hold just the three customers below. Customer 3001 has two
  // addresses, 3002 has one and 3003 none; 3001 and 3002 belong to store 7 and 3003 to store 8.
  seed.tenant({.tenantid = 30, .tenantname = "Listing"});
  seed.customer({.customerid = 3001, .firstname = "Anita", .contactno = "9300000001", .suburb = "Hebbal"});
  seed.customer({.customerid = 3002, .firstname = "anand", .contactno = "9300000002", .suburb = "Yelahanka"});
  seed.customer({.customerid = 3003, .firstname = "Zoya", .contactno = "8300000003", .suburb = "Hebbal"});
  seed.customer_address({.customerid = 3001, .address = "A1", .suburb = "Hebbal"});
  seed.customer_address({.customerid = 3001, .address = "A2", .suburb = "Koramangala"});
  seed.customer_address({.customerid = 3002, .address = "B1", .suburb = "Yelahanka"});
  seed.tenant_customer({.tenantid = 30, .locationid = 7, .customerid = 3001});
  seed.tenant_customer({.tenantid = 30, .locationid = 7, .customerid = 3002});
  seed.tenant_customer({.tenantid = 30, .locationid = 8, .customerid = 3003});
  // Keeps the order and the repeats of the answer; the checks of order below rely on the first,
  // those of the store lists on the second.
  auto ids = [](const bj::value& details) {
    std::vector<int64_t> out;
    for (const auto& c : details.as_array()) {
      out.push_back(c.at("customerid").as_int64());
    }
    return out;
  };
  // The keyword AN finds Anita and anand whatever the case, and 93 finds the same two by the start
  // of their numbers. With a page size of 2 the tenant's list splits into 3003, 3002 and then
  // 3001, which is why page 2 holds 3001 alone.
  struct Case {
    std::string target;
    std::vector<int64_t> expected;
  } cases[] = {
      {std::string(kSearch) + "?tenantid=30&keyword=AN", {3001, 3002}},
      {std::string(kSearch) + "?tenantid=30&keyword=93", {3001, 3002}},
      {std::string(kSearch) + "?tenantid=30&keyword=nita", {}},  // a prefix, not a substring
      {std::string(kSearch) + "?tenantid=30", {3001, 3002, 3003}},
      {std::string(kTenantCustomers) + "?tenantid=30&pageno=1&pagesize=10", {3003, 3002, 3001}},
      {std::string(kTenantCustomers) + "?tenantid=30&pageno=2&pagesize=2", {3001}},
      {std::string(kTenantCustomers) + "?tenantid=30&pageno=1&pagesize=10&keyword=HEB", {3003, 3001}},
      // A store: one row per address; the keyword keeps its case and matches any address's suburb.
      {std::string(kTenantCustomers) + "?tenantid=30&locationid=7&pageno=1&pagesize=10", {3002, 3001, 3001}},
      {std::string(kTenantCustomers) + "?tenantid=30&locationid=7&pageno=1&pagesize=10&keyword=Kora", {3001}},
      {std::string(kTenantCustomers) + "?tenantid=30&locationid=7&pageno=1&pagesize=10&keyword=kora", {}},
      {std::string(kTenantCustomers) + "?tenantid=30", {}},  // no page size: no rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = server().get(c.target);
    ASSERT_EQ(r.status, 200);
    auto v = r.json();
    EXPECT_EQ(v.at("code"), 200);
    auto got = ids(v.at("details"));
    // Both sides are sorted because the cases check which rows come back, not their order. Repeats
    // survive sorting, so the store list must still contain 3001 twice, once for each address.
    std::sort(got.begin(), got.end());
    auto want = c.expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  // Newest first in the tenant lists.
  auto r = server().get(std::string(kTenantCustomers) + "?tenantid=30&pageno=1&pagesize=10");
  EXPECT_EQ(ids(r.json().at("details")), (std::vector<int64_t>{3003, 3002, 3001}));
  // A list without rows is an empty array here, which differs from the null for a failed query
  // below.
  EXPECT_EQ(server().get(std::string(kTenantCustomers) + "?tenantid=30").json().at("details"), bj::array{});
  EXPECT_EQ(server().get(std::string(kSearch) + "?keyword=nobody").json().at("details"), bj::array{});
  // A negative offset is refused by the database: no list at all.
  r = server().get(std::string(kTenantCustomers) + "?tenantid=30&pagesize=5");
  EXPECT_EQ(r.body, R"({"code":200,"details":null,"message":"Success","status":true})");
}

TEST_F(CustomersTest, AddressesAreListedAndAddedWithoutDuplicates) {
  int64_t id = registered(customer("9100000050", 12)).at("customerid").as_int64();
  std::string cid = std::to_string(id);

  auto r = server().get(std::string(kAddresses) + "?customerid=" + cid);
  ASSERT_EQ(r.status, 200);
  // The keys come in another order here than in the other answers, with status and message ahead
  // of details, and comparing the raw text fixes that order. The check stops at locationid because
  // its value varies.
  EXPECT_EQ(r.body.rfind(R"({"code":200,"status":true,"message":"Successful","details":[{"locationid":)", 0),
            0u)
      << r.body;
  EXPECT_EQ(r.json().at("details").as_array()[0].at("applocationid"), 1);

  bj::object address{{"customerid", id},    {"address", "7 Lake Rd"}, {"suburb", "Hebbal"},
                     {"city", "Bengaluru"}, {"latitude", "13.03"},    {"primaryaddress", 0},
                     {"status", 1}};
  r = server().post(kAddAddress, text(address));
  ASSERT_EQ(r.status, 200) << r.body;
  // Adding an address answers the customer's whole list: the one from registration and the new
  // one.
  EXPECT_EQ(r.json().at("details").as_array().size(), 2u);

  address["latitude"] = "13.99";  // coordinates do not make another address
  r = server().post(kAddAddress, text(address));
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body, R"({"code":409,"message":"Address already exists","status":false})");
  // Still two: the registered address and the first of the two sent, with nothing written for the
  // repeat.
  EXPECT_EQ(scalar("SELECT count(*) FROM customerlocations WHERE customerid = " + cid), "2");

  // No customer: nothing is written.
  address["customerid"] = 0;
  address["address"] = "Orphan Street";
  r = server().post(kAddAddress, text(address));
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body, R"({"code":409,"message":"Failed","status":false})");
  // Searched by address text, since a row written without a customer could not be found through
  // this customer's id.
  EXPECT_EQ(scalar("SELECT count(*) FROM customerlocations WHERE address = 'Orphan Street'"), "0");

  r = server().post(kAddAddress, R"({"customerid":"x"})");
  EXPECT_EQ(r.status, 400);

  // No customerid at all is an error with an empty array, while an id that nobody has is a success
  // with null details.
  r = server().get(kAddresses);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, R"({"code":400,"details":[],"message":"Invalid customerid","status":false})");
  r = server().get(std::string(kAddresses) + "?customerid=987654");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"code":200,"status":true,"message":"Successful","details":null})");
}

TEST_F(CustomersTest, RequestsAreCreatedAndListedNewestFirstWithTheirTotal) {
  // Customers 4001 and 4002 are not created in this test; the requests are accepted with just
  // their ids.
  bj::object request{{"customerid", 4001},       {"tenantid", 10},
                     {"subject", "Late"},        {"remarks", "Order was late"},
                     {"referencetype", "order"}, {"referencedate", "2024-05-01T10:15:00Z"}};
  auto r = server().post(kCreateRequest, text(request));
  ASSERT_EQ(r.status, 201) << r.body;
  auto v = r.json();
  EXPECT_EQ(v.at("code"), 201);
  EXPECT_EQ(v.at("message"), "Customer request created successfully");
  EXPECT_GT(v.at("data").at("customerrequestid").as_int64(), 0);
  EXPECT_EQ(v.at("data").at("referencedate"), "2024-05-01T10:15:00Z");
  EXPECT_FALSE(std::string(v.at("data").at("created").as_string()).empty());

  for (int i = 0; i < 3; ++i) {
    request["subject"] = "More " + std::to_string(i);
    // The date is removed in the first round, and erasing an absent key in the later ones does
    // nothing. The requests made from here on have no date.
    request.erase("referencedate");
    ASSERT_EQ(server().post(kCreateRequest, text(request)).status, 201);
  }
  // Same object with another customer: a fifth request, which must stay out of the list for 4001
  // but counts in the unfiltered totals.
  request["customerid"] = 4002;
  ASSERT_EQ(server().post(kCreateRequest, text(request)).status, 201);

  r = server().get(std::string(kRequests) + "?customerid=4001&pageno=1&pagesize=2");
  ASSERT_EQ(r.status, 200);
  v = r.json();
  // The total covers all four requests of the customer, one from before the loop and three from
  // it, although the page holds two.
  EXPECT_EQ(v.at("total"), 4);
  ASSERT_EQ(v.at("data").as_array().size(), 2u);
  EXPECT_EQ(v.at("data").as_array()[0].at("subject"), "More 2");
  // A request stored without a date is reported with the first day of year 1, not with null or a
  // missing key.
  EXPECT_EQ(v.at("data").as_array()[0].at("referencedate"), "0001-01-01T00:00:00Z");
  // An empty customerid, like 0, means no filter, so the total is 4 + 1 = 5. It counts the whole
  // table: another test of this suite that creates requests could change it.
  EXPECT_EQ(server().get(std::string(kRequests) + "?customerid=").json().at("total"), 5);
  EXPECT_EQ(server().get(std::string(kRequests) + "?customerid=0").json().at("total"), 5);
  EXPECT_EQ(
      server().get(std::string(kRequests) + "?customerid=77").body,
      R"({"code":200,"data":[],"message":"Customer requests fetched successfully","status":true,"total":0})");

  // Text that is not a number is refused, whereas an empty value above lifts the filter.
  r = server().get(std::string(kRequests) + "?customerid=abc");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, R"({"code":500,"message":"invalid customerid","status":false})");

  // The date must have the form used at the top of this test; one written with slashes makes the
  // whole body invalid.
  request["referencedate"] = "01/05/2024";
  r = server().post(kCreateRequest, text(request));
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, R"({"code":400,"message":"Invalid request body","status":false})");
}
