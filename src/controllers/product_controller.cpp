#include "controllers/product_controller.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace app {
namespace {

using platform::http::envelope;
using platform::http::Request;
using platform::http::Response;
namespace json = platform::json;

// {"code":code,"data":data,"message":message,"status":ok}.
Response with_data(unsigned status, int code, std::string_view message, bool ok, json::Value data) {
  return platform::http::json(
      status, json::Object{{"code", code}, {"data", std::move(data)}, {"message", message}, {"status", ok}});
}

// A read whose failure is reported in the body only: HTTP 200 with `code` and `message` (the
// error's text when `message` is empty).
template <class T>
Response read_or(const platform::Result<T>& result, int code, std::string_view message) {
  if (!result) {
    return envelope(200, code, message.empty() ? std::string_view(result.error().text()) : message, false);
  }
  return envelope(200, 200, "Success", true, *result);
}

// The storefront groups: each subcategory of the category with its products, in the
// subcategories' order; products without a subcategory last, as "Uncategorized".
std::optional<std::vector<SubcategoryProductResponse>> group_by_subcategory(
    const std::vector<Subcategory>& subcategories, const std::vector<Products>& products) {
  std::optional<std::vector<SubcategoryProductResponse>> groups;
  auto add_group = [&](int64_t id, const std::string& name, const std::string& image) {
    SubcategoryProductResponse group{id, name, image, {}};
    for (const Products& p : products) {
      if (p.Subcategoryid == id) {
        group.Products.push_back(p);
      }
    }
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
  add_group(0, "Uncategorized", "");
  return groups;
}

}  // namespace

// ---- catalogue queries ----

Response ProductController::GetProductCategory(const Request&) {
  auto categories = products.GetProductCategory();
  return envelope(200, 200, "Success", true, categories ? json::Value(*categories) : json::Value());
}

Response ProductController::GetProductSubCategory(const Request& req) {
  return read_or(products.GetProductSubCategory(req.query_int("categoryid"), req.query_int("tenantid")), 500,
                 "");
}

Response ProductController::GetProductVariants(const Request& req) {
  auto variants = products.GetProductVariants(req.query_int("tenantid"), req.query_int("subcategoryid"));
  return envelope(200, 200, "Success", true, variants ? json::Value(*variants) : json::Value());
}

Response ProductController::GetCatalougeProducts(const Request& req) {
  return read_or(products.GetCatalougeProducts(req.query_int("tenantid"), req.query_int("locationid"),
                                               req.query_int("subcategoryid"), req.query_int("pageno"),
                                               req.query_int("pagesize"), req.query("keyword")),
                 500, "Failed to fetch Catalouge Product");
}

Response ProductController::GetAllProducts(const Request& req) {
  auto listing = products.FetchFilteredProducts(
      req.query_int("categoryid"), req.query_int("subcategoryid"), req.query_int("productid"),
      req.query_int("applocationid"), req.query_int("tenantid"), req.query_int("locationid"),
      req.query("keyword"), req.query("productstatus"), req.query("approve"), req.query_int("pageno"),
      req.query_int("pagesize"));
  if (!listing) {
    return envelope(200, 409, listing.error().text(), false);
  }
  return with_data(200, 200, "Success", true, *listing);
}

Response ProductController::GetProductCount(const Request& req) {
  return read_or(products.GetProductCount(req.query_int("tenantid"), req.query_int("categoryid"),
                                          req.query_int("subcategoryid"), req.query("approve")),
                 409, "failed");
}

Response ProductController::GetProductByVariant(const Request& req) {
  return read_or(products.GetProductByVariant(req.query_int("tenantid"), req.query_int("variantid")), 409,
                 "failed");
}

// ---- product maintenance ----

Response ProductController::CreateProduct(const Request& req) {
  Products product;
  if (!req.parse_body(product)) {
    return envelope(200, 400, "Invalid request body", false);
  }
  Products stored = product;
  if (!products.CreateProduct(stored)) {
    return envelope(200, 500, "Failed to create product", false);
  }
  return with_data(200, 201, "Product created successfully", true, product);
}

Response ProductController::UpdateProduct(const Request& req) {
  Products product;
  if (!req.parse_body(product)) {
    return envelope(200, 400, "Invalid request body", false);
  }
  if (auto updated = products.UpdateProduct(product); !updated) {
    return envelope(200, 409, updated.error().text(), false);
  }
  return with_data(200, 202, "Product updated successfully", true, product);
}

Response ProductController::DeleteProduct(const Request& req) {
  auto productid = req.query_int_checked("productid");
  if (!productid.ok || productid.value <= 0) {
    return envelope(200, 400, "Invalid product ID", false);
  }
  if (auto deleted = products.DeleteProduct(productid.value); !deleted) {
    return envelope(200, 500, deleted.error().text(), false);
  }
  return envelope(200, 200, "Product deleted successfully", true);
}

Response ProductController::CreateProductVariant(const Request& req) {
  Productvariant variant;
  if (!req.parse_body(variant)) {
    return platform::http::invalid_body();
  }
  if (auto created = products.CreateProductVariant(variant); !created) {
    return platform::http::failure(409, created.error().text());
  }
  return envelope(200, 200, "Success", true);
}

Response ProductController::CreateProductLocation(const Request& req) {
  std::vector<Productlocations> rows;
  if (!req.parse_body(rows)) {
    return platform::http::invalid_body();
  }
  if (auto created = products.CreateProductLocation(rows); !created) {
    return platform::http::failure(409, created.error().text());
  }
  return envelope(201, 201, "Success", true);
}

Response ProductController::UpdateProductLocation(const Request& req) {
  Productlocations row;
  if (!req.parse_body(row)) {
    return platform::http::invalid_body();
  }
  if (auto updated = products.UpdateProductLocation(row); !updated) {
    return platform::http::failure(409, updated.error().text());
  }
  return envelope(202, 202, "Product update successful", true);
}

// ---- store and storefront listings ----

Response ProductController::GetLocationProducts(const Request& req) {
  return read_or(products.GetLocationProducts(req.query_int("tenantid"), req.query_int("locationid"),
                                              req.query_int("subcategoryid"), req.query_int("pageno"),
                                              req.query_int("pagesize"), req.query("keyword")),
                 500, "");
}

Response ProductController::GetLocationProductSummary(const Request& req) {
  return read_or(products.GetLocationProductSummary(req.query_int("tenantid"), req.query_int("locationid")),
                 500, "");
}

Response ProductController::GetProductsBySubcategory(const Request& req) {
  auto categoryid = req.query_int_checked("categoryid");
  if (!categoryid.ok || categoryid.value == 0) {
    return with_data(400, 400, "Valid categoryid is required", false, json::empty_object());
  }
  ProductFilter filter;
  filter.CategoryID = categoryid.value;
  filter.TenantID = req.query_int("tenantid");
  filter.AppLocationID = req.query_int("applocationid");
  filter.ProductID = req.query_int("productid");
  filter.Keyword = req.query("keyword");
  filter.LocationID = req.query_int("locationid");

  auto subcategories = products.GetSubcategories(filter.CategoryID);
  if (!subcategories) {
    return with_data(500, 500, subcategories.error().text(), false, json::empty_object());
  }
  auto listed = products.GetProducts(filter);
  if (!listed) {
    return with_data(500, 500, listed.error().text(), false, json::empty_object());
  }
  auto groups = group_by_subcategory(*subcategories, *listed);

  json::Object data;
  if (filter.TenantID > 0) {
    if (auto tenant = products.GetTenantInfo(filter.TenantID, filter.AppLocationID)) {
      const StorefrontTenant& t = *tenant;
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
  data.set("details", groups ? json::Value(*groups) : json::Value());
  return with_data(200, 200, "Success", true, std::move(data));
}

}  // namespace app
