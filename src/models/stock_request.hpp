/*
 * Defines the stored and JSON form of a stock request, including the column types its table needs.
 */
#pragma once
#include <cstdint>
#include <string>

#include "platform/json/record.hpp"

namespace app {

// A store's request for stock of one product; the service creates and completes its table.
struct StockRequest {
  int64_t Requestid = 0;
  int64_t Tenantid = 0;
  std::string Tenantname;
  int64_t Locationid = 0;
  std::string Locationname;
  int64_t Productid = 0;
  std::string Productname;
  std::string Productimage;
  int64_t Qty = 0;
  std::string Status;
  std::string Created;
  std::string Updated;

  // The last FIELD argument is the column's SQL type. DEFAULT 'Pending' applies only when an
  // insert leaves status out; an empty string sent explicitly would be stored as it is.
  PLATFORM_RECORD(StockRequest, "stockrequests", FIELD(Requestid, platform::key), FIELD(Tenantid),
                  FIELD(Tenantname), FIELD(Locationid), FIELD(Locationname), FIELD(Productid),
                  FIELD(Productname), FIELD(Productimage), FIELD(Qty),
                  FIELD(Status, "status", 0, "", "text DEFAULT 'Pending'"),
                  FIELD(Created, "created", 0, "", "timestamptz"),
                  FIELD(Updated, "updated", 0, "", "timestamptz"))
};

}  // namespace app
