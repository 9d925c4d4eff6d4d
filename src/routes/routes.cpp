// The API's route table: every endpoint, grouped by domain, in registration order.
#include "routes/routes.hpp"

namespace app {
namespace {
using platform::http::Group;

// `C` names the controller class and `c` aliases the facade's member of the same name, so each row
// pairs an object with one of its methods. The web and mobile groups share `GetUserInfo`,
// `CreateUser` and `UpdateStaff`; changing one of these handlers changes the answer for both
// clients.
void RegisterUserRoutes(const Group& api, Facade& f) {
  using C = UserController;
  auto& c = f.UserController;
  // Prefixes add up from the outside in: `/live/api`, then `/v1/web/users`, then `/getusers` gives
  // `/live/api/v1/web/users/getusers`.
  Group web = api.group("/v1/web/users");
  web.get("/getallusers", c, &C::GetAllUsers);
  web.get("/getusers", c, &C::GetUserInfo);
  web.post("/applogin", c, &C::AppLogin);
  web.post("/create", c, &C::CreateUser);
  web.post("/tenant/weblogin", c, &C::TenantWebLogin);
  web.put("/update", c, &C::UpdateStaff);
  web.del("/delete", c, &C::DeleteUser);

  Group mob = api.group("/v1/mob/users");
  // Sign-in differs by client: this row goes to `Login`, while the web group uses `AppLogin` and
  // `TenantWebLogin`. Listing all users and deleting one have no mobile row.
  mob.post("/tenant/login", c, &C::Login);
  mob.get("/getusers", c, &C::GetUserInfo);
  mob.post("/create", c, &C::CreateUser);
  mob.put("/update", c, &C::UpdateStaff);
}

// Two controllers serve this domain under the same prefixes. Stock requests have their own
// controller but keep the product URLs, so a caller can't see the split.
void RegisterProductRoutes(const Group& api, Facade& f) {
  using C = ProductController;
  auto& c = f.ProductController;
  auto& s = f.StockRequestController;
  Group web = api.group("/v1/web/products");
  web.get("/getproductsubcategories", c, &C::GetProductSubCategory);
  web.get("/getproductscount", c, &C::GetProductCount);
  web.get("/getproductcategories", c, &C::GetProductCategory);
  web.get("/getproductvariants", c, &C::GetProductVariants);
  web.get("/getcatalougeproducts", c, &C::GetCatalougeProducts);
  web.get("/getproductstocks", c, &C::GetProductStocks);
  // The HTTP method is part of each route: creation is a POST, a change a PUT and removal a
  // DELETE, so both the method and the path have to match before a handler runs.
  web.post("/createproductstock", c, &C::CreateProductStock);
  web.post("/create", c, &C::CreateProduct);
  web.put("/update", c, &C::UpdateProduct);
  web.del("/delete", c, &C::DeleteProduct);
  web.get("/getstockstatement", c, &C::GetStockStatement);
  web.get("/getlocationproducts", c, &C::GetLocationProducts);
  web.get("/getlocationproductsummary", c, &C::GetLocationProductSummary);
  web.get("/getallproducts", c, &C::GetAllProducts);
  web.put("/updateproductlocation", c, &C::UpdateProductLocation);
  web.post("/createproductlocation", c, &C::CreateProductLocation);
  web.post("/createproductvariant", c, &C::CreateProductVariant);
  // These rows spell out the class because `C` stands for `ProductController` here; the object and
  // the method pointer must belong to the same class.
  web.post("/createstockrequest", s, &StockRequestController::CreateStockRequest);
  web.get("/getstockrequests", s, &StockRequestController::GetStockRequests);
  web.put("/updatestockrequest", s, &StockRequestController::UpdateStockRequest);

  // The lookups by variant and by subcategory exist only for mobile. The other five rows repeat a
  // web path with the same handler, so a change to one of those handlers reaches both clients.
  Group mob = api.group("/v1/mob/products");
  mob.get("/getproductbyvariant", c, &C::GetProductByVariant);
  mob.get("/getproductsubcategories", c, &C::GetProductSubCategory);
  mob.get("/getallproducts", c, &C::GetAllProducts);
  mob.get("/getproductsbysubcategory", c, &C::GetProductsBySubcategory);
  mob.put("/update", c, &C::UpdateProduct);
  mob.get("/getlocationproducts", c, &C::GetLocationProducts);
  mob.put("/updateproductlocation", c, &C::UpdateProductLocation);
}

// One controller serves three prefixes: web orders, web reports and mobile orders.
void RegisterOrderRoutes(const Group& api, Facade& f) {
  using C = OrderController;
  auto& c = f.OrderController;
  Group web = api.group("/v1/web/orders");
  // The role in the path selects no handler: all six order lists of this group end in `GetOrders`,
  // so the difference between them has to come from the request itself.
  web.get("tenant/getorders", c, &C::GetOrders);
  web.get("partner/getorders", c, &C::GetOrders);
  web.get("customer/getorders", c, &C::GetOrders);
  web.get("user/getorders", c, &C::GetOrders);
  web.get("admin/getorders", c, &C::GetOrders);
  web.get("/getorders", c, &C::GetOrders);
  web.get("/getordersummary", c, &C::GetOrderSummary);
  web.get("/getlocationsummary", c, &C::GetlocationOrderSummary);
  web.get("/getorderinsight", c, &C::GetOrderInsights);
  web.get("/getrevenuesummary", c, &C::GetRevenueSummary);
  web.get("/gettimeseries", c, &C::GetTimeSeries);
  web.get("/getorderdetails", c, &C::GetOrderDetails);
  web.put("/updateorder", c, &C::UpdateOrder);
  // The version sits in the method name and not in the URL, so another handler can be put in
  // without callers changing their path. The mobile row below names the same method; change both
  // together to keep order creation alike on web and mobile.
  web.post("/createorder", c, &C::CreateOrderv3);

  // Reports form a separate prefix although the handler belongs to the order controller, which
  // gives `/live/api/v1/web/reports/sales-summary`.
  Group reports = api.group("/v1/web/reports");
  reports.get("/sales-summary", c, &C::GetSalesSummary);

  Group mob = api.group("/v1/mob/orders");
  mob.post("/createorder", c, &C::CreateOrderv3);
  mob.get("/getcustomerorders", c, &C::GetCustomerOrders);
  mob.get("tenant/getorders", c, &C::GetOrders);
  mob.put("/updateorder", c, &C::UpdateOrder);
  mob.get("/getorderdetails", c, &C::GetOrderDetails);
}

// Creating, updating, listing and summarising deliveries are shared by both clients. The insight,
// location, report and rider summaries are web only.
void RegisterDeliveriesRoutes(const Group& api, Facade& f) {
  using C = DeliveriesController;
  auto& c = f.DeliveriesController;
  Group web = api.group("/v1/web/deliveries");
  web.post("/createdeliveries", c, &C::CreateDeliveries);
  web.put("/updatedelivery", c, &C::UpdateDelivery);
  web.get("/deliverysummary", c, &C::GetDeliverySummary);
  web.get("/getdeliveryinsight", c, &C::GetDeliveryInsight);
  web.get("/getlocationsummary", c, &C::GetLocationDeliverySummary);
  web.get("/getreportsummary", c, &C::GetReportSummary);
  web.get("/getridersummary", c, &C::GetRiderSummary);
  web.get("/getdeliveries", c, &C::GetDeliveries);

  Group mob = api.group("/v1/mob/deliveries");
  mob.get("/deliverysummary", c, &C::GetDeliverySummary);
  mob.get("/getdeliveries", c, &C::GetDeliveries);
  // The one mobile row here without a web counterpart.
  mob.get("/getdeliveryqueues", c, &C::GetDeliveryQueues);
  mob.put("/updatedelivery", c, &C::UpdateDelivery);
  mob.post("/createdeliveries", c, &C::CreateDeliveries);
}

// All four web rows recur for mobile with the same handlers. The two configuration reads, for
// service areas and for the app, are offered to mobile only.
void RegisterUtilsRoutes(const Group& api, Facade& f) {
  using C = UtilsController;
  auto& c = f.UtilsController;
  Group web = api.group("/v1/web/utils");
  web.get("/getapptypes", c, &C::GetAppTypes);
  web.get("/getsubcategories", c, &C::GetSubcategories);
  web.get("/getapplocations", c, &C::GetApplocations);
  web.get("/getappcategories", c, &C::GetAppCategory);

  Group mob = api.group("/v1/mob/utils");
  mob.get("/getapplocationconfig", c, &C::GetApplocationConfig);
  mob.get("/getapplocations", c, &C::GetApplocations);
  mob.get("/getapptypes", c, &C::GetAppTypes);
  mob.get("/getappconfig", c, &C::GetAppConfig);
  mob.get("/getsubcategories", c, &C::GetSubcategories);
  mob.get("/getappcategories", c, &C::GetAppCategory);
}

// Web and mobile overlap only in part here, so look at both groups before moving or renaming a
// path.
void RegisterTenantRoutes(const Group& api, Facade& f) {
  using C = TenantController;
  auto& c = f.TenantController;
  Group web = api.group("/v1/web/tenants");
  // Two separate searches: `/search` and `/searchbykeyword` have different handlers, and mobile
  // offers only the second.
  web.get("/search", c, &C::SearchTenant);
  web.get("/searchbykeyword", c, &C::GetTenantByKeyword);
  web.get("/getalltenants", c, &C::GetAllTenants);
  web.get("/gettenantlocations", c, &C::GetTenantLocations);
  web.post("/createtenantcustomer", c, &C::CreateTenantCustomer);
  // Locations can be written through two sets of paths, with and without `tenant` in the name,
  // each with its own handlers. Mobile has only the shorter pair, and deletion is web only.
  web.put("/updatelocation", c, &C::UpdateLocation);
  web.post("/createlocation", c, &C::CreateLocation);
  web.del("/deletelocation", c, &C::DeleteLocation);
  web.post("/createtenantlocation", c, &C::CreateTenantLocation);
  web.put("/updatetenantlocation", c, &C::UpdateTenantLocation);

  Group mob = api.group("/v1/mob/tenants");
  mob.get("/gettenantslot", c, &C::GetTenantSlot);
  mob.get("/searchbykeyword", c, &C::GetTenantByKeyword);
  mob.post("/createtenantcustomer", c, &C::CreateTenantCustomer);
  mob.get("/getcustomertenants", c, &C::GetCustomerTenants);
  mob.get("/gettenantlocations", c, &C::GetTenantLocations);
  mob.get("/gettenantpricing", c, &C::GetTenantPricing);
  mob.put("/updatelocation", c, &C::UpdateLocation);
  mob.post("/createlocation", c, &C::CreateLocation);
  // Staff and tenant users are listed and created through the mobile group alone.
  mob.get("/getstaffs", c, &C::GetStaffs);
  mob.post("/createstaff", c, &C::CreateStaff);
  mob.post("/createtenantuser", c, &C::CreateTenantUser);
  mob.get("/gettenantinfo", c, &C::GetTenantInfo);
}

// Every partner row is a GET, so nothing in this domain is changed through these routes.
void RegisterPartnerRoutes(const Group& api, Facade& f) {
  using C = PartnerController;
  auto& c = f.PartnerController;
  Group web = api.group("/v1/web/partners");
  // The path says `getriders` but the handler is `GetActiveRiders`; the mobile row uses the same
  // pairing.
  web.get("/getriders", c, &C::GetActiveRiders);
  web.get("/getpartners", c, &C::GetPartners);
  web.get("/getridershifts", c, &C::GetRiderShifts);
  web.get("/getlocations", c, &C::GetLocationConfig);
  web.get("/getriderlogs", c, &C::GetRiderLogs);
  web.get("/getfleetsummary", c, &C::GetFleetSummary);

  Group mob = api.group("/v1/mob/partners");
  mob.get("/getpartners", c, &C::GetPartners);
  mob.get("/getriderlogs", c, &C::GetRiderLogs);
  // Only this row is particular to mobile; the other three repeat web paths and handlers.
  mob.get("/getriderinfo", c, &C::GetRiderInfo);
  mob.get("/getriders", c, &C::GetActiveRiders);
}

// Mobile is the main client here and is registered first. Sign-in, profile, location and request
// routes exist only in that group.
void RegisterCustomerRoutes(const Group& api, Facade& f) {
  using C = CustomerController;
  auto& c = f.CustomerController;
  Group mob = api.group("/v1/mob/customers");
  mob.get("/getbyid", c, &C::GetCustomer);
  mob.put("/update", c, &C::UpdateCustomer);
  mob.get("/getcustomerlocation", c, &C::GetCustomerLocations);
  mob.post("/createlocations", c, &C::CreateCustomerLocation);
  mob.post("/createcustomerrequest", c, &C::CreateCustomerRequest);
  mob.get("/getcustomerrequests", c, &C::GetCustomerRequests);
  mob.get("/gettenantcustomers", c, &C::GetTenantCustomers);
  mob.get("/search", c, &C::SearchCustomer);
  mob.post("/login", c, &C::CustomerLogin);
  mob.post("/create", c, &C::CreateCustomer);

  // The single web route repeats a mobile one, so both clients get the tenant's customers from the
  // same handler.
  Group web = api.group("/v1/web/customers");
  web.get("/gettenantcustomers", c, &C::GetTenantCustomers);
}

}  // namespace

// The one entry point visible outside this namespace. A new domain needs its own call here,
// otherwise its endpoints are never registered.
void RegisterRoutes(platform::http::Router& router, Facade& f) {
  // The common prefix is set in this one place, so changing it moves every endpoint at once. The
  // groups have distinct prefixes and their paths take no parameters, so no route relies on being
  // registered before another.
  Group api(router, "/live/api");
  RegisterUserRoutes(api, f);
  RegisterProductRoutes(api, f);
  RegisterOrderRoutes(api, f);
  RegisterDeliveriesRoutes(api, f);
  RegisterUtilsRoutes(api, f);
  RegisterTenantRoutes(api, f);
  RegisterPartnerRoutes(api, f);
  RegisterCustomerRoutes(api, f);
}

}  // namespace app
