#pragma once
// The stock ledger: movements, a product's balance and the daily statement of a store.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.hpp"

namespace app {

// One stock movement: a quantity of a product came in to ("in") or went out of ("out") a store.
struct Productstock {
  int64_t Productstockid = 0;
  int64_t Tenantid = 0;
  std::string Stockdate;
  int64_t Locationid = 0;
  int64_t Productid = 0;
  int64_t Quantity = 0;
  std::string Stocktype;
  std::string Status;

  PLATFORM_RECORD(Productstock, "productstocks", FIELD(Productstockid, platform::key), FIELD(Tenantid),
                  FIELD(Stockdate), FIELD(Locationid), FIELD(Productid), FIELD(Quantity), FIELD(Stocktype),
                  FIELD(Status))
};

// A product with its stock: in minus out over its movements, and its latest movement's details.
// The nullable catalogue columns are left out when NULL; `approve` is written as null.
struct Productstocks {
  int64_t Productstockid = 0;
  int64_t Locationid = 0;
  int64_t Tenantid = 0;
  std::string Stockdate;
  int64_t Productid = 0;
  int64_t Quantity = 0;
  std::string Stocktype;
  std::string Status;
  int64_t AppLocationid = 0;
  int64_t Categoryid = 0;
  std::string Categoryname;
  int64_t Subcategoryid = 0;
  std::string Subcategoryname;
  std::string Productname;
  std::string Productimage;
  std::optional<std::string> Productdesc;
  std::optional<std::string> Productsku;
  std::optional<int64_t> Brandid;
  std::optional<std::string> Productbrand;
  std::optional<std::string> Productunit;
  std::optional<std::string> Unitvalue;
  std::optional<std::string> Toppicks;
  std::optional<double> Productcost;
  std::optional<double> Taxamount;
  std::optional<double> Taxpercent;
  std::optional<int64_t> Producttax;
  std::optional<int64_t> Productstock;
  std::optional<int64_t> Productcombo;
  int64_t Variants = 0;
  double Retailprice = 0;
  double Diffprice = 0;
  double Diffpercent = 0;
  double Othercost = 0;
  std::optional<int64_t> Approve;

  PLATFORM_RECORD(Productstocks, "", FIELD(Productstockid), FIELD(Locationid), FIELD(Tenantid),
                  FIELD(Stockdate), FIELD(Productid), FIELD(Quantity), FIELD(Stocktype), FIELD(Status),
                  FIELD(AppLocationid), FIELD(Categoryid), FIELD(Categoryname),
                  FIELD(Subcategoryid, platform::omitempty), FIELD(Subcategoryname, "Subcategoryname"),
                  FIELD(Productname, platform::omitempty), FIELD(Productimage, platform::omitempty),
                  FIELD(Productdesc, platform::omitempty), FIELD(Productsku, platform::omitempty),
                  FIELD(Brandid, platform::omitempty), FIELD(Productbrand, platform::omitempty),
                  FIELD(Productunit, platform::omitempty), FIELD(Unitvalue, platform::omitempty),
                  FIELD(Toppicks, platform::omitempty), FIELD(Productcost, platform::omitempty),
                  FIELD(Taxamount, platform::omitempty), FIELD(Taxpercent, platform::omitempty),
                  FIELD(Producttax, platform::omitempty), FIELD(Productstock, platform::omitempty),
                  FIELD(Productcombo, platform::omitempty), FIELD(Variants),
                  FIELD(Retailprice, platform::omitempty), FIELD(Diffprice, platform::omitempty),
                  FIELD(Diffpercent, platform::omitempty), FIELD(Othercost, platform::omitempty),
                  FIELD(Approve))
};

// One line of a store's stock statement for today.
struct Productstockstatement {
  int64_t Productid = 0;
  std::string Productname;
  std::string Productimage;
  int64_t Categoryid = 0;
  int64_t Subcategoryid = 0;
  std::string Productunit;
  std::string Unitvalue;
  float Productcost = 0;
  float Taxpercent = 0;
  float Taxamount = 0;
  float Retailprice = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Opening = 0;
  int64_t Credit = 0;
  int64_t Debit = 0;
  int64_t Closing = 0;

  PLATFORM_RECORD(Productstockstatement, "", FIELD(Productid), FIELD(Productname), FIELD(Productimage),
                  FIELD(Categoryid), FIELD(Subcategoryid), FIELD(Productunit), FIELD(Unitvalue),
                  FIELD(Productcost), FIELD(Taxpercent), FIELD(Taxamount), FIELD(Retailprice),
                  FIELD(Tenantid), FIELD(Locationid), FIELD(Opening), FIELD(Credit), FIELD(Debit),
                  FIELD(Closing))
};

// The body of a stock request's status change.
struct StockRequestUpdate {
  int64_t RequestID = 0;
  std::string Status;

  PLATFORM_RECORD(StockRequestUpdate, "", FIELD(RequestID), FIELD(Status))
};

}  // namespace app
