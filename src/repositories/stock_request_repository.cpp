/*
 * Stores stock requests and reads them back joined with the names of their product, tenant and
 * store. Creation completes the caller's record before inserting it, and the listing grows its SQL
 * one filter at a time. The locking read takes the row lock first and then goes through the plain
 * read by id. A status change that depends on the current status needs the lock, the check and the
 * update in one transaction, because a row lock ends with its transaction.
 */
#include "repositories/stock_request_repository.hpp"

#include <chrono>

#include "platform/json/timefmt.hpp"

namespace app {
namespace {

using platform::db::Query;

constexpr const char* kProductNames = "SELECT productname, productimage FROM products WHERE productid = ?";
constexpr const char* kTenantName = "SELECT tenantname FROM tenants WHERE tenantid = ?";

// The outer join keeps a request listed even when its product row is gone.
constexpr const char* kListing =
    "SELECT stockrequests.*, products.productname, products.productimage FROM stockrequests "
    "left join products on products.productid = stockrequests.productid "
    "WHERE stockrequests.tenantid = ?";

constexpr const char* kRequestById =
    "SELECT a.*, b.productname, b.productimage, c.tenantname, d.locationname "
    "FROM stockrequests a "
    "LEFT JOIN products b ON a.productid = b.productid "
    "LEFT JOIN tenants c ON a.tenantid = c.tenantid "
    "LEFT JOIN tenantlocations d ON a.locationid = d.locationid "
    "WHERE a.requestid = ? ORDER BY a.requestid LIMIT 1";

// Locking has a statement of its own because PostgreSQL refuses a plain FOR UPDATE over the
// nullable side of an outer join, which kRequestById contains.
constexpr const char* kLockRequest = "SELECT requestid FROM stockrequests WHERE requestid = ? FOR UPDATE";

std::string now_text() {
  return platform::rfc3339_local(std::chrono::system_clock::now());
}

}  // namespace

platform::Status StockRequestRepository::CreateStockRequest(StockRequest& request) {
  // The names are a convenience: a failed look-up leaves them as received.
  if (auto product = db.one<StockRequest>(kProductNames, request.Productid)) {
    if (request.Productname.empty()) {
      request.Productname = product->Productname;
    }
    if (request.Productimage.empty()) {
      request.Productimage = product->Productimage;
    }
  }
  if (auto tenant = db.one<StockRequest>(kTenantName, request.Tenantid);
      tenant && request.Tenantname.empty()) {
    request.Tenantname = tenant->Tenantname;
  }
  // One clock reading serves both fields, so a request that arrives without times gets identical
  // created and updated values.
  std::string now = now_text();
  if (request.Created.empty()) {
    request.Created = now;
  }
  if (request.Updated.empty()) {
    request.Updated = now;
  }
  return platform::Status::of(db.insert(request));
}

platform::Result<platform::db::Listing<StockRequest>> StockRequestRepository::GetStockRequests(
    int64_t tenantid, int64_t locationid, const std::string& status, const std::string& date, int64_t pageno,
    int64_t pagesize) {
  Query q;
  q.add(kListing, tenantid);
  // A location of 0 or less lists the requests of all the tenant's stores.
  if (locationid > 0) {
    q.add(" AND stockrequests.locationid = ?", locationid);
  }
  q.add_if(" AND stockrequests.status = ?", status);
  q.add_if(" AND DATE(stockrequests.created) = ?", date);
  q.add(" ORDER BY stockrequests.created DESC LIMIT ?", pagesize);
  if (int64_t offset = platform::page_offset(pageno, pagesize); offset > 0) {
    q.add(" OFFSET ?", offset);
  }
  return db.listing<StockRequest>(q, pagesize);
}

platform::Result<StockRequest> StockRequestRepository::GetStockRequestByID(int64_t requestid) {
  return db.first<StockRequest>(kRequestById, requestid);
}

platform::Result<StockRequest> StockRequestRepository::LockStockRequest(int64_t requestid) {
  // Waiting for the lock before reading matters: under PostgreSQL's default isolation the second
  // statement then sees the status another transaction has just committed. An unknown id locks
  // nothing and is left for the read to report.
  if (auto locked = db.exec(kLockRequest, requestid); !locked) {
    return locked.error();
  }
  return GetStockRequestByID(requestid);
}

// Overwrites whatever status is stored, so a caller that permits only certain transitions must
// check the old one under LockStockRequest first.
platform::Status StockRequestRepository::UpdateStockRequest(int64_t requestid, const std::string& status) {
  return platform::Status::of(
      db.update("stockrequests", {{"status", status}, {"updated", now_text()}}, "requestid = ?", requestid));
}

}  // namespace app
