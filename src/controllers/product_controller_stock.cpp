// The stock ledger: movements, balances per product and the daily statement.
#include <vector>

#include "controllers/product_controller.hpp"
#include "models/stock.hpp"

namespace app {

using platform::http::envelope;
using platform::http::Request;
using platform::http::Response;
namespace json = platform::json;

Response ProductController::GetProductStocks(const Request& req) {
  auto stocks = products.GetProductStocks(req.query("tenantid"), req.query("locationid"));
  if (!stocks) {
    return envelope(200, 500, "Failed to fetch product stocks", false);
  }
  return platform::http::json(200, json::Object{{"code", 200},
                                                {"data", *stocks},
                                                {"message", "Product stocks fetched successfully"},
                                                {"status", true}});
}

Response ProductController::CreateProductStock(const Request& req) {
  std::vector<Productstock> movements;
  if (!req.parse_body(movements)) {
    return platform::http::invalid_body();
  }
  if (!products.CreateProductStock(movements)) {
    return envelope(200, 500, "Failed to create product stocks", false);
  }
  return envelope(200, 201, "Product stocks created successfully", true, movements);
}

Response ProductController::GetStockStatement(const Request& req) {
  platform::http::Page page = platform::http::page_or_default(req, 10);
  auto lines = products.GetStockStatement(req.query_int("tenantid"), req.query_int("locationid"),
                                          req.query_int("subcategoryid"), page.pageno, page.pagesize,
                                          req.query("keyword"));
  if (!lines) {
    return envelope(200, 500, lines.error().text(), false);
  }
  return platform::http::answer(lines);
}

}  // namespace app
