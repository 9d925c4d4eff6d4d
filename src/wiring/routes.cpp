// The API's route table: every endpoint, grouped by domain, in registration order.
#include "wiring/routes.hpp"

namespace app {
namespace {
using platform::http::Group;
using platform::http::many;
using platform::http::one;
using platform::http::plain;

// Query parameters (platform/http/query_params.hpp): what listing_query reads, and the store listings.
const std::string kListingIds =
    "tenantid locationid partnerid customerid moduleid applocationid userid appuserid configid ";
const std::string kListingQuery = kListingIds + "fromdate todate status keyword:private pageno pagesize";
// A tenant's orders are read by date range: without one the listing fails.
const std::string kTenantListingQuery =
    kListingIds + "fromdate:required todate:required status keyword:private pageno pagesize";
const std::string kStoreListing = "tenantid locationid subcategoryid pageno pagesize keyword:private";
// The spellings of the ids the apps send to the tenant and store lookups.
const std::string kTenantId = "tenantid|tenantId|tenantID|tenant_id";

void RegisterUserRoutes(const Group& api, Facade& f) {
  using C = UserController;
  auto& c = f.UserController;
  Group web = api.group("/v1/web/users");
  web.get("/getallusers", c, &C::GetAllUsers,
          {.query = "roleid tenantid pageno pagesize keyword:private", .answer = many<UserInfo>});
  web.get("/getusers", c, &C::GetUserInfo, {.query = "userid:required", .answer = one<UserInfo>});
  web.post("/applogin", c, &C::AppLogin,
           {.body = one<User>,
            .answer = one<TenantUserInfo>,
            .refusals = "401 403 409",
            .needs = "configid roleid password",
            .refused = one<PasswordSetup>,
            .signin = true});
  web.post(
      "/create", c, &C::CreateUser,
      {.body = one<User>, .answer = one<UserInfo>, .status = 201, .refusals = "409", .idempotent = true});
  web.post("/tenant/weblogin", c, &C::TenantWebLogin,
           {.body = one<User>,
            .answer = one<TenantUserInfo>,
            .refusals = "401 403 409",
            .needs = "configid roleid password",
            .refused = one<PasswordSetup>,
            .signin = true});
  web.put("/update", c, &C::UpdateStaff, {.body = one<User>});
  web.del("/delete", c, &C::DeleteUser, {.query = "userid:required"});

  Group mob = api.group("/v1/mob/users");
  mob.post("/tenant/login", c, &C::Login,
           {.body = one<User>, .answer = one<UserInfo>, .refusals = "409", .signin = true});
  mob.get("/getusers", c, &C::GetUserInfo, {.query = "userid:required", .answer = one<UserInfo>});
  mob.post(
      "/create", c, &C::CreateUser,
      {.body = one<User>, .answer = one<UserInfo>, .status = 201, .refusals = "409", .idempotent = true});
  mob.put("/update", c, &C::UpdateStaff, {.body = one<User>});
}

void RegisterProductRoutes(const Group& api, Facade& f) {
  using C = ProductController;
  auto& c = f.ProductController;
  Group web = api.group("/v1/web/products");
  web.get("/getproductsubcategories", c, &C::GetProductSubCategory,
          {.query = "categoryid tenantid", .answer = many<ProductSubCategory>});
  web.get("/getproductscount", c, &C::GetProductCount,
          {.query = "tenantid categoryid subcategoryid approve", .answer = many<Productcount>});
  web.get("/getproductcategories", c, &C::GetProductCategory, {.answer = many<ProductCategory>});
  web.get("/getproductvariants", c, &C::GetProductVariants,
          {.query = "tenantid subcategoryid", .answer = many<Productvariant>});
  web.get("/getcatalougeproducts", c, &C::GetCatalougeProducts,
          {.query = kStoreListing, .answer = many<Products>});
  web.get("/getproductstocks", c, &C::GetProductStocks,
          {.query = "tenantid locationid", .answer = many<Productstocks>, .key = "data"});
  web.post("/createproductstock", c, &C::CreateProductStock,
           {.body = many<Productstock>, .answer = many<Productstock>, .idempotent = true});
  web.post("/create", c, &C::CreateProduct,
           {.body = one<Products>, .answer = one<Products>, .key = "data", .idempotent = true});
  web.put("/update", c, &C::UpdateProduct, {.body = one<Products>, .answer = one<Products>, .key = "data"});
  web.del("/delete", c, &C::DeleteProduct, {.query = "productid:required"});
  web.get("/getstockstatement", c, &C::GetStockStatement,
          {.query = "tenantid locationid subcategoryid keyword:private pageno pagesize",
           .answer = many<Productstockstatement>});
  web.get("/getlocationproducts", c, &C::GetLocationProducts,
          {.query = kStoreListing, .answer = many<Locationproducts>});
  web.get("/getlocationproductsummary", c, &C::GetLocationProductSummary,
          {.query = "tenantid locationid", .answer = many<ProductSummary>});
  web.get("/getallproducts", c, &C::GetAllProducts,
          {.query = "categoryid subcategoryid productid applocationid tenantid locationid keyword:private "
                    "productstatus approve pageno pagesize",
           .answer = many<Tenantproducts>,
           .key = "data"});
  web.put("/updateproductlocation", c, &C::UpdateProductLocation,
          {.body = one<Productlocations>, .status = 202, .refusals = "409"});
  web.post("/createproductlocation", c, &C::CreateProductLocation,
           {.body = many<Productlocations>, .status = 201, .refusals = "409", .idempotent = true});
  web.post("/createproductvariant", c, &C::CreateProductVariant,
           {.body = one<Productvariant>, .refusals = "409", .idempotent = true});

  Group mob = api.group("/v1/mob/products");
  mob.get("/getproductbyvariant", c, &C::GetProductByVariant,
          {.query = "tenantid variantid", .answer = many<Products>});
  mob.get("/getproductsubcategories", c, &C::GetProductSubCategory,
          {.query = "categoryid tenantid", .answer = many<ProductSubCategory>});
  mob.get("/getallproducts", c, &C::GetAllProducts,
          {.query = "categoryid subcategoryid productid applocationid tenantid locationid keyword:private "
                    "productstatus approve pageno pagesize",
           .answer = many<Tenantproducts>,
           .key = "data"});
  mob.get("/getproductsbysubcategory", c, &C::GetProductsBySubcategory,
          {.query = "categoryid:required tenantid applocationid productid keyword:private locationid",
           .answer = plain("object"),
           .key = "data"});
  mob.put("/update", c, &C::UpdateProduct, {.body = one<Products>, .answer = one<Products>, .key = "data"});
  mob.get("/getlocationproducts", c, &C::GetLocationProducts,
          {.query = kStoreListing, .answer = many<Locationproducts>});
  mob.put("/updateproductlocation", c, &C::UpdateProductLocation,
          {.body = one<Productlocations>, .status = 202, .refusals = "409"});
}

// Under the products' path, with a controller of their own.
void RegisterStockRequestRoutes(const Group& api, Facade& f) {
  using C = StockRequestController;
  auto& c = f.StockRequestController;
  Group web = api.group("/v1/web/products");
  web.post("/createstockrequest", c, &C::CreateStockRequest,
           {.body = one<StockRequest>, .answer = one<StockRequest>, .idempotent = true});
  web.get("/getstockrequests", c, &C::GetStockRequests,
          {.query = "tenantid locationid status date pageno pagesize", .answer = many<StockRequest>});
  web.put("/updatestockrequest", c, &C::UpdateStockRequest, {.body = one<StockRequestUpdate>});
}

void RegisterOrderRoutes(const Group& api, Facade& f) {
  using C = OrderController;
  auto& c = f.OrderController;
  Group web = api.group("/v1/web/orders");
  web.get("tenant/getorders", c, &C::GetOrders, {.query = kTenantListingQuery, .answer = many<OrderInfo>});
  web.get("partner/getorders", c, &C::GetOrders, {.query = kListingQuery, .answer = many<OrderInfo>});
  web.get("customer/getorders", c, &C::GetOrders, {.query = kListingQuery, .answer = many<OrderInfo>});
  web.get("user/getorders", c, &C::GetOrders, {.query = kListingQuery, .answer = many<OrderInfo>});
  web.get("admin/getorders", c, &C::GetOrders, {.query = kListingQuery, .answer = many<OrderInfo>});
  web.get("/getorders", c, &C::GetOrders, {.query = kListingQuery, .answer = many<OrderInfo>});
  web.get("/getordersummary", c, &C::GetOrderSummary,
          {.query = "tenantid partnerid customerid locationid fromdate todate",
           .answer = many<Ordersummarydaily>,
           .refusals = "409"});
  web.get("/getlocationsummary", c, &C::GetlocationOrderSummary,
          {.query = "tenantid", .answer = many<Ordersummarylocation>});
  web.get("/getorderinsight", c, &C::GetOrderInsights,
          {.query = "tenantid", .answer = many<OrderInsightv1>, .uncoded = true});
  web.get("/getrevenuesummary", c, &C::GetRevenueSummary,
          {.query = "tenantid locationid fromdate todate", .answer = one<TenantRevenueSummary>});
  web.get("/gettimeseries", c, &C::GetTimeSeries,
          {.query = "tenantid:required granularity:required locationid fromdate todate",
           .answer = many<TimeSeriesData>});
  web.get("/getorderdetails", c, &C::GetOrderDetails,
          {.query = "orderheaderid:required", .answer = many<OrderDetails>});
  web.put("/updateorder", c, &C::UpdateOrder, {.body = one<Orders>, .status = 202});
  web.post("/createorder", c, &C::CreateOrderv3,
           {.body = one<Orders>, .answer = one<Orders>, .refusals = "409", .idempotent = true});

  Group reports = api.group("/v1/web/reports");
  reports.get("/sales-summary", c, &C::GetSalesSummary,
              {.query = "tenantid:required locationid fromdate todate", .answer = one<SalesSummaryResponse>});

  Group mob = api.group("/v1/mob/orders");
  mob.post("/createorder", c, &C::CreateOrderv3,
           {.body = one<Orders>, .answer = one<Orders>, .refusals = "409", .idempotent = true});
  mob.get(
      "/getcustomerorders", c, &C::GetCustomerOrders,
      {.query = "customerid tenantid moduleid fromdate todate orderstatus keyword:private pageno pagesize",
       .answer = many<CustomerOrder>,
       .key = "data"});
  mob.get("tenant/getorders", c, &C::GetOrders, {.query = kTenantListingQuery, .answer = many<OrderInfo>});
  mob.put("/updateorder", c, &C::UpdateOrder, {.body = one<Orders>, .status = 202});
  mob.get("/getorderdetails", c, &C::GetOrderDetails,
          {.query = "orderheaderid:required", .answer = many<OrderDetails>});
}

void RegisterDeliveriesRoutes(const Group& api, Facade& f) {
  using C = DeliveryController;
  auto& c = f.DeliveryController;
  Group web = api.group("/v1/web/deliveries");
  web.post("/createdeliveries", c, &C::CreateDeliveries, {.body = many<Deliveries>, .idempotent = true});
  web.put("/updatedelivery", c, &C::UpdateDelivery,
          {.body = one<UpdateDeliveryStatus>, .status = 201, .refusals = "409"});
  web.get("/deliverysummary", c, &C::GetDeliverySummary,
          {.query = "tenantid partnerid userid applocationid locationid fromdate todate",
           .answer = one<DeliverySummary>});
  web.get("/getdeliveryinsight", c, &C::GetDeliveryInsight,
          {.query = "tenantid", .answer = many<OrderInsightv1>, .refusals = "409"});
  web.get("/getlocationsummary", c, &C::GetLocationDeliverySummary,
          {.query = "tenantid", .answer = many<Ordersummarylocation>});
  web.get(
      "/getreportsummary", c, &C::GetReportSummary,
      {.query = "tenantid partnerid userid applocationid fromdate todate", .answer = many<ReportSummary>});
  web.get("/getridersummary", c, &C::GetRiderSummary,
          {.query = "applocationid partnerid tenantid fromdate todate", .answer = many<Ridersummary>});
  web.get("/getdeliveries", c, &C::GetDeliveries, {.query = kListingQuery, .answer = many<Deliveryinfo>});

  Group mob = api.group("/v1/mob/deliveries");
  mob.get("/deliverysummary", c, &C::GetDeliverySummary,
          {.query = "tenantid partnerid userid applocationid locationid fromdate todate",
           .answer = one<DeliverySummary>});
  mob.get("/getdeliveries", c, &C::GetDeliveries, {.query = kListingQuery, .answer = many<Deliveryinfo>});
  mob.get("/getdeliveryqueues", c, &C::GetDeliveryQueues,
          {.query = "userid fromdate todate", .answer = many<Deliveryinfo>});
  mob.put("/updatedelivery", c, &C::UpdateDelivery,
          {.body = one<UpdateDeliveryStatus>, .status = 201, .refusals = "409"});
  mob.post("/createdeliveries", c, &C::CreateDeliveries, {.body = many<Deliveries>, .idempotent = true});
}

void RegisterUtilsRoutes(const Group& api, Facade& f) {
  using C = UtilsController;
  auto& c = f.UtilsController;
  Group web = api.group("/v1/web/utils");
  web.get("/getapptypes", c, &C::GetAppTypes, {.query = "tag", .answer = many<Apptypes>});
  web.get("/getsubcategories", c, &C::GetSubcategories,
          {.query = "moduleid categoryid", .answer = many<Appsubcategories>});
  web.get("/getapplocations", c, &C::GetApplocations,
          {.query = "applocationid:required", .answer = many<Applocations>});
  web.get("/getappcategories", c, &C::GetAppCategory, {.answer = many<AppCategory>});

  Group mob = api.group("/v1/mob/utils");
  mob.get("/getapplocationconfig", c, &C::GetApplocationConfig,
          {.query = "applocationid:required", .answer = many<Applocations>});
  mob.get("/getapplocations", c, &C::GetApplocations,
          {.query = "applocationid:required", .answer = many<Applocations>});
  mob.get("/getapptypes", c, &C::GetAppTypes, {.query = "tag", .answer = many<Apptypes>});
  mob.get("/getappconfig", c, &C::GetAppConfig, {.query = "configid", .answer = one<Appconfig>});
  mob.get("/getsubcategories", c, &C::GetSubcategories,
          {.query = "moduleid categoryid", .answer = many<Appsubcategories>});
  mob.get("/getappcategories", c, &C::GetAppCategory, {.answer = many<AppCategory>});
}

void RegisterTenantRoutes(const Group& api, Facade& f) {
  using C = TenantController;
  auto& c = f.TenantController;
  Group web = api.group("/v1/web/tenants");
  web.get("/search", c, &C::SearchTenant, {.query = "status keyword:private", .answer = many<Tenantinfo>});
  web.get("/searchbykeyword", c, &C::GetTenantByKeyword,
          {.query = "keyword:private", .answer = many<TenantSearch>});
  web.get("/getalltenants", c, &C::GetAllTenants,
          {.query = "applocationid status tenanttype keyword:private pageno pagesize",
           .answer = many<Tenantinfo>});
  web.get("/gettenantlocations", c, &C::GetTenantLocations,
          {.query = kTenantId, .answer = many<Tenantlocations>});
  web.post("/createtenantcustomer", c, &C::CreateTenantCustomer,
           {.body = one<CreateTenantCustomerRequest>,
            .answer = one<Tenantcustomer>,
            .key = "data",
            .idempotent = true});
  web.put("/updatelocation", c, &C::UpdateLocation, {.body = one<Tenantlocations>});
  web.post("/createlocation", c, &C::CreateLocation,
           {.body = one<Tenantlocations>, .status = 201, .refusals = "409", .idempotent = true});
  web.del("/deletelocation", c, &C::DeleteLocation, {.query = "locationid:required tenantid:required"});
  web.post("/createtenantlocation", c, &C::CreateTenantLocation,
           {.body = one<Tenantlocations>, .idempotent = true});
  web.put("/updatetenantlocation", c, &C::UpdateTenantLocation, {.body = one<Tenantlocations>});

  Group mob = api.group("/v1/mob/tenants");
  mob.get("/gettenantslot", c, &C::GetTenantSlot, {.answer = one<Tenantslot>});
  mob.get("/searchbykeyword", c, &C::GetTenantByKeyword,
          {.query = "keyword:private", .answer = many<TenantSearch>});
  mob.post("/createtenantcustomer", c, &C::CreateTenantCustomer,
           {.body = one<CreateTenantCustomerRequest>,
            .answer = one<Tenantcustomer>,
            .key = "data",
            .idempotent = true});
  mob.get("/getcustomertenants", c, &C::GetCustomerTenants,
          {.query = "customerid:required categoryid tenant:integer", .answer = many<TenantInfo>});
  mob.get("/gettenantlocations", c, &C::GetTenantLocations,
          {.query = kTenantId, .answer = many<Tenantlocations>});
  mob.get("/gettenantpricing", c, &C::GetTenantPricing,
          {.query = "tenantid applocationid", .answer = one<Tenantpricing>});
  mob.put("/updatelocation", c, &C::UpdateLocation, {.body = one<Tenantlocations>});
  mob.post("/createlocation", c, &C::CreateLocation,
           {.body = one<Tenantlocations>, .status = 201, .refusals = "409", .idempotent = true});
  mob.get("/getstaffs", c, &C::GetStaffs, {.query = "tenantid", .answer = many<StaffInfo>});
  mob.post("/createstaff", c, &C::CreateStaff, {.body = one<User>, .idempotent = true});
  mob.post(
      "/createtenantuser", c, &C::CreateTenantUser,
      {.body = one<Tenants>, .answer = one<UserInfo>, .status = 201, .refusals = "409", .idempotent = true});
  mob.get("/gettenantinfo", c, &C::GetTenantInfo,
          {.query = kTenantId + " locationid|locationId|locationID|location_id " +
                    "userid|userId|userID|user_id|appuserid|appuserId|appuserID|appuser_id",
           .answer = one<Tenantinfo>});
}

void RegisterPartnerRoutes(const Group& api, Facade& f) {
  using C = PartnerController;
  auto& c = f.PartnerController;
  Group web = api.group("/v1/web/partners");
  web.get("/getriders", c, &C::GetActiveRiders,
          {.query = "partnerid applocationid userid tenantid", .answer = many<RiderInfo>});
  web.get("/getpartners", c, &C::GetPartners,
          {.query = "applocationid partnerid userid", .answer = many<Partnerinfo>});
  web.get("/getridershifts", c, &C::GetRiderShifts, {.query = "applocationid", .answer = many<Ridershifts>});
  web.get("/getlocations", c, &C::GetLocationConfig,
          {.query = "userid configid", .answer = many<Locationconfigs>});
  web.get("/getriderlogs", c, &C::GetRiderLogs,
          {.query = "partnerid applocationid fromdate todate", .answer = many<RiderlogDetails>});
  web.get("/getfleetsummary", c, &C::GetFleetSummary,
          {.query = "applocationid tenantid fromdate todate", .answer = one<FleetSummary>});

  Group mob = api.group("/v1/mob/partners");
  mob.get("/getpartners", c, &C::GetPartners,
          {.query = "applocationid partnerid userid", .answer = many<Partnerinfo>});
  mob.get("/getriderlogs", c, &C::GetRiderLogs,
          {.query = "partnerid applocationid fromdate todate", .answer = many<RiderlogDetails>});
  mob.get("/getriderinfo", c, &C::GetRiderInfo, {.query = "userid", .answer = one<RiderInfo>});
  mob.get("/getriders", c, &C::GetActiveRiders,
          {.query = "partnerid applocationid userid tenantid", .answer = many<RiderInfo>});
}

void RegisterCustomerRoutes(const Group& api, Facade& f, const RouteOptions& options) {
  using C = CustomerController;
  auto& c = f.CustomerController;
  Group mob = api.group("/v1/mob/customers");
  mob.get("/getbyid", c, &C::GetCustomer,
          {.query = "customerid contactno:private", .answer = one<CustomerInfo>});
  mob.put("/update", c, &C::UpdateCustomer, {.body = one<Customers>, .status = 202, .refusals = "409"});
  mob.get("/getcustomerlocation", c, &C::GetCustomerLocations,
          {.query = "customerid:required", .answer = one<CustomerLocationResult>, .key = ""});
  mob.post("/createlocations", c, &C::CreateCustomerLocation,
           {.body = one<Customerlocations>,
            .answer = one<CustomerLocationResult>,
            .key = "",
            .refusals = "409",
            .idempotent = true});
  mob.post("/createcustomerrequest", c, &C::CreateCustomerRequest,
           {.body = one<CustomerRequest>,
            .answer = one<CustomerRequest>,
            .status = 201,
            .key = "data",
            .idempotent = true});
  mob.get("/getcustomerrequests", c, &C::GetCustomerRequests,
          {.query = "customerid pageno pagesize", .answer = many<CustomerRequest>, .key = "data"});
  mob.get("/gettenantcustomers", c, &C::GetTenantCustomers,
          {.query = "tenantid locationid keyword:private pageno pagesize", .answer = many<CustomerInfo>});
  mob.get("/search", c, &C::SearchCustomer,
          {.query = "keyword:private tenantid", .answer = many<CustomerInfo>});
  mob.post("/login", c, &C::CustomerLogin,
           {.body = one<CustomerLogin>, .answer = one<Customers>, .uncoded = true, .signin = true});
  mob.post("/create", c, &C::CreateCustomer,
           {.body = one<Customers>, .answer = one<CustomerInfo>, .refusals = "422", .idempotent = true});

  if (options.auth) {
    mob.post(
        "/auth/code", c, &C::RequestCode,
        {.body = one<CodeRequest>, .answer = one<CodeSent>, .refusals = "404 429 502 503", .signin = true});
  }

  Group web = api.group("/v1/web/customers");
  web.get("/gettenantcustomers", c, &C::GetTenantCustomers,
          {.query = "tenantid locationid keyword:private pageno pagesize", .answer = many<CustomerInfo>});
}

}  // namespace

void RegisterRoutes(platform::http::Router& router, Facade& f, RouteOptions options) {
  Group api(router, "/live/api");
  RegisterUserRoutes(api, f);
  RegisterProductRoutes(api, f);
  RegisterStockRequestRoutes(api, f);
  RegisterOrderRoutes(api, f);
  RegisterDeliveriesRoutes(api, f);
  RegisterUtilsRoutes(api, f);
  RegisterTenantRoutes(api, f);
  RegisterPartnerRoutes(api, f);
  RegisterCustomerRoutes(api, f, options);
}

platform::http::ApiInfo ApiDescription() {
  const std::vector<std::string> order_statuses{"created",   "pending",   "processing", "ready",
                                                "delivered", "completed", "cancelled"};
  const std::vector<std::string> delivery_statuses{"pending", "assigned", "accepted",  "arrived",
                                                   "picked",  "active",   "delivered", "cancelled"};
  const std::vector<std::string> stock_types{"in", "out"};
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
