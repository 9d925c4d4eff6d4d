// Delivery analytics: status counts, monthly insight, per-store summary and the tenant and
// rider reports, each computed by the database.
#include <string_view>

#include "platform/ops/log.hpp"
#include "repositories/analytics_queries.hpp"
#include "repositories/delivery_repository.hpp"

namespace app {

using platform::db::Query;

// Reads from the replica, so a delivery written a moment ago may not be counted yet.
platform::Result<DeliverySummary> DeliveryRepository::GetDeliverySummary(
    int64_t tenantid, int64_t partnerid, int64_t userid, int64_t applocationid, int64_t locationid,
    const std::string& fromdate, const std::string& todate) {
  // The total counts all matching rows, including those in a status outside the seven listed, so
  // it can exceed their sum. Without GROUP BY the statement gives one row even when nothing
  // matches.
  Query q("SELECT COUNT(*) AS total, " +
          analytics::counts("orderstatus",
                            {{"pending", "pending"},
                             {"accepted", "accepted"},
                             {"arrived", "arrived"},
                             {"picked", "picked"},
                             {"active", "active"},
                             {"delivered", "delivered"},
                             {"cancelled", "cancelled"}},
                            false) +
          " FROM deliveries WHERE configid = 1");
  // The filters add up: tenant 7 with partner 3 and the other ids 0 leaves "configid = 1 AND
  // tenantid = 7 AND partnerid = 3".
  q.add_if(" AND tenantid = ?", tenantid);
  q.add_if(" AND partnerid = ?", partnerid);
  q.add_if(" AND userid = ?", userid);
  q.add_if(" AND applocationid = ?", applocationid);
  q.add_if(" AND locationid = ?", locationid);
  q.add_range(" AND deliverydate::date BETWEEN ? AND ?", fromdate, todate);
  auto summary = db.replica().one<DeliverySummary>(q);
  if (summary) {
    platform::log::trace(q.sql());
  }
  return summary;
}

platform::Result<OrderInsights> DeliveryRepository::GetDeliveryInsight(int64_t tenantid) {
  // Every active store location once, whether it has deliveries or not.
  Query locations("SELECT l.locationid, l.locationname FROM tenantlocations l WHERE l.status = 'Active'");
  // A tenantid of 0 adds no condition and takes in the stores of all tenants.
  locations.add_if(" AND l.tenantid = ?", tenantid);
  locations.add(" ORDER BY l.locationid");
  // The same tenantid goes to the insight builder, so the stores and their counts cover the same
  // tenant.
  return analytics::monthly_insight(
      db, locations, {"deliveries d", "d.deliverydate", "d.locationid", "d.tenantid"}, tenantid);
}

// The configuration test sits in the ON clause because in a WHERE it would drop stores without
// deliveries, whose joined columns are NULL. For the same reason the total counts a.orderid: NULLs
// are skipped and such a store gets 0, where COUNT(*) would give 1.
platform::Result<LocationSummaries> DeliveryRepository::GetLocationDeliverySummary(int64_t tenantid) {
  return analytics::location_summary(
      db, "FROM tenantlocations b LEFT JOIN deliveries a ON a.locationid = b.locationid AND a.configid = 1",
      "COALESCE(COUNT(a.orderid), 0) AS total", "b", "a.orderstatus", tenantid, "");
}

// The right joins start from the deliveries: an order without one does not appear, and a delivery
// without an order falls into a group with a NULL tenant unless a condition on the order removes
// it.
platform::Result<std::optional<std::vector<ReportSummary>>> DeliveryRepository::GetReportSummary(
    int64_t tenantid, int64_t partnerid, int64_t userid, int64_t applocationid, const std::string& fromdate,
    const std::string& todate) {
  Query q(
      "SELECT a.tenantid, b.tenantname, COUNT(*) AS totalorders, " +
      analytics::counts("a.orderstatus",
                        {{"created", "orderscreated"},
                         {"pending", "orderspending"},
                         {"cancelled", "orderscancelled"},
                         {"delivered", "orderscompleted"}},
                        false) +
      ", " +
      analytics::counts("c.orderstatus",
                        {{"pending", "deliveriespending"},
                         {"delivered", "deliveriescompleted"},
                         {"cancelled", "deliveriescancelled"}},
                        false) +
      ", SUM(CASE WHEN c.paymenttype = 64 THEN c.deliveryamt ELSE 0 END) AS paylater"
      ", SUM(CASE WHEN c.paymenttype = 43 THEN c.deliveryamt ELSE 0 END) AS payondelivery"
      ", ROUND(SUM(c.kms), 2) AS kms, ROUND(SUM(c.actualkms), 2) AS actualkms, SUM(c.deliveryamt) AS charges"
      " FROM tenants b RIGHT JOIN orders a ON b.tenantid = a.tenantid"
      " RIGHT JOIN deliveries c ON a.orderheaderid = c.orderheaderid WHERE 1 = 1");
  // The list order is the priority. Tenant 5 with rider 9 filters by tenant 5 alone, so moving an
  // entry changes results.
  analytics::first_subject(q, {{" AND a.tenantid = ?", tenantid},
                               {" AND a.partnerid = ?", partnerid},
                               {" AND c.userid = ?", userid},
                               {" AND c.applocationid = ?", applocationid}});
  // The range tests the order's date, not the delivery's.
  q.add_range(" AND a.orderdate::date BETWEEN ? AND ?", fromdate, todate);
  q.add(" GROUP BY a.tenantid, b.tenantname ORDER BY a.tenantid");
  return db.replica().raw<ReportSummary>(q);
}

// The left join keeps riders without deliveries, with zero sums. That holds only while no
// condition touches alias b: a tenant or a date range in the WHERE fails on their NULL columns and
// drops them.
platform::Result<std::optional<std::vector<Ridersummary>>> DeliveryRepository::GetRiderSummary(
    int64_t applocationid, int64_t partnerid, int64_t tenantid, const std::string& fromdate,
    const std::string& todate) {
  // Distances and deliveryamt add up delivered rows only, while paylater and payondelivery take
  // rows of any status. Pending deliveries are returned under the name "deliveries".
  Query q(
      "SELECT a.userid, a.firstname, a.lastname, CONCAT(a.firstname, ' ', a.lastname) AS fullname, "
      "a.status, " +
      analytics::counts("b.orderstatus",
                        {{"pending", "deliveries"},
                         {"assigned", "assigned"},
                         {"accepted", "accepted"},
                         {"arrived", "arrived"},
                         {"picked", "picked"},
                         {"delivered", "delivered"}},
                        false) +
      ", SUM(CASE WHEN b.orderstatus = 'delivered' THEN b.actualkms ELSE 0 END) AS actualkms"
      ", SUM(CASE WHEN b.orderstatus = 'delivered' THEN b.kms ELSE 0 END) AS kms"
      ", SUM(CASE WHEN b.paymenttype = 64 THEN b.deliveryamt ELSE 0 END) AS paylater"
      ", SUM(CASE WHEN b.paymenttype = 43 THEN b.deliveryamt ELSE 0 END) AS payondelivery"
      ", SUM(CASE WHEN b.orderstatus = 'delivered' THEN b.deliveryamt ELSE 0 END) AS deliveryamt"
      " FROM app_users a LEFT JOIN deliveries b ON a.userid = b.userid WHERE a.configid = 6");
  analytics::first_subject(q, {{" AND a.applocationid = ?", applocationid},
                               {" AND a.partnerid = ?", partnerid},
                               {" AND b.tenantid = ?", tenantid}});
  q.add_range(" AND b.deliverydate::date BETWEEN ? AND ?", fromdate, todate);
  // a.status is selected without being grouped, which PostgreSQL accepts only while userid is the
  // primary key of app_users.
  q.add(" GROUP BY a.userid, a.firstname, a.lastname ORDER BY a.userid");
  return db.replica().raw<Ridersummary>(q);
}

}  // namespace app
