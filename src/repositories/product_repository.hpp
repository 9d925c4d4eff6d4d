#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/product.hpp"
#include "models/stock.hpp"
#include "platform/db/db.hpp"
#include "platform/page.hpp"

namespace app {

class ProductRepository {
 public:
  explicit ProductRepository(platform::db::Db& db) : db(db) {}

  // Stock ledger
  // Records the movements, stamped with the current time, and marks their products "available",
  // in one transaction (joining the caller's when one is open). Each movement receives its
  // productstockid and stockdate.
  platform::Status CreateProductStock(std::vector<Productstock>& movements);
  // One row per product with movements matching the filters (each applied when not empty):
  // its balance, in minus out, and its latest movement.
  platform::Result<std::vector<Productstocks>> GetProductStocks(const std::string& tenantid,
                                                                const std::string& locationid);
  // Today's opening, credit, debit and closing of every product the store offers.
  platform::Result<platform::db::Listing<Productstockstatement>> GetStockStatement(
      int64_t tenantid, int64_t locationid, int64_t subcategoryid, int64_t pageno, int64_t pagesize,
      const std::string& keyword);

  // Catalogue
  template <class T>
  using Rows = platform::Result<std::optional<std::vector<T>>>;  // null when nothing matches
  // A page read while it is answered; null when nothing matches.
  template <class T>
  using Page = platform::Result<platform::db::Listing<T>>;

  Rows<ProductCategory> GetProductCategory();
  Rows<ProductSubCategory> GetProductSubCategory(int64_t categoryid, int64_t tenantid);
  Rows<Productvariant> GetProductVariants(int64_t tenantid, int64_t subcategoryid);
  // Approved products of the tenant that the location does not offer yet.
  Page<Products> GetCatalougeProducts(int64_t tenantid, int64_t locationid, int64_t subcategoryid,
                                      int64_t pageno, int64_t pagesize, const std::string& keyword);
  // The tenant with its products (as a list of one Tenantproducts), the products read while they
  // are answered; an empty list for tenant 0.
  struct TenantProductsPage {
    std::optional<TenantInfo> tenant;
    platform::db::Listing<app::Products> products;
    platform::json::Ref ref() const;
  };
  // The tenant with its products, each once per offer row and stock balance per location;
  // an empty list for tenant 0.
  platform::Result<TenantProductsPage> FetchFilteredProducts(int64_t categoryid, int64_t subcategoryid,
                                                             int64_t productid, int64_t applocationid,
                                                             int64_t tenantid, int64_t locationid,
                                                             const std::string& keyword,
                                                             const std::string& productstatus,
                                                             const std::string& approve, platform::Page page);
  platform::Result<std::vector<Productcount>> GetProductCount(int64_t tenantid, int64_t categoryid,
                                                              int64_t subcategoryid,
                                                              const std::string& approve);
  Rows<Products> GetProductByVariant(int64_t tenantid, int64_t variantid);

  platform::Status CreateProduct(Products& product);
  platform::Status UpdateProduct(const Products& product);
  platform::Status DeleteProduct(int64_t productid);
  platform::Status CreateProductVariant(Productvariant& variant);
  // Upserts the offers on (tenant, location, product) and books each opening stock, in one
  // transaction.
  platform::Status CreateProductLocation(std::vector<Productlocations>& rows);
  platform::Status UpdateProductLocation(const Productlocations& row);
  // Sets the sale status of products, on the handle or inside the caller's transaction.
  platform::Status UpdateProductStatus(platform::db::Executor& ex, const std::vector<int64_t>& productids,
                                       const std::string& status);
  // The statement UpdateProductStatus runs (at least one product), for a caller's pipeline.
  static platform::db::Statement product_status_statement(const std::vector<int64_t>& productids,
                                                          const std::string& status);

  // Approved products a location offers, with their net stock there.
  Page<Locationproducts> GetLocationProducts(int64_t tenantid, int64_t locationid, int64_t subcategoryid,
                                             int64_t pageno, int64_t pagesize, const std::string& keyword);
  // What the location offers per subcategory, after an "All" row with the total.
  platform::Result<std::vector<ProductSummary>> GetLocationProductSummary(int64_t tenantid,
                                                                          int64_t locationid);
  platform::Result<std::vector<Subcategory>> GetSubcategories(int64_t categoryid);
  platform::Result<std::vector<Products>> GetProducts(const ProductFilter& filter);
  // The tenant's pickup details; a zero record when nothing matches.
  platform::Result<StorefrontTenant> GetTenantInfo(int64_t tenantid, int64_t applocationid);

 private:
  platform::db::Db& db;
};

}  // namespace app
