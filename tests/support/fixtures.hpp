/*
 * Turns small row structs into inserts on a test database. Each struct names its table and key
 * column and holds its columns as optional values, and a Boost.Describe list makes those members
 * visible to generic code. The public methods of Seed fix the row type and pass it to one
 * template, which walks the described members, collects those that were set and hands them to
 * TestDatabase::insert. Member names double as column names, so a new column has to be added to
 * both the struct and its describe list. Seed keeps nothing but a reference to the database, and
 * rows are inserted in the order of the calls.
 */
#pragma once
// Seed rows for the integration tests, one builder per domain, every value bound:
//
//   fixtures::Seed seed{db()};
//   int64_t t = seed.tenant({.tenantid = 1, .tenantname = "Alpha Foods"});
//   seed.store({.locationid = 11, .tenantid = t, .locationname = "Alpha One", .status = "Active"});
//
// A row names only the columns it sets; every other column keeps the table's default. `nullptr`
// stores NULL. Options are written in the order the row declares them (C++ designated
// initializers), which is the order the tests mostly list them in. A builder returns the row's
// key (0 for link tables without one).
#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace fixtures {

// One column's value: absent keeps the column's default, `nullptr` is NULL.
using value = std::optional<testing_support::sql_value>;

// ---- Tenants and stores ----------------------------------------------------------------------

struct Tenant {
  // Table and key are static, so they take no part in the designated initializers and are not in
  // the describe list. The insert template reads them as Row::table and Row::key, which means a
  // new row type must declare both.
  static constexpr const char* table = "tenants";
  // The column whose value the insert returns. An empty string marks a table where there is no key
  // to return.
  static constexpr const char* key = "tenantid";
  // The empty braces make an omitted member an empty optional, which is how the insert tells "not
  // given" from a given 0, "" or NULL. The struct has to stay an aggregate, without constructors,
  // for the designated initializers to work. Moving a member can break callers that list it in the
  // old order.
  value tenantid{}, tenantname{}, firstname{}, tenanttoken{}, tenanttype{}, address{}, suburb{}, city{},
      state{}, postcode{}, latitude{}, longitude{}, primarycontact{}, primaryemail{}, licenseno{},
      registrationno{}, moduleid{}, categoryid{}, subcategoryid{}, applocationid{}, allocationid{},
      partnerid{}, partneruserid{}, approved{}, status{};
};
// The empty parentheses say there are no base classes. A member missing from this list still
// compiles and can be set by a test, but its value would never reach the insert.
BOOST_DESCRIBE_STRUCT(Tenant, (),
                      (tenantid, tenantname, firstname, tenanttoken, tenanttype, address, suburb, city, state,
                       postcode, latitude, longitude, primarycontact, primaryemail, licenseno, registrationno,
                       moduleid, categoryid, subcategoryid, applocationid, allocationid, partnerid,
                       partneruserid, approved, status))

// A store (tenantlocations).
struct Store {
  static constexpr const char* table = "tenantlocations";
  // The key is locationid, a name that customerlocations also uses for its own key. The two number
  // different things, so a store's id must not be passed where a customer address is meant.
  static constexpr const char* key = "locationid";
  value locationid{}, tenantid{}, applocationid{}, locationname{}, suburb{}, city{}, latitude{}, longitude{},
      postcode{}, contactno{}, opentime{}, deliveryradius{}, status{};
};
BOOST_DESCRIBE_STRUCT(Store, (),
                      (locationid, tenantid, applocationid, locationname, suburb, city, latitude, longitude,
                       postcode, contactno, opentime, deliveryradius, status))

struct TenantPricing {
  static constexpr const char* table = "tenantpricing";
  static constexpr const char* key = "tenantpricingid";
  // The price fields are separate columns, and those left out fall to the table's defaults. A test
  // that depends on an amount should set it here.
  value tenantpricingid{}, tenantid{}, pricingdate{}, baseprice{}, priceperkm{}, othercharges{}, slab{},
      minkm{}, maxkm{};
};
BOOST_DESCRIBE_STRUCT(TenantPricing, (),
                      (tenantpricingid, tenantid, pricingdate, baseprice, priceperkm, othercharges, slab,
                       minkm, maxkm))

// ---- Products, catalogue and stock -----------------------------------------------------------

struct ProductCategory {
  static constexpr const char* table = "productcategories";
  // Both this table and app_category have a key called categoryid. Product rows belong with this
  // one, service categories with Category further down.
  static constexpr const char* key = "categoryid";
  value categoryid{}, moduleid{}, categoryname{}, status{}, created{};
};
BOOST_DESCRIBE_STRUCT(ProductCategory, (), (categoryid, moduleid, categoryname, status, created))

struct ProductSubcategory {
  static constexpr const char* table = "productsubcategories";
  // The key column is subcatid here, while Product and ProductVariant call theirs subcategoryid.
  // The names go into the statement as written, so they cannot be made uniform in the structs
  // alone.
  static constexpr const char* key = "subcatid";
  value subcatid{}, categoryid{}, tenantid{}, subcatname{}, image{}, created{};
};
BOOST_DESCRIBE_STRUCT(ProductSubcategory, (), (subcatid, categoryid, tenantid, subcatname, image, created))

struct Product {
  static constexpr const char* table = "products";
  static constexpr const char* key = "productid";
  // Variants, productstock and quantity are columns of the product row itself. Setting them adds
  // no ProductVariant or StockMovement row; those need calls of their own.
  value productid{}, tenantid{}, applocationid{}, categoryid{}, subcategoryid{}, productname{},
      productimage{}, productdesc{}, brandid{}, unitvalue{}, productunit{}, productcost{}, approve{},
      productstatus{}, variants{}, productstock{}, quantity{}, discountid{};
};
BOOST_DESCRIBE_STRUCT(Product, (),
                      (productid, tenantid, applocationid, categoryid, subcategoryid, productname,
                       productimage, productdesc, brandid, unitvalue, productunit, productcost, approve,
                       productstatus, variants, productstock, quantity, discountid))

// A product offered at a store (productlocations).
struct Offer {
  static constexpr const char* table = "productlocations";
  // No key to return: tests refer to an offer by its tenant, location and product, which they
  // already have.
  static constexpr const char* key = "";
  value tenantid{}, locationid{}, productid{}, price{}, status{};
};
BOOST_DESCRIBE_STRUCT(Offer, (), (tenantid, locationid, productid, price, status))

struct ProductDiscount {
  static constexpr const char* table = "productdiscounts";
  static constexpr const char* key = "";
  // The discountid also exists on Product. Neither row creates the other, so a test that needs
  // both sets the same number twice.
  value productid{}, discountid{}, discountvalue{};
};
BOOST_DESCRIBE_STRUCT(ProductDiscount, (), (productid, discountid, discountvalue))

struct ProductVariant {
  static constexpr const char* table = "productvariants";
  static constexpr const char* key = "variantid";
  value variantid{}, tenantid{}, variantname{}, categoryid{}, subcategoryid{};
};
BOOST_DESCRIBE_STRUCT(ProductVariant, (), (variantid, tenantid, variantname, categoryid, subcategoryid))

// A movement of the stock ledger (productstocks).
struct StockMovement {
  static constexpr const char* table = "productstocks";
  static constexpr const char* key = "";
  // The amount is called quantity here, qty in StockRequest and orderqty in OrderItem, each after
  // its own table.
  value tenantid{}, locationid{}, productid{}, stocktype{}, quantity{}, stockdate{};
};
BOOST_DESCRIBE_STRUCT(StockMovement, (), (tenantid, locationid, productid, stocktype, quantity, stockdate))

struct StockRequest {
  static constexpr const char* table = "stockrequests";
  // The key requestid is not among the members, unlike in the other keyed rows. A test cannot
  // choose it and has to use the number that stock_request returns.
  static constexpr const char* key = "requestid";
  value tenantid{}, locationid{}, productid{}, qty{}, status{}, productname{}, created{}, updated{};
};
BOOST_DESCRIBE_STRUCT(StockRequest, (),
                      (tenantid, locationid, productid, qty, status, productname, created, updated))

// ---- Customers -------------------------------------------------------------------------------

struct Customer {
  static constexpr const char* table = "customers";
  static constexpr const char* key = "customerid";
  // A configid appears on customers, users, orders and deliveries, and is also the key of
  // AppConfig. Setting it here does not insert that config.
  value customerid{}, firstname{}, lastname{}, contactno{}, email{}, suburb{}, configid{}, customertoken{};
};
BOOST_DESCRIBE_STRUCT(Customer, (),
                      (customerid, firstname, lastname, contactno, email, suburb, configid, customertoken))

// A customer's saved address (customerlocations).
struct CustomerAddress {
  static constexpr const char* table = "customerlocations";
  static constexpr const char* key = "locationid";
  // Belongs to a customer through customerid, so the value returned by Seed::customer can be
  // passed straight in.
  value locationid{}, customerid{}, address{}, doorno{}, primaryaddress{}, suburb{}, city{}, state{},
      postcode{}, latitude{}, longitude{};
};
BOOST_DESCRIBE_STRUCT(CustomerAddress, (),
                      (locationid, customerid, address, doorno, primaryaddress, suburb, city, state, postcode,
                       latitude, longitude))

// A customer known to a tenant (tenantcustomers).
struct TenantCustomer {
  static constexpr const char* table = "tenantcustomers";
  static constexpr const char* key = "";
  // Holds nothing but ids; the customer's own data comes from a Customer row.
  value tenantid{}, locationid{}, customerid{};
};
BOOST_DESCRIBE_STRUCT(TenantCustomer, (), (tenantid, locationid, customerid))

// ---- Orders ----------------------------------------------------------------------------------

struct Order {
  static constexpr const char* table = "orders";
  // The returned key is orderheaderid, not orderid. Order lines and deliveries refer to the order
  // by orderheaderid, so that is the value to pass on, while orderid is a separate column to set
  // by hand.
  static constexpr const char* key = "orderheaderid";
  value orderheaderid{}, orderid{}, tenantid{}, locationid{}, applocationid{}, partnerid{}, customerid{},
      moduleid{}, configid{}, orderstatus{}, orderdate{}, deliverytime{}, pickupcustomer{},
      deliverycustomer{}, orderamount{}, ordervalue{}, deliveryamt{}, taxamount{}, pickuplocationid{},
      pending{}, kms{};
};
BOOST_DESCRIBE_STRUCT(Order, (),
                      (orderheaderid, orderid, tenantid, locationid, applocationid, partnerid, customerid,
                       moduleid, configid, orderstatus, orderdate, deliverytime, pickupcustomer,
                       deliverycustomer, orderamount, ordervalue, deliveryamt, taxamount, pickuplocationid,
                       pending, kms))

// An order's line (orderdetails).
struct OrderItem {
  static constexpr const char* table = "orderdetails";
  static constexpr const char* key = "";
  // The product's name is stored on the line beside its id. It is not copied from the Product row,
  // so a test that reads it has to set it.
  value orderheaderid{}, productid{}, productname{}, orderqty{};
};
BOOST_DESCRIBE_STRUCT(OrderItem, (), (orderheaderid, productid, productname, orderqty))

// A tenant's order numbering (ordersequences).
struct OrderSequence {
  static constexpr const char* table = "ordersequences";
  static constexpr const char* key = "";
  // Inserted on its own: adding orders through Seed neither reads nor advances orderseqno.
  value tenantid{}, subprefix{}, orderseqno{};
};
BOOST_DESCRIBE_STRUCT(OrderSequence, (), (tenantid, subprefix, orderseqno))

// ---- Deliveries and riders -------------------------------------------------------------------

struct Delivery {
  static constexpr const char* table = "deliveries";
  static constexpr const char* key = "deliveryid";
  // Repeats several columns of the order, such as tenantid, locationid and orderstatus. Nothing
  // here copies them from the Order row or keeps the two in step, so a test can also make them
  // differ on purpose.
  value deliveryid{}, orderheaderid{}, orderid{}, tenantid{}, locationid{}, userid{}, applocationid{},
      partnerid{}, configid{}, orderstatus{}, deliverydate{}, kms{}, actualkms{}, deliveryamt{},
      paymenttype{};
};
BOOST_DESCRIBE_STRUCT(Delivery, (),
                      (deliveryid, orderheaderid, orderid, tenantid, locationid, userid, applocationid,
                       partnerid, configid, orderstatus, deliverydate, kms, actualkms, deliveryamt,
                       paymenttype))

// A rider's place in a pool (app_userpools).
struct PoolMember {
  static constexpr const char* table = "app_userpools";
  static constexpr const char* key = "";
  // Links a user to a pool by id. A rider is a row of app_users, so userid is what Seed::user
  // returns.
  value poolid{}, userid{}, onduty{};
};
BOOST_DESCRIBE_STRUCT(PoolMember, (), (poolid, userid, onduty))

struct RiderShift {
  static constexpr const char* table = "ridershifts";
  static constexpr const char* key = "shiftid";
  // RiderSettings, RiderLog and User each have a shiftid of their own, which can take the key
  // returned for this row.
  value shiftid{}, applocationid{}, shiftdate{}, starttime{}, endtime{}, shifthours{}, basefare{},
      additionalkm{}, additionalcharges{}, fuelcharge{}, orders{};
};
BOOST_DESCRIBE_STRUCT(RiderShift, (),
                      (shiftid, applocationid, shiftdate, starttime, endtime, shifthours, basefare,
                       additionalkm, additionalcharges, fuelcharge, orders))

struct RiderSettings {
  static constexpr const char* table = "ridersettings";
  // Has no key of its own to return; userid and shiftid tie it to the rows it describes.
  static constexpr const char* key = "";
  value userid{}, shiftid{}, identificationno{}, registrationno{}, licenseno{}, vehiclename{}, vehicleno{},
      insuranceno{}, insurancedate{};
};
BOOST_DESCRIBE_STRUCT(RiderSettings, (),
                      (userid, shiftid, identificationno, registrationno, licenseno, vehiclename, vehicleno,
                       insuranceno, insurancedate))

// An attendance log (riderlogs).
struct RiderLog {
  static constexpr const char* table = "riderlogs";
  static constexpr const char* key = "logid";
  // Shift, work and short hours are stored as given. Nothing derives them from login and logout,
  // so a test has to supply figures that agree if it needs them to.
  value logid{}, userid{}, partnerid{}, shiftid{}, logdate{}, login{}, logout{}, latitude{}, longitude{},
      shifthours{}, workhours{}, shorthours{}, logstatus{};
};
BOOST_DESCRIBE_STRUCT(RiderLog, (),
                      (logid, userid, partnerid, shiftid, logdate, login, logout, latitude, longitude,
                       shifthours, workhours, shorthours, logstatus))

struct RiderBreak {
  static constexpr const char* table = "riderbreaks";
  static constexpr const char* key = "";
  // The logid is the key returned by Seed::rider_log, so insert the log first when its number is
  // left to the database.
  value logid{}, userid{}, breakhours{};
};
BOOST_DESCRIBE_STRUCT(RiderBreak, (), (logid, userid, breakhours))

// ---- Partners --------------------------------------------------------------------------------

struct Partner {
  static constexpr const char* table = "partnerinfo";
  static constexpr const char* key = "partnerid";
  // The partnerid returned for this row can go into tenants, orders, deliveries, users and rider
  // logs, which each have a column of that name.
  value partnerid{}, partnertypeid{}, applocationid{}, partnername{}, primarycontact{}, primaryemail{},
      contactno{}, address{}, suburb{}, state{}, city{}, partnerimage{}, allocationid{}, status{};
};
BOOST_DESCRIBE_STRUCT(Partner, (),
                      (partnerid, partnertypeid, applocationid, partnername, primarycontact, primaryemail,
                       contactno, address, suburb, state, city, partnerimage, allocationid, status))

// ---- Users -----------------------------------------------------------------------------------

struct User {
  static constexpr const char* table = "app_users";
  static constexpr const char* key = "userid";
  // Riders, console users and administrators all share this table. The password and pin are bound
  // as given, without any hashing in this builder.
  value userid{}, authname{}, firstname{}, lastname{}, contactno{}, password{}, pin{}, configid{}, roleid{},
      partnerid{}, tenantid{}, locationid{}, applocationid{}, status{}, userfcmtoken{}, address{}, suburb{},
      city{}, state{}, postcode{}, latitude{}, longitude{}, shiftid{};
};
BOOST_DESCRIBE_STRUCT(User, (),
                      (userid, authname, firstname, lastname, contactno, password, pin, configid, roleid,
                       partnerid, tenantid, locationid, applocationid, status, userfcmtoken, address, suburb,
                       city, state, postcode, latitude, longitude, shiftid))

// ---- Utils and reference data ----------------------------------------------------------------

// A service area (app_location).
struct Area {
  static constexpr const char* table = "app_location";
  static constexpr const char* key = "applocationid";
  // Tests pass latitude, longitude and the opening times as text but the radius as a number,
  // following the types the server returns. Columns such as qrmode and logseconds can be left out
  // and keep their defaults.
  value applocationid{}, locationname{}, image{}, city{}, state{}, postcode{}, latitude{}, longitude{},
      opentime{}, closetime{}, radius{}, qrmode{}, logseconds{}, status{};
};
BOOST_DESCRIBE_STRUCT(Area, (),
                      (applocationid, locationname, image, city, state, postcode, latitude, longitude,
                       opentime, closetime, radius, qrmode, logseconds, status))

// A console user's row for a service area (app_locationconfig).
struct AreaUser {
  static constexpr const char* table = "app_locationconfig";
  static constexpr const char* key = "";
  // The notify flag is given as the text "true" or "false", not as a C++ bool. It is independent
  // of status: a row can be InActive and still notified.
  value applocationid{}, userid{}, notify{}, status{};
};
BOOST_DESCRIBE_STRUCT(AreaUser, (), (applocationid, userid, notify, status))

struct Category {
  static constexpr const char* table = "app_category";
  static constexpr const char* key = "categoryid";
  // The created column accepts a timestamp as text, for instance "2024-05-01 10:15:00", and NULL
  // through nullptr.
  value categoryid{}, categoryname{}, categorytype{}, sortorder{}, imageurl{}, iconurl{}, profileurl{},
      crossaxis{}, mainaxis{}, status{}, created{}, updated{};
};
BOOST_DESCRIBE_STRUCT(Category, (),
                      (categoryid, categoryname, categorytype, sortorder, imageurl, iconurl, profileurl,
                       crossaxis, mainaxis, status, created, updated))

struct Subcategory {
  static constexpr const char* table = "app_subcategory";
  static constexpr const char* key = "subcategoryid";
  // Holds no module. Which modules it appears under follows from the Module rows of its
  // categoryid.
  value subcategoryid{}, categoryid{}, subcategoryname{}, status{};
};
BOOST_DESCRIBE_STRUCT(Subcategory, (), (subcategoryid, categoryid, subcategoryname, status))

// A category's module (app_module).
struct Module {
  static constexpr const char* table = "app_module";
  static constexpr const char* key = "";
  // One row per pair. A category with two rows here makes each of its subcategories appear twice
  // in a join over modules.
  value categoryid{}, moduleid{};
};
BOOST_DESCRIBE_STRUCT(Module, (), (categoryid, moduleid))

struct AppType {
  static constexpr const char* table = "app_types";
  static constexpr const char* key = "apptypeid";
  // The member is called typename_ because typename is a C++ keyword. The insert drops the
  // underscore, so the column written is typename.
  value apptypeid{}, mapid{}, typename_{}, tag{}, status{};
};
BOOST_DESCRIBE_STRUCT(AppType, (), (apptypeid, mapid, typename_, tag, status))

struct SmsProvider {
  static constexpr const char* table = "smsproviders";
  static constexpr const char* key = "providerid";
  // The providerid is the value that AppConfig stores under the name smsproviderid.
  value providerid{}, providerapi{}, providerkey{};
};
BOOST_DESCRIBE_STRUCT(SmsProvider, (), (providerid, providerapi, providerkey))

struct AppConfig {
  static constexpr const char* table = "app_config";
  static constexpr const char* key = "configid";
  // The smsproviderid need not match an existing provider; a test uses 9 without such a row to see
  // the join come back empty.
  value configid{}, appname{}, paymentdevkey{}, paymentlivekey{}, fcmkey{}, googleapikey{},
      applocationradius{}, smsproviderid{};
};
BOOST_DESCRIBE_STRUCT(AppConfig, (),
                      (configid, appname, paymentdevkey, paymentlivekey, fcmkey, googleapikey,
                       applocationradius, smsproviderid))

// ---- The builder -----------------------------------------------------------------------------

class Seed {
 public:
  // Keeps a reference, so the database must outlive the Seed. Creating one costs nothing and
  // inserts nothing, and a helper can make its own.
  explicit Seed(testing_support::TestDatabase& db) : db_(db) {}

  // Tenants and stores.
  int64_t tenant(const Tenant& r) { return add(r); }
  // The methods add no checks or defaults. Their use is that the parameter type lets a call write
  // just the braces, from which the compiler builds the right row.
  int64_t store(const Store& r) { return add(r); }
  int64_t pricing(const TenantPricing& r) { return add(r); }

  // Products, catalogue and stock.
  int64_t product_category(const ProductCategory& r) { return add(r); }
  int64_t product_subcategory(const ProductSubcategory& r) { return add(r); }
  int64_t product(const Product& r) { return add(r); }
  // Returns void because its row type has an empty key, so the number from the insert would mean
  // nothing. The other void builders do the same for theirs.
  void offer(const Offer& r) { add(r); }
  void discount(const ProductDiscount& r) { add(r); }
  int64_t variant(const ProductVariant& r) { return add(r); }
  void movement(const StockMovement& r) { add(r); }
  // The result matters more here than elsewhere, since it is the only way to learn the id of the
  // request.
  int64_t stock_request(const StockRequest& r) { return add(r); }

  // Customers.
  int64_t customer(const Customer& r) { return add(r); }
  int64_t customer_address(const CustomerAddress& r) { return add(r); }
  void tenant_customer(const TenantCustomer& r) { add(r); }

  // Orders.
  int64_t order(const Order& r) { return add(r); }
  // Takes the orderheaderid from an earlier order() call or from a number the test picked itself.
  void order_item(const OrderItem& r) { add(r); }
  void numbering(const OrderSequence& r) { add(r); }

  // Deliveries and riders.
  int64_t delivery(const Delivery& r) { return add(r); }
  void pool_member(const PoolMember& r) { add(r); }
  int64_t shift(const RiderShift& r) { return add(r); }
  void rider_settings(const RiderSettings& r) { add(r); }
  int64_t rider_log(const RiderLog& r) { return add(r); }
  void rider_break(const RiderBreak& r) { add(r); }

  // Partners.
  int64_t partner(const Partner& r) { return add(r); }

  // Users.
  int64_t user(const User& r) { return add(r); }

  // Utils and reference data.
  int64_t area(const Area& r) { return add(r); }
  void area_user(const AreaUser& r) { add(r); }
  int64_t category(const Category& r) { return add(r); }
  int64_t subcategory(const Subcategory& r) { return add(r); }
  // Calling this twice for one category with different modules is intended and gives it two
  // memberships.
  void module(const Module& r) { add(r); }
  int64_t app_type(const AppType& r) { return add(r); }
  int64_t sms_provider(const SmsProvider& r) { return add(r); }
  int64_t app_config(const AppConfig& r) { return add(r); }

 private:
  // The row's given columns; a member named after a C++ keyword carries a trailing "_".
  template <typename Row>
  int64_t add(const Row& row) {
    // Filled in the order of the describe list, whatever subset of columns a test sets.
    std::vector<testing_support::sql_column> columns;
    // The describe list is a list of types, so mp_for_each calls the lambda once per member with
    // an object of that member's descriptor type. Each descriptor carries the member's pointer and
    // its name, and the generic lambda is instantiated separately for each. Row types with no
    // describe list do not compile here.
    boost::mp11::mp_for_each<boost::describe::describe_members<Row, boost::describe::mod_public>>(
        [&](auto d) {
          // Tests whether the optional holds anything, not what it holds. A nullptr given by a
          // test is a present value and is written as NULL, and 0 and "" are written too. In
          // app_type({.apptypeid = 3, .mapid = 0}) two columns pass and the other three are
          // skipped.
          if (const value& v = row.*d.pointer) {
            // The descriptor's name is a constant character array, so it is copied to a string
            // that can be shortened.
            std::string name = d.name;
            // Calling back() is fine because a member name has at least one character. One
            // underscore is removed, so typename_ becomes typename, and a column whose real name
            // ends in "_" would need a second one on its member.
            if (name.back() == '_') {
              name.pop_back();
            }
            // The name is moved as it is no longer needed, while the value is copied because the
            // row is const and belongs to the caller.
            columns.push_back({std::move(name), *v});
          }
        });
    // For row types with an empty key the result is passed back all the same, and their public
    // methods drop it.
    return db_.insert(Row::table, columns, Row::key);
  }

  // Not owned: Seed neither opens nor closes the database, and several Seed objects may refer to
  // the same one.
  testing_support::TestDatabase& db_;
};

}  // namespace fixtures
