// The stock ledger: stock is never stored as a number; every balance is summed from the
// movements in productstocks.
#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/json/text.hpp"
#include "platform/json/timefmt.hpp"
#include "platform/ops/log.hpp"
#include "platform/page.hpp"
#include "repositories/product_repository.hpp"

namespace app {
namespace {

using platform::Status;
using platform::db::Executor;
using platform::db::Query;
using platform::db::Statement;
using platform::db::Tx;

// The movements matching the filters, then per product their balance (exact "in" and "out")
// and their latest movement, which names the tenant, store, stock type and status shown.
constexpr const char* kStockMovements = "WITH m AS (SELECT a.* FROM productstocks a WHERE 1=1";
constexpr const char* kStockPerProduct =
    "), balance AS ("
    "SELECT productid, MAX(stockdate) AS stockdate, "
    "SUM(CASE WHEN stocktype = 'in'  THEN quantity ELSE 0 END) - "
    "SUM(CASE WHEN stocktype = 'out' THEN quantity ELSE 0 END) AS quantity "
    "FROM m GROUP BY productid), "
    "latest AS ("
    "SELECT DISTINCT ON (productid) productid, tenantid, locationid, stocktype, status "
    "FROM m ORDER BY productid, stockdate DESC NULLS LAST, productstockid DESC) "
    "SELECT l.tenantid, l.locationid, l.stocktype, l.status, b.productid, s.stockdate, "
    "b.applocationid, b.categoryid, b.subcategoryid, b.catalogueid, b.addonid, b.discountid, "
    "b.pricingid, b.productname, b.productimage, b.productdesc, b.productsku, b.brandid, b.productbrand, "
    "b.productunit, b.unitvalue, b.toppicks, b.productcost, b.taxamount, b.taxpercent, b.producttax, "
    "b.productstock, b.productcombo, b.variants, b.retailprice, b.diffprice, b.diffpercent, b.othercost, "
    "b.approve, b.productstatus, c.subcatname AS subcategoryname, s.quantity "
    "FROM balance s "
    "JOIN latest l ON l.productid = s.productid "
    "JOIN products b ON s.productid = b.productid "
    "INNER JOIN productsubcategories c ON c.subcatid = b.subcategoryid "
    "ORDER BY b.productid DESC";

// Movements of days before today open the day; today's "in" is credit and "out" debit; later
// days count nowhere. Stock types compare in any letter case.
#define STOCK_IN(day) \
  "CASE WHEN UPPER(c.stocktype) = 'IN' AND c.stockdate::date " day " THEN c.quantity ELSE 0 END"
#define STOCK_OUT(day) \
  "CASE WHEN UPPER(c.stocktype) = 'OUT' AND c.stockdate::date " day " THEN c.quantity ELSE 0 END"
#define OPENING "SUM(" STOCK_IN("< CURRENT_DATE") ") - SUM(" STOCK_OUT("< CURRENT_DATE") ")"
#define CREDIT "SUM(" STOCK_IN("= CURRENT_DATE") ")"
#define DEBIT "SUM(" STOCK_OUT("= CURRENT_DATE") ")"

constexpr const char* kStatement =
    "SELECT a.productid, a.productname, a.productimage, a.categoryid, a.subcategoryid, a.productunit, "
    "a.unitvalue, a.productcost, a.taxpercent, a.taxamount, a.retailprice, b.tenantid, b.locationid, "
    "COALESCE(" OPENING
    ", 0) AS opening, "
    "COALESCE(" CREDIT
    ", 0) AS credit, "
    "COALESCE(" DEBIT
    ", 0) AS debit, "
    "COALESCE(" OPENING " + " CREDIT " - " DEBIT
    ", 0) AS closing "
    "FROM products a "
    "JOIN productlocations b  ON a.productid = b.productid AND a.tenantid = b.tenantid "
    "LEFT JOIN productstocks c ON a.productid = c.productid AND b.locationid = c.locationid "
    "AND b.tenantid = c.tenantid "
    "WHERE b.tenantid = ? AND b.locationid = ?";
constexpr const char* kStatementTail =
    " GROUP BY a.productid, a.productname, a.productimage, a.categoryid, a.subcategoryid, a.productunit, "
    "a.productcost, a.taxpercent, a.taxamount, a.retailprice, b.tenantid, b.locationid "
    "ORDER BY a.productid DESC";

#undef STOCK_IN
#undef STOCK_OUT
#undef OPENING
#undef CREDIT
#undef DEBIT

// The products the movements name, each once, in order of first appearance.
std::vector<int64_t> products_of(const std::vector<Productstock>& movements) {
  std::vector<int64_t> ids;
  for (const Productstock& m : movements) {
    if (m.Productid > 0 && std::find(ids.begin(), ids.end(), m.Productid) == ids.end()) {
      ids.push_back(m.Productid);
    }
  }
  return ids;
}

}  // namespace

platform::Status ProductRepository::CreateProductStock(std::vector<Productstock>& movements) {
  if (movements.empty()) {
    return {};
  }
  std::string now = platform::rfc3339_local(std::chrono::system_clock::now());
  std::vector<Statement> writes;
  bool explicit_ids = false;
  for (Productstock& m : movements) {
    m.Stockdate = now;
    explicit_ids = explicit_ids || m.Productstockid > 0;
    writes.push_back(Executor::insert_statement(m));
  }
  if (explicit_ids) {
    writes.push_back(Executor::sequence_past_keys<Productstock>());
  }
  if (std::vector<int64_t> ids = products_of(movements); !ids.empty()) {
    writes.push_back(product_status_statement(ids, "available"));
  }
  // A movement recorded without its product's status change (or the reverse) would invite a
  // retry that books it twice: both happen or neither does.
  return db.transaction([&](Tx& tx) -> Status {
    auto written = tx.batch(std::move(writes));
    if (!written) {
      return written.error();
    }
    for (size_t i = 0; i < movements.size(); ++i) {
      (*written)[i].scan(0, movements[i]);
    }
    return {};
  });
}

platform::Result<std::vector<Productstocks>> ProductRepository::GetProductStocks(
    const std::string& tenantid, const std::string& locationid) {
  Query q(kStockMovements);
  q.add_if(" AND a.tenantid = ?", tenantid);
  q.add_if(" AND a.locationid = ?", locationid);
  q.add(kStockPerProduct);
  return db.list<Productstocks>(q);
}

platform::Result<platform::db::Listing<Productstockstatement>> ProductRepository::GetStockStatement(
    int64_t tenantid, int64_t locationid, int64_t subcategoryid, int64_t pageno, int64_t pagesize,
    const std::string& keyword) {
  Query q;
  q.add(kStatement, tenantid, locationid);
  q.add_if(" AND a.subcategoryid = ?", subcategoryid);
  q.add_keyword(" AND (CAST(a.productid AS TEXT) LIKE ? OR LOWER(a.productname) LIKE ?)",
                platform::lower_text(keyword));
  q.add(kStatementTail);
  q.add_page(pagesize, platform::page_offset(pageno, pagesize));
  auto lines = db.listing<Productstockstatement>(q, pagesize);
  if (lines) {
    platform::log::trace(q.sql());
  }
  return lines;
}

}  // namespace app
