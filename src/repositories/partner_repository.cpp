/*
 * Reads partners, riders, shifts, service areas and attendance logs with SELECT statements built
 * at run time. Most methods start from a fixed text whose WHERE is already open, append the
 * filters the caller gave together with their bound values, and hand the query to db. A failed
 * query comes back as the error in the Result. Nothing here writes to the database or keeps state
 * between calls, so the methods can be called in any order.
 */
#include "repositories/partner_repository.hpp"

#include <string_view>
#include <utility>

#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Result;
using platform::db::Query;

// Runs a listing and, when it succeeded, writes its statement text to standard error.
template <class T>
platform::Result<std::vector<T>> traced_list(platform::db::Db& db, const Query& q) {
  auto rows = db.list<T>(q);
  if (rows) {
    platform::log::trace(q.sql());
  }
  return rows;
}

// The text ends inside its WHERE, so a further condition has to start with "and". The status test
// comes first and holds for every filter: asking for an inactive partner by id gives an empty
// list.
constexpr std::string_view kPartners =
    "SELECT partnerid, applocationid, partnertypeid, partnername, primarycontact, primaryemail, contactno, "
    "address, suburb, state, city, partnerimage FROM partnerinfo where status='Active'";

// A rider on duty: the rider's pools, settings, shift, latest log of today, service area and the
// area's configuration rows. DISTINCT folds the configuration rows; a rider in two pools stays
// twice (the pool is selected).
constexpr std::string_view kActiveRiders =
    "SELECT DISTINCT b.poolid, a.userid, a.firstname, a.lastname, "
    "CONCAT(a.firstname, ' ', a.lastname) AS fullname, a.contactno, a.userfcmtoken, a.partnerid, "
    "a.applocationid, c.identificationno, c.registrationno, c.licenseno, c.vehiclename, c.vehicleno, "
    "d.shiftid, d.starttime, d.endtime, d.shifthours, d.basefare, d.fuelcharge, e.logdate, e.login, "
    "e.logout, e.workhours, e.shorthours, e.logstatus, a.status, f.locationname AS applocation "
    "FROM app_users a "
    "INNER JOIN app_userpools b ON a.userid = b.userid "
    "INNER JOIN ridersettings c ON a.userid = c.userid "
    "INNER JOIN ridershifts d ON c.shiftid = d.shiftid "
    "INNER JOIN (SELECT userid, MAX(logdate) AS logdate FROM riderlogs WHERE logdate::date = CURRENT_DATE "
    "GROUP BY userid) l ON a.userid = l.userid "
    "INNER JOIN riderlogs e ON e.userid = l.userid AND e.logdate = l.logdate "
    "INNER JOIN app_location f ON a.applocationid = f.applocationid "
    "INNER JOIN app_locationconfig g ON g.applocationid = f.applocationid "
    "WHERE a.configid = 6 AND a.status = 'Active' AND b.onduty = 1 AND e.logdate::date = CURRENT_DATE "
    "AND e.logstatus = 0";

// The joins are inner, so a user without a settings row, a shift matching those settings or a
// service area gives no row at all, rather than a row with gaps.
constexpr const char* kRiderInfo =
    "SELECT a.userid, a.firstname, a.lastname, CONCAT(a.firstname,' ',a.lastname) as fullname, a.partnerid, "
    "a.configid, a.contactno, a.address, a.suburb, a.city, a.state, a.postcode, a.latitude, a.longitude, "
    "b.identificationno, b.vehicleno, b.vehiclename, b.licenseno, b.insuranceno, b.insurancedate, "
    "c.shiftid, c.starttime, c.endtime, c.shifthours, c.basefare, c.additionalcharges, c.orders, "
    "c.fuelcharge, a.status, a.applocationid, d.locationname as applocation, d.logseconds "
    "FROM app_users a INNER JOIN ridersettings b ON a.userid=b.userid "
    "INNER JOIN ridershifts c ON b.shiftid=c.shiftid "
    "INNER JOIN app_location d ON a.applocationid=d.applocationid WHERE a.userid = ?";

// One row per log: the breaks are summed per log before the join. Rider columns come after the
// log's, so where both have a column of the same name the rider's value is the one read.
constexpr std::string_view kRiderLogs =
    "SELECT a.*, b.*, CONCAT(b.firstname,' ',b.lastname) AS username, "
    "COALESCE(c.breakhours,0) AS breakhours FROM riderlogs a INNER JOIN app_users b ON a.userid = b.userid "
    "LEFT JOIN (SELECT logid, userid, SUM(breakhours) AS breakhours FROM riderbreaks GROUP BY logid, userid) "
    "c "
    "ON a.logid = c.logid AND a.userid = c.userid WHERE 1=1";

// Logs (`a`) of the days from `fromdate` to `todate`, or of today when either is missing.
void add_log_days(Query& q, const std::string& fromdate, const std::string& todate) {
  // One date alone is not a half-open range: a fromdate with an empty todate is dropped and
  // today's logs are read.
  if (fromdate.empty() || todate.empty()) {
    q.add(" AND a.logdate::date = CURRENT_DATE");
  } else {
    // BETWEEN takes in both ends, so equal dates select that single day and a fromdate later than
    // todate selects nothing. The cast to date keeps logs from late on the last day, which a
    // comparison with its midnight would lose.
    q.add(" AND a.logdate::date BETWEEN ? AND ?", fromdate, todate);
  }
}

// Logs of the summary: riders of configuration 6, in the service area and tenant when given,
// on the days of the range (today when a date is missing). Logs are `a`, riders `b`.
Query summary_logs(int64_t applocationid, int64_t tenantid, const std::string& fromdate,
                   const std::string& todate) {
  // This is a fragment, not a runnable query. It starts with WHERE, so it must be added straight
  // after the joins of a query that names the logs `a` and the riders `b`.
  Query q(" WHERE b.configid = 6");
  q.add_if(" AND b.applocationid = ?", applocationid);
  q.add_if(" AND b.tenantid = ?", tenantid);
  add_log_days(q, fromdate, todate);
  return q;
}

}  // namespace

platform::Result<std::vector<Partnerinfo>> PartnerRepository::GetPartners(int64_t applocationid,
                                                                          int64_t partnerid, int64_t) {
  Query q(kPartners);
  // The partner takes precedence: with partnerid 7 and applocationid 3 only partnerid is tested,
  // so partner 7 is returned even if it belongs to another area.
  if (partnerid != 0) {
    q.add(" and partnerid=?", partnerid);
  } else {
    q.add_if(" and applocationid=?", applocationid);
  }
  return traced_list<Partnerinfo>(db, q);
}

platform::Result<std::vector<RiderInfo>> PartnerRepository::GetActiveRiders(int64_t partnerid,
                                                                            int64_t applocationid,
                                                                            int64_t userid,
                                                                            int64_t tenantid) {
  // The base text inner joins the configuration rows of the area, so a rider whose area has none
  // is not listed, whichever filter is chosen below.
  Query q(kActiveRiders);
  if (applocationid != 0) {
    q.add(" AND a.applocationid = ?", applocationid);
  } else if (partnerid != 0) {
    q.add(" AND a.partnerid = ?", partnerid);
  } else if (tenantid != 0) {
    q.add(" AND a.tenantid = ?", tenantid);
  } else {
    // The user is bound even when it is 0. With no ids at all the query therefore asks for
    // configuration rows of user 0 instead of listing the riders of every area.
    q.add(" AND g.status = 'Active' AND g.userid = ?", userid);
  }
  return db.list<RiderInfo>(q);
}

platform::Result<RiderInfo> PartnerRepository::GetRiderInfo(int64_t userid) {
  return db.one<RiderInfo>(kRiderInfo, userid);
}

platform::Result<std::vector<Ridershifts>> PartnerRepository::GetRiderShifts(int64_t applocationid) {
  // The name is put together by the database: a shift from 09:00 to 17:00 is called 09:00-17:00.
  Query q("SELECT a.*, concat(a.starttime,'-',a.endtime) as shiftname FROM ridershifts a");
  // The area is a required filter here: 0 is bound like any other value and does not mean every
  // area.
  q.add(" WHERE a.applocationid = ?", applocationid);
  return traced_list<Ridershifts>(db, q);
}

platform::Result<std::vector<Locationconfigs>> PartnerRepository::GetLocationConfig(int64_t userid, int64_t) {
  Query q(
      "SELECT a.applocationid,a.locationname FROM app_location a INNER JOIN app_locationconfig b "
      "ON a.applocationid = b.applocationid");
  q.add(" WHERE b.status = 'Active' AND b.userid = ?", userid);
  return traced_list<Locationconfigs>(db, q);
}

platform::Result<std::vector<RiderlogDetails>> PartnerRepository::GetRiderLogs(int64_t partnerid,
                                                                               int64_t applocationid,
                                                                               const std::string& fromdate,
                                                                               const std::string& todate) {
  Query q(kRiderLogs);
  // The partner is the one stored on the log, while the area below is the one stored on the rider.
  // A rider who moves to another area takes the old logs along; a change of partner leaves them
  // where they were.
  q.add_if(" AND a.partnerid = ?", partnerid);
  q.add_if(" AND b.applocationid = ?", applocationid);
  add_log_days(q, fromdate, todate);
  q.add(" ORDER BY a.logid ASC");
  return db.list<RiderlogDetails>(q);
}

// Runs three queries in turn: rider counts, log counts, then one row per rider. The first failure
// is returned at once, so a caller never gets a partly filled summary.
platform::Result<FleetSummary> PartnerRepository::GetFleetSummary(int64_t applocationid, int64_t tenantid,
                                                                  const std::string& fromdate,
                                                                  const std::string& todate) {
  FleetSummary out;

  // The dates play no part in these two counts; they cover riders whether or not they logged in.
  // Ten riders of whom seven are active give 10 and 7.
  Query riders(
      "SELECT COUNT(*) AS totalriders, COUNT(*) FILTER (WHERE a.status = 'Active') AS activeriders "
      "FROM app_users a WHERE a.configid = 6");
  riders.add_if(" AND a.applocationid = ?", applocationid);
  riders.add_if(" AND a.tenantid = ?", tenantid);
  auto rider_counts = db.one<FleetCounts>(riders);
  if (!rider_counts) {
    return rider_counts.error();
  }
  // Each counting query selects only two of the four counts, so they are copied one by one;
  // assigning the whole record would overwrite the other pair.
  out.Counts.Totalriders = rider_counts->Totalriders;
  out.Counts.Activeriders = rider_counts->Activeriders;

  // Both log queries below share this fragment, which keeps the totals and the rider rows on the
  // same set of logs.
  Query logs = summary_logs(applocationid, tenantid, fromdate, todate);
  // A rider with three logs and another with one give ridersworked 2 and totallogins 4.
  Query logins(
      "SELECT COUNT(DISTINCT a.userid) AS ridersworked, COUNT(*) AS totallogins "
      "FROM riderlogs a INNER JOIN app_users b ON a.userid = b.userid");
  auto log_counts = db.one<FleetCounts>(logins.add(logs));
  if (!log_counts) {
    return log_counts.error();
  }
  out.Counts.Ridersworked = log_counts->Ridersworked;
  out.Counts.Totallogins = log_counts->Totallogins;

  // Breaks are summed per log before the join. Joined directly, a log of 8 hours with two breaks
  // would appear twice and add 16 hours. The left joins keep riders without settings or breaks,
  // and COALESCE turns their missing sums into 0. Two logs on one day count as one day logged.
  Query per_rider(
      "SELECT b.userid, CONCAT(b.firstname, ' ', b.lastname) AS fullname, b.contactno, b.partnerid, "
      "b.status, "
      "rs.vehicleno, rs.vehiclename, COUNT(DISTINCT a.logdate::date) AS dayslogged, "
      "COALESCE(SUM(a.workhours), 0) AS totalworkhours, COALESCE(SUM(a.shorthours), 0) AS totalshorthours, "
      "COALESCE(SUM(bk.breakhours), 0) AS totalbreakhours "
      "FROM riderlogs a INNER JOIN app_users b ON a.userid = b.userid "
      "LEFT JOIN ridersettings rs ON b.userid = rs.userid "
      "LEFT JOIN (SELECT logid, userid, SUM(breakhours) AS breakhours FROM riderbreaks GROUP BY logid, "
      "userid) bk "
      "ON a.logid = bk.logid AND a.userid = bk.userid");
  // The filters must go in before GROUP BY. Riders without a log in the range have no row here,
  // though totalriders counts them.
  per_rider.add(logs).add(
      " GROUP BY b.userid, b.firstname, b.lastname, b.contactno, b.partnerid, b.status, rs.vehicleno, "
      "rs.vehiclename ORDER BY fullname ASC");
  auto rows = db.list<FleetRiderSummary>(per_rider);
  if (!rows) {
    return rows.error();
  }
  out.Riders = std::move(*rows);
  return out;
}

}  // namespace app
