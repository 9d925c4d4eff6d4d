// The stock ledger: movements, balances per product and the daily statement.
#include <vector>

#include "controllers/product_controller.hpp"
#include "models/stock.hpp"

namespace app {

using platform::http::envelope;
using platform::http::Request;
using platform::http::Response;

// Both ids are passed on as the text the query holds, unlike GetStockStatement, which reads them
// as integers. The two envelopes given to answer are the success form, with the rows under data,
// and the failure form with body code 500.
Response ProductController::GetProductStocks(const Request& req) {
  return platform::http::answer(products.GetProductStocks(req.query("tenantid"), req.query("locationid")),
                                {.message = "Product stocks fetched successfully", .key = "data"},
                                {.code = 500, .message = "Failed to fetch product stocks", .ok = false});
}

// The body is read into a list, so one request can carry several movements. They go to the service
// in a single call, and the same list is echoed back on success.
Response ProductController::CreateProductStock(const Request& req) {
  std::vector<Productstock> movements;
  if (!req.parse_body(movements)) {
    return platform::http::invalid_body();
  }
  if (!products.CreateProductStock(movements)) {
    return envelope({.code = 500, .message = "Failed to create product stocks", .ok = false});
  }
  return envelope({.code = 201, .message = "Product stocks created successfully"}, movements);
}

// Pages hold 10 lines unless the request sets its own size.
Response ProductController::GetStockStatement(const Request& req) {
  platform::Page page = platform::http::page(req, {.size = 10});
  auto lines = products.GetStockStatement(req.query_int("tenantid"), req.query_int("locationid"),
                                          req.query_int("subcategoryid"), page.pageno, page.pagesize,
                                          req.query("keyword"));
  return platform::http::answer(lines, {.message = "Success"}, {.code = 500, .ok = false});
}

}  // namespace app
