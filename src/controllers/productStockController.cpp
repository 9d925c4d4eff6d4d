// The stock ledger: movements, balances per product and the daily statement.
#include "controllers/productController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

Response ProductController::GetProductStocks(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::CreateProductStock(const Request&) {
  return platform::http::not_implemented();
}

Response ProductController::GetStockStatement(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
