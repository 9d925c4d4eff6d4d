#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "models/stock.hpp"
#include "platform/db.hpp"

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
  platform::Result<std::vector<Productstockstatement>> GetStockStatement(int64_t tenantid, int64_t locationid,
                                                                         int64_t subcategoryid,
                                                                         int64_t pageno, int64_t pagesize,
                                                                         const std::string& keyword);

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace app
