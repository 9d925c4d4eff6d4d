/*
 * Writes deliveries and their status changes, and assembles the filtered delivery listings. Each
 * write is one transaction that can carry the change on to the order and, for pickups and drops,
 * to a saved customer location. A listing starts from the full-row or the wide select, then adds
 * its main condition, the optional filters, the sort order and the page, in that sequence, because
 * SQL fixes the clause order and values are bound by position. Most listings end in a shared
 * reader that hides failures, while the pending queue returns them.
 */
#include "repositories/delivery_repository.hpp"

#include <source_location>
#include <string_view>
#include <utility>

#include "models/order.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Error;
using platform::Status;
using platform::db::Arg;
using platform::db::Columns;
using platform::db::Query;
using platform::db::Tx;

// ---- statements ----

// Full-row form: every delivery column with the tenant's name and the rider's first name.
constexpr std::string_view kFullRow = "SELECT a.*, b.tenantname, c.firstname AS ridername";
// Kept apart from the select list so that a listing can add columns between the two. The inner
// joins leave out a delivery whose tenant or rider row does not exist.
constexpr std::string_view kFullRowJoins =
    " FROM deliveries a JOIN tenants b ON a.tenantid = b.tenantid JOIN app_users c ON a.userid = c.userid";
// Supplies the alias d, so a listing that selects d.customertoken must add this as well.
// Deliveries whose customer row is missing then drop out of the result.
constexpr std::string_view kCustomerJoin = " INNER JOIN customers d ON a.deliverycustomerid = d.customerid";

// Wide form: chosen delivery columns with the names and contacts of the tenant, rider, store
// location and service area. A delivery is listed only when all of them exist and the service
// area has at least one configuration row; the configuration rows are tested with EXISTS so
// that each delivery comes back once and the row order can follow an index.
constexpr std::string_view kWideRow =
    "SELECT a.deliveryid, a.applocationid, a.orderheaderid, a.configid, a.tenantid, a.partnerid, "
    "a.locationid, a.userid, a.categoryid, a.subcategoryid, a.moduleid, a.orderid, a.deliverydate, "
    "a.orderstatus, a.assigntime, a.starttime, a.arrivaltime, a.pickuptime, a.deliverytime, a.canceltime, "
    "a.customerid, a.pickupcustomer, a.pickupcontactno, a.pickuplocationid, a.pickupaddress, "
    "a.pickuplocation, a.pickuplat, a.pickuplon, a.deliverycustomerid, a.deliverycustomer, "
    "a.deliverycontactno, a.deliverylocationid, a.deliveryaddress, a.deliverylocation, a.droplat, "
    "a.droplon, a.deliverylat, a.deliverylong, a.riderslat, a.riderslon, a.deliveryamt, a.kms, "
    "a.actualkms, a.riderkms, a.deliverycharges, a.deliverytype, a.paymenttype, a.smsdelivery, "
    "a.expecteddeliverytime, a.profit, a.transitminutes, a.calculationdistancekm, a.notes, a.ordernotes, "
    "f.locationname AS applocation, b.tenantname, b.primarycontact as tenantcontactno, b.tenanttoken, "
    "b.suburb as tenantsuburb, b.city as tenantcity, c.firstname AS ridername, c.userfcmtoken, "
    "e.locationname, e.suburb AS locationsuburb, e.contactno AS locationcontactno"
    " FROM deliveries a INNER JOIN tenants b ON a.tenantid=b.tenantid"
    " INNER JOIN app_users c ON a.userid=c.userid"
    " INNER JOIN tenantlocations e ON a.locationid=e.locationid"
    " INNER JOIN app_location f ON a.applocationid = f.applocationid";
// Begins with AND, so it can only follow a WHERE condition. It binds no value and may stand
// between other filters without shifting their parameters.
constexpr std::string_view kAnyAreaConfig =
    " AND EXISTS (SELECT 1 FROM app_locationconfig g WHERE g.applocationid = f.applocationid)";
// Opens the WHERE clause itself, unlike kAnyAreaConfig, so it must come right after the joins, and
// its user id is the first value bound. The service area must have an active configuration row of
// that user.
constexpr std::string_view kActiveAreaConfigOf =
    " WHERE EXISTS (SELECT 1 FROM app_locationconfig g WHERE g.applocationid = f.applocationid"
    " AND g.status = 'Active' AND g.userid = ?)";

// Tests delivery columns only. The parentheses keep the OR chain as one condition; without them a
// match on a later column would bypass the tenant, status and date filters before it.
constexpr std::string_view kKeywordFive =
    " AND (a.pickupcustomer LIKE ? OR a.deliverycustomer LIKE ? OR a.pickupcontactno LIKE ?"
    " OR a.deliverycontactno LIKE ? OR a.orderid LIKE ?)";
// Adds the tenant's name to the five columns, so it needs the tenants table joined as b, which
// both select forms do.
constexpr std::string_view kKeywordSix =
    " AND (a.pickupcustomer LIKE ? OR b.tenantname LIKE ? OR a.deliverycustomer LIKE ?"
    " OR a.pickupcontactno LIKE ? OR a.deliverycontactno LIKE ? OR a.orderid LIKE ?)";
// Differs from kKeywordSix only in casting orderid to text before the LIKE.
constexpr std::string_view kKeywordSixText =
    " AND (a.pickupcustomer LIKE ? OR b.tenantname LIKE ? OR a.deliverycustomer LIKE ?"
    " OR a.pickupcontactno LIKE ? OR a.deliverycontactno LIKE ? OR a.orderid::text LIKE ?)";

// Newest first, then a page when `paged`.
void newest_first(Query& s, const DeliveryQuery& q, bool paged) {
  // Delivery ids are distinct enough to fix the order from one page to the next. A delivery added
  // between two requests pushes the older ones further down.
  s.add(" ORDER BY a.deliveryid DESC");
  if (paged) {
    s.add_page(q.Pagesize, q.offset());
  }
}

// Reducing the column to its date makes both ends inclusive: with the same day as start and end, a
// delivery at 23:30 that day is still found. Compared as a full timestamp, it would fall after
// midnight of the end date and be lost.
constexpr std::string_view kDateCast = " AND a.deliverydate::date BETWEEN ? AND ?";
constexpr std::string_view kDateCall = " AND DATE(a.deliverydate) BETWEEN ? AND ?";

// Non-empty values only, in the order given.
Columns non_empty(std::initializer_list<std::pair<std::string_view, const std::string*>> cols) {
  // The pointers are read without a test, so none may be null. With an empty address and the city
  // "Oslo", the result holds the city alone.
  Columns out;
  for (const auto& [column, value] : cols) {
    if (!value->empty()) {
      out.emplace_back(std::string(column), Arg(*value));
    }
  }
  return out;
}

// The order follows the delivery: its status word and the time of that status.
platform::Status move_order(Tx& tx, int64_t orderheaderid, const char* status,
                            std::string Updateorderstatus::*time_field, const std::string& time) {
  // `time_field` selects which time of the order is filled; the others stay empty and the non-zero
  // update leaves them as stored. A move to "delivered" thus writes the status and the delivered
  // time and keeps the earlier pending time. An empty `time` changes the status alone.
  Updateorderstatus order;
  order.Orderstatus = status;
  order.*time_field = time;
  return Status::of(tx.update_nonzero(order, "orderheaderid = ?", orderheaderid));
}

// A customer location takes the position the rider reported and the address sent with it;
// empty values leave the stored ones.
platform::Status correct_location(Tx& tx, int64_t locationid, const UpdateDeliveryStatus& u,
                                  const std::string& latitude, const std::string& longitude) {
  // The caller chooses the coordinates: the rider's position for a pickup, the delivery position
  // for a drop. The address fields come from the update in both cases, so they describe whichever
  // location is being corrected.
  Columns cols = non_empty({{"address", &u.Address},
                            {"suburb", &u.Suburb},
                            {"city", &u.City},
                            {"state", &u.State},
                            {"postcode", &u.Postcode},
                            {"latitude", &latitude},
                            {"longitude", &longitude}});
  // An UPDATE with nothing to set is not valid SQL and would fail the whole status change, so an
  // update without address or position ends here as a success.
  if (cols.empty()) {
    return Status{};
  }
  if (auto r = tx.update("customerlocations", cols, "locationid = ?", locationid); !r) {
    return r.error();
  }
  return Status{};
}

// A listing never fails: a failed statement gives an empty list, as no rows do (the database
// layer logs the failure).
DeliveryList read(platform::db::Db& db, const Query& s, int64_t pagesize) {
  auto rows = db.listing<Deliveryinfo>(s, pagesize);
  // The error is dropped at this point, so a caller cannot tell a failed statement from a search
  // without matches.
  return rows ? std::move(*rows) : DeliveryList(std::vector<Deliveryinfo>{});
}

}  // namespace

DeliveryRepository::DeliveryRepository(platform::db::Db& db) : db(db) {}

platform::Status DeliveryRepository::CreateDeliveries(std::vector<Deliveries>& deliveries) {
  // An error on the third delivery gives up the first two as well. Their records in the caller's
  // vector may still carry assigned ids, so the ids mean something only when the call succeeds. An
  // empty vector succeeds without writing.
  return db.transaction([&](Tx& tx) -> Status {
    for (Deliveries& d : deliveries) {
      if (auto id = tx.insert(d); !id) {
        return id.error();
      }
      Deliveryqueues queue;
      // The copy has to follow the insert, so that it is taken from a delivery that already has
      // its id.
      platform::copy_fields(d, queue);
      if (auto q = tx.insert(queue); !q) {
        return q.error();
      }
      Updateorderstatus order;
      order.Orderstatus = d.Orderstatus;
      // The delivery date goes into the order's pending time whatever status word the delivery
      // carries.
      order.Pending = d.Deliverydate;
      if (auto o = tx.update_nonzero(order, "orderheaderid=?", d.Orderheaderid); !o) {
        return o.error();
      }
    }
    return Status{};
  });
}

platform::Status DeliveryRepository::UpdateDelivery(UpdateDeliveryStatus u) {
  return db.transaction([&](Tx& tx) -> Status {
    // The delivery row is written first, for any status. The branches below add the side effects
    // of four statuses; another one, such as "accepted", changes this row and nothing else.
    if (auto r = tx.update_nonzero(u, "deliveryid = ?", u.Deliveryid); !r) {
      return r.error();
    }
    if (u.Orderstatus == "pending") {
      return move_order(tx, u.Orderheaderid, "pending", &Updateorderstatus::Pending, u.Assigntime);
    }
    if (u.Orderstatus == "cancelled") {
      return move_order(tx, u.Orderheaderid, "cancelled", &Updateorderstatus::Cancelled, u.Canceltime);
    }
    // Being picked up leaves the order's status as it is; at most the pickup location is
    // corrected.
    if (u.Orderstatus == "picked") {
      // Location id 0 means there is no saved location to correct, and delivery type "B" leaves
      // the saved one untouched even when an id is given.
      if (u.Pickuplocationid != 0 && u.Deliverytype != "B") {
        return correct_location(tx, u.Pickuplocationid, u, u.Riderslat, u.Riderslon);
      }
      return Status{};
    }
    if (u.Orderstatus == "delivered") {
      if (Status s =
              move_order(tx, u.Orderheaderid, "delivered", &Updateorderstatus::Delivered, u.Deliverytime);
          !s) {
        // Stops before the location is touched; the error ends the transaction, so the delivery's
        // own change does not stay behind alone.
        return s;
      }
      if (u.Deliverylocationid != 0 && u.Deliverytype != "B") {
        // Uses the position sent for the delivery, not the rider's position that the pickup branch
        // uses.
        return correct_location(tx, u.Deliverylocationid, u, u.Deliverylat, u.Deliverylong);
      }
    }
    return Status{};
  });
}

DeliveryList DeliveryRepository::GetTenantLocationDeliveries(const DeliveryQuery& q) {
  Query s;
  // The extra columns must be added before kFullRowJoins, which starts the FROM clause.
  s.add(kFullRow).add(", c.contactno AS ridercontact, d.customertoken").add(kFullRowJoins).add(kCustomerJoin);
  s.add(" WHERE a.tenantid = ? AND a.locationid = ?", q.Tenantid, q.Locationid);
  s.add_range(kDateCall, q.Fromdate, q.ToDate);
  s.add_if(" AND a.orderstatus = ?", q.Status);
  s.add_keyword(kKeywordSix, q.Keyword);
  newest_first(s, q, q.Pagesize != 0);
  platform::log::line("Tenant+Location Query: " + s.sql());
  platform::log::line("Params: " + s.shown());
  return read(db, s, q.Pagesize);
}

DeliveryList DeliveryRepository::GetTenantDeliveries(const DeliveryQuery& q) {
  platform::log::console("🔍 Fetching Tenant Deliveries");
  Query s;
  // Leaves out the customer join, so a delivery without a customer row is still listed for its
  // tenant.
  s.add(kFullRow).add(", c.contactno AS ridercontact").add(kFullRowJoins);
  s.add(" WHERE a.tenantid = ?", q.Tenantid);
  s.add_if(" AND a.orderstatus = ?", q.Status);
  s.add_range(kDateCast, q.Fromdate, q.ToDate);
  s.add_keyword(kKeywordFive, q.Keyword);
  newest_first(s, q, q.Pagesize != 0);
  platform::log::console("Final query: " + s.sql());
  platform::log::console("Params: " + s.shown());
  return read(db, s, q.Pagesize);
}

DeliveryList DeliveryRepository::GetPartnerDeliveries(const DeliveryQuery& q) {
  platform::log::console("🔍 Fetching Partner Deliveries");
  Query s;
  s.add(kWideRow).add(" WHERE a.partnerid = ?", q.Partnerid).add(kAnyAreaConfig);
  s.add_if(" AND a.orderstatus = ?", q.Status);
  s.add_range(kDateCast, q.Fromdate, q.ToDate);
  // Pages only for a positive size; zero and negative sizes list everything.
  newest_first(s, q, q.Pagesize > 0);
  platform::log::line("Final Partner Query: " + s.sql() + " Params: " + s.shown());
  return read(db, s, q.Pagesize);
}

DeliveryList DeliveryRepository::GetCustomerDeliveries(const DeliveryQuery& q) {
  platform::log::console("🔍 Fetching Customer Deliveries");
  Query s;
  s.add(kWideRow).add(" WHERE a.customerid = ?", q.Customerid).add(kAnyAreaConfig);
  // Partner 0 means deliveries of any partner; otherwise the customer's list is narrowed to one.
  if (q.Partnerid != 0) {
    s.add(" AND a.partnerid = ?", q.Partnerid);
  }
  s.add_if(" AND a.orderstatus = ?", q.Status);
  s.add_range(kDateCast, q.Fromdate, q.ToDate);
  s.add_keyword(kKeywordFive, q.Keyword);
  newest_first(s, q, q.Pagesize != 0);
  platform::log::console("Final query: " + s.sql());
  platform::log::console("Params: " + s.shown());
  return read(db, s, q.Pagesize);
}

DeliveryList DeliveryRepository::GetAdminDeliveries(const DeliveryQuery& q) {
  platform::log::console("Admin Deliveries");
  Query s;
  // Filters on the area id stored with the delivery. The full-row form does not join the service
  // area, so its configuration rows play no part.
  s.add(kFullRow).add(kFullRowJoins).add(" WHERE a.applocationid = ?", q.Applocationid);
  s.add_if(" AND a.orderstatus = ?", q.Status);
  s.add_range(kDateCast, q.Fromdate, q.ToDate);
  s.add_keyword(kKeywordSix, q.Keyword);
  newest_first(s, q, q.Pagesize > 0);
  platform::log::line("AdminDeliveries query: " + s.sql());
  platform::log::line("Params: " + s.shown());
  return read(db, s, q.Pagesize);
}

DeliveryList DeliveryRepository::GetUserDeliveries(const DeliveryQuery& q) {
  bool paged = q.Pagesize != 0;
  platform::log::console(paged ? "Rider Deliveriesv2" : "Rider Deliveriesv1");
  Query s;
  s.add(kWideRow).add(" WHERE a.userid = ?", q.UserID).add(kAnyAreaConfig);
  if (!q.Status.empty()) {
    s.add(" AND a.orderstatus = ?", q.Status);
  } else {
    // With no status asked for, the rider gets the work in progress: accepted, arrived and picked.
    // Pending and finished deliveries have to be requested by name.
    s.add(" AND a.orderstatus in ('accepted','arrived','picked')");
  }
  // Added without a test for empty values, so this listing needs both dates. An empty one is not a
  // valid date for the database, and the failed statement would show up as an empty list.
  s.add(kDateCast, q.Fromdate, q.ToDate);
  // Only an unpaged request for a named status runs oldest first. Status "accepted" with page size
  // 0 sorts ascending, while the same status with page size 20 returns the newest 20 first.
  if (!q.Status.empty() && !paged) {
    s.add(" ORDER BY a.deliveryid ASC");
  } else {
    newest_first(s, q, paged);
  }
  return read(db, s, q.Pagesize);
}

DeliveryList DeliveryRepository::GetAppUserDeliveries(const DeliveryQuery& q) {
  platform::log::console("Appsuser Deliveries -new");
  Query s;
  // Must be the first piece after the select, since it brings the WHERE that the filters below
  // extend with AND.
  s.add(kWideRow).add(kActiveAreaConfigOf, q.Appuserid);
  s.add_if(" AND a.orderstatus = ?", q.Status);
  s.add_range(kDateCast, q.Fromdate, q.ToDate);
  s.add_keyword(kKeywordSixText, q.Keyword);
  newest_first(s, q, q.Pagesize != 0);
  platform::log::line("Final Query: " + s.sql());
  return read(db, s, q.Pagesize);
}

DeliveryList DeliveryRepository::GetDeliveries(const DeliveryQuery& q) {
  Query s;
  s.add(kFullRow).add(", c.contactno AS ridercontact, d.customertoken").add(kFullRowJoins).add(kCustomerJoin);
  // An always-true condition, so that the optional filters can all begin with AND whichever of
  // them are present. With none given, the listing covers every tenant.
  s.add(" WHERE 1=1");
  s.add_range(kDateCast, q.Fromdate, q.ToDate);
  s.add_if(" AND a.orderstatus = ?", q.Status);
  s.add_keyword(kKeywordSix, q.Keyword);
  newest_first(s, q, q.Pagesize != 0);
  platform::log::line("Final query: " + s.sql());
  platform::log::line("With params: " + s.shown());
  return read(db, s, q.Pagesize);
}

platform::Result<DeliveryList> DeliveryRepository::GetDeliveryQueues(int64_t userid,
                                                                     const std::string& fromdate,
                                                                     const std::string& todate) {
  Query s;
  s.add(kWideRow).add(" WHERE a.orderstatus='pending' AND a.userid = ?", userid).add(kAnyAreaConfig);
  // Both dates are needed for a range; with only one given it is ignored and the list falls back
  // to today, as the database's clock sees it.
  if (!fromdate.empty() && !todate.empty()) {
    s.add(kDateCall, fromdate, todate);
  } else {
    s.add(" AND DATE(a.deliverydate) = CURRENT_DATE");
  }
  s.add(" ORDER BY a.deliveryid ASC");
  // Bypasses the shared reader, so a failed statement reaches the caller as an error instead of
  // looking like an empty queue.
  return db.listing<Deliveryinfo>(s);
}

}  // namespace app
