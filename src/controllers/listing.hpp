#pragma once
// The filters every listing reads from its query string, parsed in one place.
#include "models/shared.hpp"
#include "platform/http/http.hpp"

namespace app {

// Ids (tenantid, locationid, partnerid, customerid, moduleid, applocationid, userid, appuserid,
// configid), the date range, status, keyword and page (read as platform::http::page reads it) of
// a listing request.
DeliveryQuery listing_query(const platform::http::Request& req, platform::http::PageOptions paging);

}  // namespace app
