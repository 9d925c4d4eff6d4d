/*
 * Serves the product catalogue: queries, maintenance of products, variants and store rows, and the
 * storefront listing. Most handlers follow one path: take parameters from the query or parse the
 * body, make one repository call, and wrap its result in an envelope. The storefront listing
 * instead combines up to three reads and groups the products in memory. Failures come in two
 * styles, and clients depend on which one an endpoint uses: some set only the code in the body,
 * others set the HTTP status as well.
 */
#include "controllers/product_controller.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace app {
namespace {

using platform::http::answer;
using platform::http::envelope;
using platform::http::Request;
using platform::http::Response;
namespace json = platform::json;

// The storefront groups: each subcategory of the category with its products, in the
// subcategories' order; products without a subcategory last, as "Uncategorized".
std::optional<std::vector<SubcategoryProductResponse>> group_by_subcategory(
    const std::vector<Subcategory>& subcategories, const std::vector<Products>& products) {
  // Stays without a value until some group has a product, which lets the caller tell "no groups"
  // from a list and write a default JSON value instead of an empty array.
  std::optional<std::vector<SubcategoryProductResponse>> groups;
  auto add_group = [&](int64_t id, const std::string& name, const std::string& image) {
    // Each call scans the whole product list again, so the work grows with subcategories times
    // products. The scan keeps the products' own order inside a group.
    SubcategoryProductResponse group{id, name, image, {}};
    for (const Products& p : products) {
      if (p.Subcategoryid == id) {
        group.Products.push_back(p);
      }
    }
    // Empty groups are dropped. With subcategories 5 and 7 and products whose subcategory ids are
    // 7, 0 and 7, group 5 vanishes, group 7 gets two products and "Uncategorized" gets one.
    if (!group.Products.empty()) {
      if (!groups) {
        groups.emplace();
      }
      groups->push_back(std::move(group));
    }
  };
  for (const Subcategory& s : subcategories) {
    add_group(s.Subcategoryid, s.Subcategoryname, s.Image);
  }
  // Id 0 marks a product without a subcategory. This call must follow the loop to keep that group
  // last.
  add_group(0, "Uncategorized", "");
  return groups;
}

}  // namespace

// ---- catalogue queries ----

Response ProductController::GetProductCategory(const Request&) {
  auto categories = products.GetProductCategory();
  // There is no failure branch: whatever the read gives goes through or_null into a "Success"
  // envelope.
  return envelope({.message = "Success"}, platform::http::or_null(categories));
}

Response ProductController::GetProductSubCategory(const Request& req) {
  return answer(products.GetProductSubCategory(req.query_int("categoryid"), req.query_int("tenantid")),
                {.message = "Success"}, {.code = 500, .ok = false});
}

Response ProductController::GetProductVariants(const Request& req) {
  auto variants = products.GetProductVariants(req.query_int("tenantid"), req.query_int("subcategoryid"));
  return envelope({.message = "Success"}, platform::http::or_null(variants));
}

Response ProductController::GetCatalougeProducts(const Request& req) {
  // The page size falls back to 10. The repository is given the page number and size rather than a
  // row offset.
  platform::Page page = platform::http::page(req, {.size = 10});
  return answer(products.GetCatalougeProducts(req.query_int("tenantid"), req.query_int("locationid"),
                                              req.query_int("subcategoryid"), page.pageno, page.pagesize,
                                              req.query("keyword")),
                {.message = "Success"},
                {.code = 500, .message = "Failed to fetch Catalouge Product", .ok = false});
}

Response ProductController::GetAllProducts(const Request& req) {
  // Every row unless a positive size and page number are sent.
  platform::Page page = platform::http::page(req, {.pageno = 0, .size = 0, .as_sent = true});
  auto listing = products.FetchFilteredProducts(
      req.query_int("categoryid"), req.query_int("subcategoryid"), req.query_int("productid"),
      req.query_int("applocationid"), req.query_int("tenantid"), req.query_int("locationid"),
      req.query("keyword"), req.query("productstatus"), req.query("approve"), page);
  // The HTTP status is left at its default here; only the code, 409, and the ok flag mark the
  // failure.
  if (!listing) {
    return envelope({.code = 409, .message = listing.error().text(), .ok = false});
  }
  return envelope({.message = "Success", .key = "data"}, *listing);
}

Response ProductController::GetProductCount(const Request& req) {
  return answer(products.GetProductCount(req.query_int("tenantid"), req.query_int("categoryid"),
                                         req.query_int("subcategoryid"), req.query("approve")),
                {.message = "Success"}, {.code = 409, .message = "failed", .ok = false});
}

Response ProductController::GetProductByVariant(const Request& req) {
  return answer(products.GetProductByVariant(req.query_int("tenantid"), req.query_int("variantid")),
                {.message = "Success"}, {.code = 409, .message = "failed", .ok = false});
}

// ---- product maintenance ----

Response ProductController::CreateProduct(const Request& req) {
  Products product;
  if (!req.parse_body(product)) {
    return envelope({.code = 400, .message = "Invalid request body", .ok = false});
  }
  // The repository works on a copy, so anything it changes in its argument stays out of the
  // answer, which echoes the product as it was parsed from the body.
  Products stored = product;
  if (!products.CreateProduct(stored)) {
    return envelope({.code = 500, .message = "Failed to create product", .ok = false});
  }
  return envelope({.code = 201, .message = "Product created successfully", .key = "data"}, product);
}

Response ProductController::UpdateProduct(const Request& req) {
  Products product;
  if (!req.parse_body(product)) {
    return envelope({.code = 400, .message = "Invalid request body", .ok = false});
  }
  // Unlike creation, the same object goes to the repository and into the answer, so a change made
  // to it during the update would show in the response.
  if (auto updated = products.UpdateProduct(product); !updated) {
    return envelope({.code = 409, .message = updated.error().text(), .ok = false});
  }
  return envelope({.code = 202, .message = "Product updated successfully", .key = "data"}, product);
}

Response ProductController::DeleteProduct(const Request& req) {
  auto productid = req.query_int("productid");
  // Stops a value that is not a number, and also 0 and negatives such as -3, before the repository
  // is asked to delete anything.
  if (!productid.ok || productid.value <= 0) {
    return envelope({.code = 400, .message = "Invalid product ID", .ok = false});
  }
  if (auto deleted = products.DeleteProduct(productid.value); !deleted) {
    return envelope({.code = 500, .message = deleted.error().text(), .ok = false});
  }
  return envelope({.message = "Product deleted successfully"});
}

Response ProductController::CreateProductVariant(const Request& req) {
  Productvariant variant;
  if (!req.parse_body(variant)) {
    return platform::http::invalid_body();
  }
  // Here and in the two store-row handlers below, a refused write sets the HTTP status to 409,
  // where the product handlers above set only the code.
  if (auto created = products.CreateProductVariant(variant); !created) {
    return platform::http::failure(409, created.error().text());
  }
  return envelope({.message = "Success"});
}

Response ProductController::CreateProductLocation(const Request& req) {
  // The body must be a JSON array, even for one row. All rows go to the repository in a single
  // call, and one error answers for the whole batch.
  std::vector<Productlocations> rows;
  if (!req.parse_body(rows)) {
    return platform::http::invalid_body();
  }
  if (auto created = products.CreateProductLocation(rows); !created) {
    return platform::http::failure(409, created.error().text());
  }
  return envelope({.status = 201, .code = 201, .message = "Success"});
}

Response ProductController::UpdateProductLocation(const Request& req) {
  // Takes a single JSON object, not the array that creation expects.
  Productlocations row;
  if (!req.parse_body(row)) {
    return platform::http::invalid_body();
  }
  if (auto updated = products.UpdateProductLocation(row); !updated) {
    return platform::http::failure(409, updated.error().text());
  }
  return envelope({.status = 202, .code = 202, .message = "Product update successful"});
}

// ---- store and storefront listings ----

Response ProductController::GetLocationProducts(const Request& req) {
  platform::Page page = platform::http::page(req, {.size = 10});
  // On failure no message is given, only the code 500 and the ok flag, so the wording is left to
  // the answer helper.
  return answer(products.GetLocationProducts(req.query_int("tenantid"), req.query_int("locationid"),
                                             req.query_int("subcategoryid"), page.pageno, page.pagesize,
                                             req.query("keyword")),
                {.message = "Success"}, {.code = 500, .ok = false});
}

Response ProductController::GetLocationProductSummary(const Request& req) {
  return answer(products.GetLocationProductSummary(req.query_int("tenantid"), req.query_int("locationid")),
                {.message = "Success"}, {.code = 500, .ok = false});
}

Response ProductController::GetProductsBySubcategory(const Request& req) {
  auto categoryid = req.query_int("categoryid");
  // The category is the one required parameter, since it selects both the subcategories and the
  // products. The error answers of this handler carry an empty object under "data", so clients
  // find an object there whether or not the request succeeded.
  if (!categoryid.ok || categoryid.value == 0) {
    return envelope(
        {.status = 400, .code = 400, .message = "Valid categoryid is required", .ok = false, .key = "data"},
        json::empty_object());
  }
  ProductFilter filter;
  filter.CategoryID = categoryid.value;
  filter.TenantID = req.query_int("tenantid");
  filter.AppLocationID = req.query_int("applocationid");
  filter.ProductID = req.query_int("productid");
  filter.Keyword = req.query("keyword");
  filter.LocationID = req.query_int("locationid");

  // Read first because these rows fix the order of the groups; if this fails, the product query is
  // not run.
  auto subcategories = products.GetSubcategories(filter.CategoryID);
  if (!subcategories) {
    return envelope(
        {.status = 500, .code = 500, .message = subcategories.error().text(), .ok = false, .key = "data"},
        json::empty_object());
  }
  auto listed = products.GetProducts(filter);
  if (!listed) {
    return envelope(
        {.status = 500, .code = 500, .message = listed.error().text(), .ok = false, .key = "data"},
        json::empty_object());
  }
  // Both results were tested above, so dereferencing them is valid here.
  auto groups = group_by_subcategory(*subcategories, *listed);

  json::Object data;
  // Tenant details are optional: with a tenant id of zero or less the lookup is skipped.
  if (filter.TenantID > 0) {
    // A failed lookup is not an error for the request. The address and contact fields are then
    // left out and the products are still returned.
    if (auto tenant = products.GetTenantInfo(filter.TenantID, filter.AppLocationID)) {
      const StorefrontTenant& t = *tenant;
      // This assignment replaces the whole object, so "details" has to be set after it; set
      // earlier, the groups would be lost.
      data = json::Object{{"address", t.Address},
                          {"city", t.City},
                          {"licenseno", t.Licenseno},
                          {"locationname", t.Locationname},
                          {"pickuplat", t.Latitude},
                          {"pickuplocationid", t.Pickuplocationid},
                          {"pickuplong", t.Longitude},
                          {"postcode", t.Postcode},
                          {"primarycontact", t.Primarycontact},
                          {"primaryemail", t.Primaryemail},
                          {"suburb", t.Suburb},
                          {"tenantname", t.Tenantname}};
    }
  }
  // Set on every successful answer, with or without tenant fields. When no product was grouped it
  // holds a default JSON value rather than an empty array.
  data.set("details", groups ? json::Value(*groups) : json::Value());
  return envelope({.message = "Success", .key = "data"}, std::move(data));
}

}  // namespace app
