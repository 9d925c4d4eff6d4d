#pragma once
// The filters every listing reads from its query string, parsed in one place.
#include "models/shared.hpp"
#include "platform/http/http.hpp"

namespace app {

// How a listing reads its page.
enum class Paging {
  // Page 1 of 10 rows when `pageno` or `pagesize` is absent or not positive.
  defaults,
  // As sent: `pageno` 1 when absent, `pagesize` 0 (no page: every row) when absent.
  as_sent,
};

// Ids (tenantid, locationid, partnerid, customerid, moduleid, applocationid, userid, appuserid,
// configid), the date range, status, keyword and page of a listing request.
DeliveryQuery listing_query(const platform::http::Request& req, Paging paging);

}  // namespace app
