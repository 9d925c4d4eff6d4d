/*
 * Gathers the filters of a listing request into one DeliveryQuery, so that the handlers using it
 * read the same parameter names. Nothing is rejected here.
 */
#include "controllers/listing.hpp"

namespace app {

DeliveryQuery listing_query(const platform::http::Request& req, platform::http::PageOptions paging) {
  DeliveryQuery q;
  q.Tenantid = req.query_int("tenantid");
  q.Locationid = req.query_int("locationid");
  q.Partnerid = req.query_int("partnerid");
  q.Customerid = req.query_int("customerid");
  q.Moduleid = req.query_int("moduleid");
  q.Applocationid = req.query_int("applocationid");
  q.UserID = req.query_int("userid");
  q.Appuserid = req.query_int("appuserid");
  q.Configid = req.query_int("configid");
  q.Fromdate = req.query("fromdate");
  q.ToDate = req.query("todate");
  q.Status = req.query("status");
  q.Keyword = req.query("keyword");
  // Paging defaults differ between listings, so the caller supplies them; the filters above do not
  // depend on it.
  platform::Page page = platform::http::page(req, paging);
  q.Pageno = page.pageno;
  q.Pagesize = page.pagesize;
  return q;
}

}  // namespace app
