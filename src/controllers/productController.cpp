/*
 * Answers the catalogue, product, variant and store-product endpoints with the platform's
 * not-implemented response. Each handler leaves its request parameter unnamed and returns at once,
 * so no query value is checked, no body is parsed and no service is called. The handlers share no
 * state and can be called in any order.
 */
#include "controllers/productController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

Response ProductController::GetProductSubCategory(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetProductCount(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetProductCategory(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetProductVariants(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetCatalougeProducts(const Request&) {
  return platform::http::not_implemented();
}

// The writing endpoints behave like the reading ones: the body is ignored and nothing is stored,
// so sending the same request twice has no effect.
Response ProductController::CreateProduct(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::UpdateProduct(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::DeleteProduct(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetLocationProducts(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetLocationProductSummary(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetAllProducts(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::UpdateProductLocation(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::CreateProductLocation(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::CreateProductVariant(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetProductByVariant(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetProductsBySubcategory(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
