/*
 * Declares the product endpoints: catalogue queries, product and variant maintenance, store
 * listings and stock. Each handler maps one request to one response and reaches its data through
 * the repository passed to the constructor.
 */
#pragma once
#include "platform/http/http.hpp"
#include "repositories/product_repository.hpp"

namespace app {

class ProductController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  // In the initializer the outer name is the member and the inner one the parameter, which hides
  // it.
  explicit ProductController(ProductRepository& products) : products(products) {}

  Response GetProductSubCategory(const Request& req);
  Response GetProductCount(const Request& req);
  Response GetProductCategory(const Request& req);
  Response GetProductVariants(const Request& req);
  Response GetCatalougeProducts(const Request& req);
  Response GetProductStocks(const Request& req);
  Response CreateProductStock(const Request& req);
  Response CreateProduct(const Request& req);
  Response UpdateProduct(const Request& req);
  Response DeleteProduct(const Request& req);
  Response GetStockStatement(const Request& req);
  Response GetLocationProducts(const Request& req);
  Response GetLocationProductSummary(const Request& req);
  Response GetAllProducts(const Request& req);
  Response UpdateProductLocation(const Request& req);
  Response CreateProductLocation(const Request& req);
  Response CreateProductVariant(const Request& req);
  Response GetProductByVariant(const Request& req);
  Response GetProductsBySubcategory(const Request& req);

 private:
  // Borrowed, so the repository must outlive the controller. It is the only member, and the
  // handlers keep nothing between requests.
  ProductRepository& products;
};

}  // namespace app
