// The API's route table: every endpoint, grouped by domain, in registration order.
#include "wiring/routes.hpp"

namespace app {
namespace {
using platform::http::Group;
using platform::http::many;
using platform::http::one;
using platform::http::plain;
using platform::http::Touches;

// Query parameters (platform/http/query_params.hpp): what listing_query reads, and the store listings.
const std::string kListingIds =
    "tenantid locationid partnerid customerid moduleid applocationid userid appuserid configid ";
// kListingIds ends in a space, and that space is what separates the two halves here; without it
// the last id and the first date would run together as "configidfromdate". It also has to stay
// defined above this line, since strings at namespace scope are initialised in the order they
// appear in the file.
const std::string kListingQuery = kListingIds + "fromdate todate status keyword:private pageno pagesize";
// A tenant's orders are read by date range: without one the listing fails.
const std::string kTenantListingQuery =
    kListingIds + "fromdate:required todate:required status keyword:private pageno pagesize";
// In these lists a space separates the parameters and a colon adds a note to the one before it, as
// in "keyword:private" or "fromdate:required". This list serves the catalogue listing and the
// location products of both web and mobile, so a change here reaches all three routes.
const std::string kStoreListing = "tenantid locationid subcategoryid pageno pagesize keyword:private";
// The spellings of the ids the apps send to the tenant and store lookups.
const std::string kTenantId = "tenantid|tenantId|tenantID|tenant_id";

// Like the other Register functions, this one opens a group per client kind and adds routes to it.
// The prefixes add up: "/live/api" from RegisterRoutes, "/v1/web/users" from the group and
// "/getallusers" from the route give /live/api/v1/web/users/getallusers.
void RegisterUserRoutes(const Group& api, Facade& f) {
  using C = UserController;
  // The member has the same name as its class. Inside Facade that hides the class, so the header
  // has to write app::UserController; out here the plain name is still the type, which lets the
  // alias above work. The reference keeps the controller in the Facade, with no second one made.
  auto& c = f.UserController;
  Group web = api.group("/v1/web/users");
  // The braces use designated initialisers, which standard C++ accepts only in the order the
  // members are declared: query or body, then answer, status, key, refusals and so on to touches
  // and owned_by. A field left out takes its default. The entry is more than documentation, as the
  // access guard is handed it together with the request.
  web.get("/getallusers", c, &C::GetAllUsers,
          {.query = "roleid tenantid pageno pagesize keyword:private",
           .answer = many<UserInfo>,
           .touches = Touches::tenant});
  // owned_by marks a route that reaches a row by the row's own id, here userid, so the request
  // itself need not say which tenant the row belongs to. The table uses three such names: "users",
  // "products" and "orders". A new route of this sort needs one as well, next to its touches
  // value.
  web.get(
      "/getusers", c, &C::GetUserInfo,
      {.query = "userid:required", .answer = one<UserInfo>, .touches = Touches::rider, .owned_by = "users"});
  // Apart from path and handler this entry equals the one for /tenant/weblogin below. Both name
  // two records, TenantUserInfo for a success and PasswordSetup for the refused case, and both
  // list the body fields the sign-in needs, because User as a whole has more uses than signing in.
  web.post("/applogin", c, &C::AppLogin,
           {.body = one<User>,
            .answer = one<TenantUserInfo>,
            .refusals = "401 403 409",
            .needs = "configid roleid password",
            .refused = one<PasswordSetup>,
            .signin = true,
            .touches = Touches::open});
  // POST routes whose path says create carry idempotent throughout this table, while the sign-ins,
  // the token refresh and the sign-out do not. The mobile group repeats this entry for the same
  // handler, so a change of status or refusals has to be made in both.
  web.post("/create", c, &C::CreateUser,
           {.body = one<User>,
            .answer = one<UserInfo>,
            .status = 201,
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::tenant});
  web.post("/tenant/weblogin", c, &C::TenantWebLogin,
           {.body = one<User>,
            .answer = one<TenantUserInfo>,
            .refusals = "401 403 409",
            .needs = "configid roleid password",
            .refused = one<PasswordSetup>,
            .signin = true,
            .touches = Touches::open});
  // The user to change is named inside the body, unlike in /delete, where userid comes as a query
  // parameter. Both are still marked as reaching a "users" row by its id.
  web.put("/update", c, &C::UpdateStaff,
          {.body = one<User>, .touches = Touches::tenant, .owned_by = "users"});
  web.del("/delete", c, &C::DeleteUser,
          {.query = "userid:required", .touches = Touches::tenant, .owned_by = "users"});

  Group mob = api.group("/v1/mob/users");
  // Not the mobile twin of the two web sign-ins: it has a handler of its own, answers UserInfo
  // instead of TenantUserInfo, lists 409 as its one refusal and names no needed fields. Copying
  // the web entry over it would describe the wrong answer.
  mob.post("/tenant/login", c, &C::Login,
           {.body = one<User>,
            .answer = one<UserInfo>,
            .refusals = "409",
            .signin = true,
            .touches = Touches::open});
  mob.get(
      "/getusers", c, &C::GetUserInfo,
      {.query = "userid:required", .answer = one<UserInfo>, .touches = Touches::rider, .owned_by = "users"});
  mob.post("/create", c, &C::CreateUser,
           {.body = one<User>,
            .answer = one<UserInfo>,
            .status = 201,
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::tenant});
  mob.put("/update", c, &C::UpdateStaff,
          {.body = one<User>, .touches = Touches::tenant, .owned_by = "users"});
}

void RegisterProductRoutes(const Group& api, Facade& f) {
  using C = ProductController;
  auto& c = f.ProductController;
  Group web = api.group("/v1/web/products");
  web.get(
      "/getproductsubcategories", c, &C::GetProductSubCategory,
      {.query = "categoryid tenantid", .answer = many<ProductSubCategory>, .touches = Touches::reference});
  web.get("/getproductscount", c, &C::GetProductCount,
          {.query = "tenantid categoryid subcategoryid approve",
           .answer = many<Productcount>,
           .touches = Touches::tenant});
  web.get("/getproductcategories", c, &C::GetProductCategory,
          {.answer = many<ProductCategory>, .touches = Touches::reference});
  web.get("/getproductvariants", c, &C::GetProductVariants,
          {.query = "tenantid subcategoryid", .answer = many<Productvariant>, .touches = Touches::reference});
  web.get("/getcatalougeproducts", c, &C::GetCatalougeProducts,
          {.query = kStoreListing, .answer = many<Products>, .touches = Touches::reference});
  // The key says under which name the envelope carries the value. Most answers use the default,
  // and the entries with "data" differ from it, so a client reading /getproductstocks looks in
  // another place than one reading /getstockstatement.
  web.get("/getproductstocks", c, &C::GetProductStocks,
          {.query = "tenantid locationid",
           .answer = many<Productstocks>,
           .key = "data",
           .touches = Touches::store});
  // The body is a list of records, and so is the answer. /createproductlocation below takes a list
  // too, whereas /updateproductlocation takes a single record, so a client cannot send the same
  // body to the create and the update.
  web.post("/createproductstock", c, &C::CreateProductStock,
           {.body = many<Productstock>,
            .answer = many<Productstock>,
            .idempotent = true,
            .touches = Touches::store});
  web.post("/create", c, &C::CreateProduct,
           {.body = one<Products>,
            .answer = one<Products>,
            .key = "data",
            .idempotent = true,
            .touches = Touches::tenant});
  // The mobile group registers this handler again with an identical entry. The two are separate
  // copies, so a change to the answer, the key or the ownership mark here does not carry over to
  // /v1/mob/products/update.
  web.put("/update", c, &C::UpdateProduct,
          {.body = one<Products>,
           .answer = one<Products>,
           .key = "data",
           .touches = Touches::tenant,
           .owned_by = "products"});
  web.del("/delete", c, &C::DeleteProduct,
          {.query = "productid:required", .touches = Touches::tenant, .owned_by = "products"});
  web.get("/getstockstatement", c, &C::GetStockStatement,
          {.query = "tenantid locationid subcategoryid keyword:private pageno pagesize",
           .answer = many<Productstockstatement>,
           .touches = Touches::store});
  web.get("/getlocationproducts", c, &C::GetLocationProducts,
          {.query = kStoreListing, .answer = many<Locationproducts>, .touches = Touches::reference});
  web.get("/getlocationproductsummary", c, &C::GetLocationProductSummary,
          {.query = "tenantid locationid", .answer = many<ProductSummary>, .touches = Touches::store});
  // Web and mobile share the handler, the parameters and the answer of this listing, but not the
  // access: here it touches tenant data, in the mobile group it is reference data. The two entries
  // must not be merged into one shared constant without keeping that difference.
  web.get("/getallproducts", c, &C::GetAllProducts,
          {.query = "categoryid subcategoryid productid applocationid tenantid locationid keyword:private "
                    "productstatus approve pageno pagesize",
           .answer = many<Tenantproducts>,
           .key = "data",
           .touches = Touches::tenant});
  // Changing a product location is answered with 202 and creating one with 201. Both list 409 as a
  // refusal, and the mobile group repeats the update with the same values.
  web.put("/updateproductlocation", c, &C::UpdateProductLocation,
          {.body = one<Productlocations>, .status = 202, .refusals = "409", .touches = Touches::store});
  web.post("/createproductlocation", c, &C::CreateProductLocation,
           {.body = many<Productlocations>,
            .status = 201,
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::store});
  web.post("/createproductvariant", c, &C::CreateProductVariant,
           {.body = one<Productvariant>, .refusals = "409", .idempotent = true, .touches = Touches::tenant});

  Group mob = api.group("/v1/mob/products");
  mob.get("/getproductbyvariant", c, &C::GetProductByVariant,
          {.query = "tenantid variantid", .answer = many<Products>, .touches = Touches::reference});
  mob.get(
      "/getproductsubcategories", c, &C::GetProductSubCategory,
      {.query = "categoryid tenantid", .answer = many<ProductSubCategory>, .touches = Touches::reference});
  mob.get("/getallproducts", c, &C::GetAllProducts,
          {.query = "categoryid subcategoryid productid applocationid tenantid locationid keyword:private "
                    "productstatus approve pageno pagesize",
           .answer = many<Tenantproducts>,
           .key = "data",
           .touches = Touches::reference});
  // The answer is described as a plain object because no record type is named for it; the other
  // listings in this function give a record through many<>. The category is required here,
  // although /getallproducts takes it as an optional filter.
  mob.get("/getproductsbysubcategory", c, &C::GetProductsBySubcategory,
          {.query = "categoryid:required tenantid applocationid productid keyword:private locationid",
           .answer = plain("object"),
           .key = "data",
           .touches = Touches::reference});
  mob.put("/update", c, &C::UpdateProduct,
          {.body = one<Products>,
           .answer = one<Products>,
           .key = "data",
           .touches = Touches::tenant,
           .owned_by = "products"});
  mob.get("/getlocationproducts", c, &C::GetLocationProducts,
          {.query = kStoreListing, .answer = many<Locationproducts>, .touches = Touches::reference});
  mob.put("/updateproductlocation", c, &C::UpdateProductLocation,
          {.body = one<Productlocations>, .status = 202, .refusals = "409", .touches = Touches::store});
}

// Under the products' path, with a controller of their own.
void RegisterStockRequestRoutes(const Group& api, Facade& f) {
  using C = StockRequestController;
  // This group opens the same "/v1/web/products" prefix as RegisterProductRoutes, with another
  // controller behind it. The two functions therefore share one set of paths, and a name added in
  // either must not be taken in the other: /createproductstock there and /createstockrequest here
  // are different routes.
  auto& c = f.StockRequestController;
  Group web = api.group("/v1/web/products");
  web.post("/createstockrequest", c, &C::CreateStockRequest,
           {.body = one<StockRequest>,
            .answer = one<StockRequest>,
            .idempotent = true,
            .touches = Touches::store});
  web.get("/getstockrequests", c, &C::GetStockRequests,
          {.query = "tenantid locationid status date pageno pagesize",
           .answer = many<StockRequest>,
           .touches = Touches::store});
  // The update takes a record of its own, StockRequestUpdate, not the StockRequest that the create
  // route accepts and the listing returns. A field added to StockRequest does not become
  // changeable through this route by itself.
  web.put("/updatestockrequest", c, &C::UpdateStockRequest,
          {.body = one<StockRequestUpdate>, .touches = Touches::store});
}

void RegisterOrderRoutes(const Group& api, Facade& f) {
  using C = OrderController;
  auto& c = f.OrderController;
  Group web = api.group("/v1/web/orders");
  // Six web paths lead to the same GetOrders handler. What sets them apart in this table is the
  // touches value, going from tenant, partner, purchase and rider to platform for the admin path,
  // and the parameter list. This one uses the list with required dates, so a request without
  // fromdate and todate does not meet its description.
  web.get("tenant/getorders", c, &C::GetOrders,
          {.query = kTenantListingQuery, .answer = many<OrderInfo>, .touches = Touches::tenant});
  web.get("partner/getorders", c, &C::GetOrders,
          {.query = kListingQuery, .answer = many<OrderInfo>, .touches = Touches::partner});
  web.get("customer/getorders", c, &C::GetOrders,
          {.query = kListingQuery, .answer = many<OrderInfo>, .touches = Touches::purchase});
  web.get("user/getorders", c, &C::GetOrders,
          {.query = kListingQuery, .answer = many<OrderInfo>, .touches = Touches::rider});
  web.get("admin/getorders", c, &C::GetOrders,
          {.query = kListingQuery, .answer = many<OrderInfo>, .touches = Touches::platform});
  // Touches the same tenant data as "tenant/getorders" above but is described with the general
  // list, in which both dates are optional. Swapping the two constants would change what the
  // reference tells clients to send.
  web.get("/getorders", c, &C::GetOrders,
          {.query = kListingQuery, .answer = many<OrderInfo>, .touches = Touches::tenant});
  web.get("/getordersummary", c, &C::GetOrderSummary,
          {.query = "tenantid partnerid customerid locationid fromdate todate",
           .answer = many<Ordersummarydaily>,
           .refusals = "409",
           .touches = Touches::tenant});
  web.get("/getlocationsummary", c, &C::GetlocationOrderSummary,
          {.query = "tenantid", .answer = many<Ordersummarylocation>, .touches = Touches::tenant});
  // Marked uncoded, as is the customer login; no other route in the table is. The delivery insight
  // returns the same OrderInsightv1 records without that mark and with a 409 refusal, so the two
  // entries are not interchangeable.
  web.get("/getorderinsight", c, &C::GetOrderInsights,
          {.query = "tenantid", .answer = many<OrderInsightv1>, .uncoded = true, .touches = Touches::tenant});
  web.get("/getrevenuesummary", c, &C::GetRevenueSummary,
          {.query = "tenantid locationid fromdate todate",
           .answer = one<TenantRevenueSummary>,
           .touches = Touches::tenant});
  // Besides the tenant, the granularity must be given, since it has no default in this
  // description; location and dates remain optional. The summaries just above mark none of their
  // parameters as required.
  web.get("/gettimeseries", c, &C::GetTimeSeries,
          {.query = "tenantid:required granularity:required locationid fromdate todate",
           .answer = many<TimeSeriesData>,
           .touches = Touches::tenant});
  // An order is looked up by its header id alone, with no tenant in the query, which is why the
  // entry also names "orders" as the kind of row. /updateorder does the same with an order in the
  // body, and the mobile group repeats both.
  web.get("/getorderdetails", c, &C::GetOrderDetails,
          {.query = "orderheaderid:required",
           .answer = many<OrderDetails>,
           .touches = Touches::tenant,
           .owned_by = "orders"});
  web.put("/updateorder", c, &C::UpdateOrder,
          {.body = one<Orders>, .status = 202, .touches = Touches::tenant, .owned_by = "orders"});
  // Gives no status of its own, so it keeps the default, unlike the user and location creates that
  // state 201. It touches purchase where /updateorder touches tenant: placing an order and
  // changing one are open to different callers. Web and mobile both use the CreateOrderv3 handler.
  web.post("/createorder", c, &C::CreateOrderv3,
           {.body = one<Orders>,
            .answer = one<Orders>,
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::purchase});

  // The reports have a path of their own but are still served by the order controller, so they are
  // registered here. A report added under this prefix for another controller would need a second
  // group, as the stock requests have under the products' path.
  Group reports = api.group("/v1/web/reports");
  reports.get("/sales-summary", c, &C::GetSalesSummary,
              {.query = "tenantid:required locationid fromdate todate",
               .answer = one<SalesSummaryResponse>,
               .touches = Touches::tenant});

  Group mob = api.group("/v1/mob/orders");
  mob.post("/createorder", c, &C::CreateOrderv3,
           {.body = one<Orders>,
            .answer = one<Orders>,
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::purchase});
  // Spells out its parameters instead of using kListingQuery because the names differ: the filter
  // is orderstatus here and status in the shared listings, and there are no location, partner or
  // user ids. Its answer also sits under "data", while the other order listings use the default
  // key.
  mob.get(
      "/getcustomerorders", c, &C::GetCustomerOrders,
      {.query = "customerid tenantid moduleid fromdate todate orderstatus keyword:private pageno pagesize",
       .answer = many<CustomerOrder>,
       .key = "data",
       .touches = Touches::purchase});
  mob.get("tenant/getorders", c, &C::GetOrders,
          {.query = kTenantListingQuery, .answer = many<OrderInfo>, .touches = Touches::tenant});
  mob.put("/updateorder", c, &C::UpdateOrder,
          {.body = one<Orders>, .status = 202, .touches = Touches::tenant, .owned_by = "orders"});
  mob.get("/getorderdetails", c, &C::GetOrderDetails,
          {.query = "orderheaderid:required",
           .answer = many<OrderDetails>,
           .touches = Touches::tenant,
           .owned_by = "orders"});
}

void RegisterDeliveriesRoutes(const Group& api, Facade& f) {
  using C = DeliveryController;
  auto& c = f.DeliveryController;
  Group web = api.group("/v1/web/deliveries");
  web.post("/createdeliveries", c, &C::CreateDeliveries,
           {.body = many<Deliveries>, .idempotent = true, .touches = Touches::tenant});
  // Answers 201 although it is a PUT, the same on web and mobile. It touches rider data on both,
  // whereas /createdeliveries touches tenant data on both. The orderstatus values its body may
  // hold are listed in ApiDescription, apart from those of an order.
  web.put("/updatedelivery", c, &C::UpdateDelivery,
          {.body = one<UpdateDeliveryStatus>, .status = 201, .refusals = "409", .touches = Touches::rider});
  // The summary is registered twice with equal parameters and answer but different access: tenant
  // here, rider in the mobile group. /getdeliveries is split in the same way, so the client kind
  // in the path decides what a caller must be allowed to reach.
  web.get("/deliverysummary", c, &C::GetDeliverySummary,
          {.query = "tenantid partnerid userid applocationid locationid fromdate todate",
           .answer = one<DeliverySummary>,
           .touches = Touches::tenant});
  web.get(
      "/getdeliveryinsight", c, &C::GetDeliveryInsight,
      {.query = "tenantid", .answer = many<OrderInsightv1>, .refusals = "409", .touches = Touches::tenant});
  web.get("/getlocationsummary", c, &C::GetLocationDeliverySummary,
          {.query = "tenantid", .answer = many<Ordersummarylocation>, .touches = Touches::tenant});
  web.get("/getreportsummary", c, &C::GetReportSummary,
          {.query = "tenantid partnerid userid applocationid fromdate todate",
           .answer = many<ReportSummary>,
           .touches = Touches::tenant});
  web.get("/getridersummary", c, &C::GetRiderSummary,
          {.query = "applocationid partnerid tenantid fromdate todate",
           .answer = many<Ridersummary>,
           .touches = Touches::tenant});
  web.get("/getdeliveries", c, &C::GetDeliveries,
          {.query = kListingQuery, .answer = many<Deliveryinfo>, .touches = Touches::tenant});

  Group mob = api.group("/v1/mob/deliveries");
  mob.get("/deliverysummary", c, &C::GetDeliverySummary,
          {.query = "tenantid partnerid userid applocationid locationid fromdate todate",
           .answer = one<DeliverySummary>,
           .touches = Touches::rider});
  mob.get("/getdeliveries", c, &C::GetDeliveries,
          {.query = kListingQuery, .answer = many<Deliveryinfo>, .touches = Touches::rider});
  mob.get("/getdeliveryqueues", c, &C::GetDeliveryQueues,
          {.query = "userid fromdate todate", .answer = many<Deliveryinfo>, .touches = Touches::rider});
  mob.put("/updatedelivery", c, &C::UpdateDelivery,
          {.body = one<UpdateDeliveryStatus>, .status = 201, .refusals = "409", .touches = Touches::rider});
  mob.post("/createdeliveries", c, &C::CreateDeliveries,
           {.body = many<Deliveries>, .idempotent = true, .touches = Touches::tenant});
}

void RegisterUtilsRoutes(const Group& api, Facade& f) {
  using C = UtilsController;
  // All routes of this function are marked reference, on web and mobile alike, and none changes
  // anything: each is a GET. A route that reads tenant or customer data would need another touches
  // value and should not be copied from a neighbour here.
  auto& c = f.UtilsController;
  Group web = api.group("/v1/web/utils");
  web.get("/getapptypes", c, &C::GetAppTypes,
          {.query = "tag", .answer = many<Apptypes>, .touches = Touches::reference});
  web.get("/getsubcategories", c, &C::GetSubcategories,
          {.query = "moduleid categoryid", .answer = many<Appsubcategories>, .touches = Touches::reference});
  web.get("/getapplocations", c, &C::GetApplocations,
          {.query = "applocationid:required", .answer = many<Applocations>, .touches = Touches::reference});
  web.get("/getappcategories", c, &C::GetAppCategory,
          {.answer = many<AppCategory>, .touches = Touches::reference});

  Group mob = api.group("/v1/mob/utils");
  // Has the same parameter and the same record type as /getapplocations below, but another
  // handler. The shared description does not make the two equal, so a change to one handler's
  // answer has to be entered for that route alone.
  mob.get("/getapplocationconfig", c, &C::GetApplocationConfig,
          {.query = "applocationid:required", .answer = many<Applocations>, .touches = Touches::reference});
  mob.get("/getapplocations", c, &C::GetApplocations,
          {.query = "applocationid:required", .answer = many<Applocations>, .touches = Touches::reference});
  mob.get("/getapptypes", c, &C::GetAppTypes,
          {.query = "tag", .answer = many<Apptypes>, .touches = Touches::reference});
  mob.get("/getappconfig", c, &C::GetAppConfig,
          {.query = "configid", .answer = one<Appconfig>, .touches = Touches::reference});
  mob.get("/getsubcategories", c, &C::GetSubcategories,
          {.query = "moduleid categoryid", .answer = many<Appsubcategories>, .touches = Touches::reference});
  mob.get("/getappcategories", c, &C::GetAppCategory,
          {.answer = many<AppCategory>, .touches = Touches::reference});
}

void RegisterTenantRoutes(const Group& api, Facade& f) {
  using C = TenantController;
  auto& c = f.TenantController;
  Group web = api.group("/v1/web/tenants");
  // Two tenant searches stand side by side with different reach. This one returns Tenantinfo
  // records and touches platform data; /searchbykeyword returns the separate TenantSearch record
  // and counts as reference data, and it is the one the mobile group offers as well.
  web.get("/search", c, &C::SearchTenant,
          {.query = "status keyword:private", .answer = many<Tenantinfo>, .touches = Touches::platform});
  web.get("/searchbykeyword", c, &C::GetTenantByKeyword,
          {.query = "keyword:private", .answer = many<TenantSearch>, .touches = Touches::reference});
  web.get("/getalltenants", c, &C::GetAllTenants,
          {.query = "applocationid status tenanttype keyword:private pageno pagesize",
           .answer = many<Tenantinfo>,
           .touches = Touches::platform});
  // The bars in kTenantId separate spellings of one parameter, so tenantid, tenantId, tenantID and
  // tenant_id all count as the same id. The space-separated lists elsewhere name different
  // parameters.
  web.get("/gettenantlocations", c, &C::GetTenantLocations,
          {.query = kTenantId, .answer = many<Tenantlocations>, .touches = Touches::reference});
  web.post("/createtenantcustomer", c, &C::CreateTenantCustomer,
           {.body = one<CreateTenantCustomerRequest>,
            .answer = one<Tenantcustomer>,
            .key = "data",
            .idempotent = true,
            .touches = Touches::purchase});
  web.put("/updatelocation", c, &C::UpdateLocation,
          {.body = one<Tenantlocations>, .touches = Touches::tenant});
  // Close to /createtenantlocation below, with the same body and access, but with its own handler,
  // a 201 status and a 409 refusal that the other does not list. The matching updates are likewise
  // two handlers, and the mobile group has only the pair without "tenant" in the name.
  web.post("/createlocation", c, &C::CreateLocation,
           {.body = one<Tenantlocations>,
            .status = 201,
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::tenant});
  // Asks for the tenant as well as the location, both required. The deletes of users and products
  // take the row's id alone and carry an owned_by name instead, which this entry does not have.
  web.del("/deletelocation", c, &C::DeleteLocation,
          {.query = "locationid:required tenantid:required", .touches = Touches::tenant});
  web.post("/createtenantlocation", c, &C::CreateTenantLocation,
           {.body = one<Tenantlocations>, .idempotent = true, .touches = Touches::tenant});
  web.put("/updatetenantlocation", c, &C::UpdateTenantLocation,
          {.body = one<Tenantlocations>, .touches = Touches::tenant});

  Group mob = api.group("/v1/mob/tenants");
  mob.get("/gettenantslot", c, &C::GetTenantSlot, {.answer = one<Tenantslot>, .touches = Touches::reference});
  mob.get("/searchbykeyword", c, &C::GetTenantByKeyword,
          {.query = "keyword:private", .answer = many<TenantSearch>, .touches = Touches::reference});
  mob.post("/createtenantcustomer", c, &C::CreateTenantCustomer,
           {.body = one<CreateTenantCustomerRequest>,
            .answer = one<Tenantcustomer>,
            .key = "data",
            .idempotent = true,
            .touches = Touches::purchase});
  // TenantInfo here and Tenantinfo in the other tenant listings are two different records whose
  // names differ in one capital. Mixing them up may well compile, since many<> takes either, and
  // would then describe the wrong fields. The note "integer" gives the type of the tenant
  // parameter.
  mob.get("/getcustomertenants", c, &C::GetCustomerTenants,
          {.query = "customerid:required categoryid tenant:integer",
           .answer = many<TenantInfo>,
           .touches = Touches::customer});
  mob.get("/gettenantlocations", c, &C::GetTenantLocations,
          {.query = kTenantId, .answer = many<Tenantlocations>, .touches = Touches::reference});
  mob.get("/gettenantpricing", c, &C::GetTenantPricing,
          {.query = "tenantid applocationid", .answer = one<Tenantpricing>, .touches = Touches::reference});
  mob.put("/updatelocation", c, &C::UpdateLocation,
          {.body = one<Tenantlocations>, .touches = Touches::tenant});
  mob.post("/createlocation", c, &C::CreateLocation,
           {.body = one<Tenantlocations>,
            .status = 201,
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::tenant});
  mob.get("/getstaffs", c, &C::GetStaffs,
          {.query = "tenantid", .answer = many<StaffInfo>, .touches = Touches::tenant});
  mob.post("/createstaff", c, &C::CreateStaff,
           {.body = one<User>, .idempotent = true, .touches = Touches::tenant});
  // The registration of a tenant: it takes a Tenants record, answers with the UserInfo of a user
  // and is open, because a caller at this point has no account to sign in with. /createstaff above
  // adds a user to a tenant that exists and so touches tenant data.
  mob.post("/createtenantuser", c, &C::CreateTenantUser,
           {.body = one<Tenants>,
            .answer = one<UserInfo>,
            .status = 201,
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::open});
  // kTenantId has to come first, as two string literals cannot be joined with +. It ends without a
  // space, so the next literal starts with one, and that literal ends with another before
  // "userid". The result holds four parameters with four spellings each.
  mob.get("/gettenantinfo", c, &C::GetTenantInfo,
          {.query = kTenantId + " locationid|locationId|locationID|location_id " +
                    "userid|userId|userID|user_id|appuserid|appuserId|appuserID|appuser_id",
           .answer = one<Tenantinfo>,
           .touches = Touches::tenant});
}

void RegisterPartnerRoutes(const Group& api, Facade& f) {
  using C = PartnerController;
  auto& c = f.PartnerController;
  Group web = api.group("/v1/web/partners");
  // The riders, the partners and the rider logs appear on both web and mobile with equal entries,
  // each time marked partner. The shifts, the locations and the fleet summary exist for web alone
  // and are marked reference, rider and tenant.
  web.get("/getriders", c, &C::GetActiveRiders,
          {.query = "partnerid applocationid userid tenantid",
           .answer = many<RiderInfo>,
           .touches = Touches::partner});
  web.get(
      "/getpartners", c, &C::GetPartners,
      {.query = "applocationid partnerid userid", .answer = many<Partnerinfo>, .touches = Touches::partner});
  web.get("/getridershifts", c, &C::GetRiderShifts,
          {.query = "applocationid", .answer = many<Ridershifts>, .touches = Touches::reference});
  web.get("/getlocations", c, &C::GetLocationConfig,
          {.query = "userid configid", .answer = many<Locationconfigs>, .touches = Touches::rider});
  web.get("/getriderlogs", c, &C::GetRiderLogs,
          {.query = "partnerid applocationid fromdate todate",
           .answer = many<RiderlogDetails>,
           .touches = Touches::partner});
  web.get("/getfleetsummary", c, &C::GetFleetSummary,
          {.query = "applocationid tenantid fromdate todate",
           .answer = one<FleetSummary>,
           .touches = Touches::tenant});

  Group mob = api.group("/v1/mob/partners");
  mob.get(
      "/getpartners", c, &C::GetPartners,
      {.query = "applocationid partnerid userid", .answer = many<Partnerinfo>, .touches = Touches::partner});
  mob.get("/getriderlogs", c, &C::GetRiderLogs,
          {.query = "partnerid applocationid fromdate todate",
           .answer = many<RiderlogDetails>,
           .touches = Touches::partner});
  // Returns a single RiderInfo for a user, where /getriders returns a list of the same record. The
  // access differs too: one rider's own data here, a partner's riders there.
  mob.get("/getriderinfo", c, &C::GetRiderInfo,
          {.query = "userid", .answer = one<RiderInfo>, .touches = Touches::rider});
  mob.get("/getriders", c, &C::GetActiveRiders,
          {.query = "partnerid applocationid userid tenantid",
           .answer = many<RiderInfo>,
           .touches = Touches::partner});
}

// Takes the route options, unlike the other domains, because one of its routes exists only with
// access control turned on.
void RegisterCustomerRoutes(const Group& api, Facade& f, const RouteOptions& options) {
  using C = CustomerController;
  auto& c = f.CustomerController;
  Group mob = api.group("/v1/mob/customers");
  // Neither the id nor the contact number is marked required, as a customer can be asked for by
  // either one. The number is marked private, like the search keywords.
  mob.get(
      "/getbyid", c, &C::GetCustomer,
      {.query = "customerid contactno:private", .answer = one<CustomerInfo>, .touches = Touches::customer});
  mob.put("/update", c, &C::UpdateCustomer,
          {.body = one<Customers>, .status = 202, .refusals = "409", .touches = Touches::customer});
  mob.get("/getcustomerlocation", c, &C::GetCustomerLocations,
          {.query = "customerid:required",
           .answer = one<CustomerLocationResult>,
           .key = "",
           .touches = Touches::customer});
  // Answers with the same CustomerLocationResult as /getcustomerlocation above, so a client can
  // read the outcome of a create the way it reads the stored locations. The two entries should
  // keep the same answer and key.
  mob.post("/createlocations", c, &C::CreateCustomerLocation,
           {.body = one<Customerlocations>,
            .answer = one<CustomerLocationResult>,
            .key = "",
            .refusals = "409",
            .idempotent = true,
            .touches = Touches::customer});
  mob.post("/createcustomerrequest", c, &C::CreateCustomerRequest,
           {.body = one<CustomerRequest>,
            .answer = one<CustomerRequest>,
            .status = 201,
            .key = "data",
            .idempotent = true,
            .touches = Touches::customer});
  mob.get("/getcustomerrequests", c, &C::GetCustomerRequests,
          {.query = "customerid pageno pagesize",
           .answer = many<CustomerRequest>,
           .key = "data",
           .touches = Touches::customer});
  mob.get("/gettenantcustomers", c, &C::GetTenantCustomers,
          {.query = "tenantid locationid keyword:private pageno pagesize",
           .answer = many<CustomerInfo>,
           .touches = Touches::tenant});
  mob.get("/search", c, &C::SearchCustomer,
          {.query = "keyword:private tenantid", .answer = many<CustomerInfo>, .touches = Touches::tenant});
  // CustomerLogin appears twice with two meanings: &C::CustomerLogin is the controller's method,
  // and one<CustomerLogin> is the record in the body. The answer is the Customers record itself;
  // the token for a customer comes from the /v1/auth/token route.
  mob.post("/login", c, &C::CustomerLogin,
           {.body = one<CustomerLogin>,
            .answer = one<Customers>,
            .uncoded = true,
            .signin = true,
            .touches = Touches::open});
  // Open, since a new customer has no account yet, and the one route in the table that lists 422
  // as a refusal. It takes a Customers record but answers with CustomerInfo.
  mob.post("/create", c, &C::CreateCustomer,
           {.body = one<Customers>,
            .answer = one<CustomerInfo>,
            .refusals = "422",
            .idempotent = true,
            .touches = Touches::open});

  // First half of the customers' sign-in by one-time code. This route requests the code; the token
  // route then has it checked through the verify_code callback set in the Facade. The second half
  // is registered under the same option, and a code would be of no use without it.
  if (options.auth) {
    mob.post("/auth/code", c, &C::RequestCode,
             {.body = one<CodeRequest>,
              .answer = one<CodeSent>,
              .refusals = "404 429 502 503",
              .signin = true,
              .touches = Touches::open});
  }

  Group web = api.group("/v1/web/customers");
  web.get("/gettenantcustomers", c, &C::GetTenantCustomers,
          {.query = "tenantid locationid keyword:private pageno pagesize",
           .answer = many<CustomerInfo>,
           .touches = Touches::tenant});
}

// Bearer tokens for access control: served only with AUTH=on (otherwise these paths answer 404
// like any unknown path). Each checks its credentials or token itself; the token route counts as a
// sign-in for throttling.
void RegisterAuthRoutes(const Group& api, Facade& f) {
  using C = AuthController;
  // The three routes are open for the guard because a caller without a valid token must be able to
  // reach them. They are also marked auth_only, which no other entry is.
  auto& c = f.AuthController;
  Group auth = api.group("/v1/auth");
  auth.post("/token", c, &C::Token,
            {.body = one<TokenRequest>,
             .answer = one<TokenGrant>,
             .refusals = "401 403",
             .signin = true,
             .touches = Touches::open,
             .auth_only = true});
  // Declares neither a body nor a query, as does /signout: both work on the bearer token sent with
  // the request. Neither is marked as a sign-in, in contrast to /token, which takes credentials.
  auth.post("/refresh", c, &C::Refresh,
            {.answer = one<TokenGrant>, .refusals = "401 403", .touches = Touches::open, .auth_only = true});
  auth.post("/signout", c, &C::SignOut, {.refusals = "401", .touches = Touches::open, .auth_only = true});
}

}  // namespace

void RegisterRoutes(platform::http::Router& router, Facade& f, RouteOptions options) {
  Group api(router, "/live/api");
  if (f.access.on()) {
    // The guard refers to the Access object inside the Facade, so the Facade must outlive the
    // router. It may change the request, which it gets by plain reference, and it decides from the
    // route's entry as well as from the request.
    router.guard_with([&access = f.access](platform::http::Request& req, const platform::http::Doc& doc) {
      return access.check(req, doc);
    });
    // The second check gets the request as const and concerns the ownership of single rows, as
    // marked by owned_by. Both hooks are set before the first route is registered. With access
    // control off neither is, and the touches and owned_by values then block nobody.
    router.owner_check_with(
        [&access = f.access](const platform::http::Request& req, const platform::http::Doc& doc) {
          return access.owner_check(req, doc);
        });
  }
  RegisterUserRoutes(api, f);
  RegisterProductRoutes(api, f);
  RegisterStockRequestRoutes(api, f);
  RegisterOrderRoutes(api, f);
  RegisterDeliveriesRoutes(api, f);
  RegisterUtilsRoutes(api, f);
  RegisterTenantRoutes(api, f);
  RegisterPartnerRoutes(api, f);
  RegisterCustomerRoutes(api, f, options);
  // Goes with the condition in RegisterCustomerRoutes: the code route there and the token routes
  // here appear together or not at all.
  if (options.auth) {
    RegisterAuthRoutes(api, f);
  }
}

platform::http::ApiInfo ApiDescription() {
  // Orders and deliveries both have a field named orderstatus but use different words for it. Only
  // "pending", "delivered" and "cancelled" are in both lists; "ready" belongs to an order and
  // "picked" to a delivery. Hence two lists, and keys below that name the record as well as the
  // field.
  const std::vector<std::string> order_statuses{"created",   "pending",   "processing", "ready",
                                                "delivered", "completed", "cancelled"};
  const std::vector<std::string> delivery_statuses{"pending", "assigned", "accepted",  "arrived",
                                                   "picked",  "active",   "delivered", "cancelled"};
  const std::vector<std::string> stock_types{"in", "out"};
  // The values are matched by position: title, version, description, then the allowed values per
  // field. The first three are all text, so swapping two would still compile. The keys, such as
  // "Orders.orderstatus", are plain strings too, and renaming a record or field means changing
  // them by hand.
  return {
      "Live API",
      "1.0.0",
      "Every route of the service under /live/api. Answers are JSON envelopes: code, message, status and, "
      "for most, details (or data) with the records described below. An HTTP 200 can carry a refusal: "
      "`status` false and the refusal's code (400, 409, 500, ...) in `code`, so a client reads `status` "
      "before the value; other refusals come with their own HTTP status, listed per operation.",
      {{"Orders.orderstatus", order_statuses},
       {"Deliveries.orderstatus", delivery_statuses},
       {"UpdateDeliveryStatus.orderstatus", delivery_statuses},
       {"Productlocations.stocktype", stock_types},
       {"Productstock.stocktype", stock_types}}};
}

}  // namespace app
