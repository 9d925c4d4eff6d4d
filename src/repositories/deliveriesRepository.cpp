/*
 * Writes deliveries together with their queue rows, order status and customer locations, and
 * builds the filtered delivery listings. Each listing assembles a Query from fixed SQL fragments,
 * binding a value as soon as the fragment holding its placeholder is added, since placeholders are
 * matched by position. The finished Query goes through read, which turns it into a Statement, runs
 * it and scans the rows into Deliveryinfo records. The two write methods work inside a transaction
 * instead, and return the first error from the lambda so that no later step runs. The only state
 * the methods share is the database reference.
 */
#include "repositories/deliveriesRepository.hpp"

#include <source_location>
#include <string_view>
#include <utility>

#include "platform/http.hpp"
#include "platform/log.hpp"

namespace app {
namespace {

using platform::Error;
using platform::Status;
using platform::db::Arg;
using platform::db::Columns;
using platform::db::Statement;
using platform::db::Tx;

// ---- statements ----

// Full-row form: every delivery column with the tenant's name and the rider's first name.
constexpr std::string_view kFullRow = "SELECT a.*, b.tenantname, c.firstname AS ridername";
// Both joins are inner joins, so a delivery whose tenant or rider row does not exist is left out
// of the listing.
constexpr std::string_view kFullRowJoins =
    " FROM deliveries a JOIN tenants b ON a.tenantid = b.tenantid JOIN app_users c ON a.userid = c.userid";
// Supplies alias d, which a select list naming d.customertoken depends on. It also narrows the
// result: a delivery with no matching customer row for deliverycustomerid drops out.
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
// Starts with AND, so it has to follow a WHERE condition. It holds no placeholder and can
// therefore sit between bound conditions without shifting their values.
constexpr std::string_view kAnyAreaConfig =
    " AND EXISTS (SELECT 1 FROM app_locationconfig g WHERE g.applocationid = f.applocationid)";
// Takes the place of the WHERE clause and holds one placeholder, the app user's id, which must be
// bound before any later filter. Here the area needs an active configuration row belonging to that
// user, not just any row.
constexpr std::string_view kActiveAreaConfigOf =
    " WHERE EXISTS (SELECT 1 FROM app_locationconfig g WHERE g.applocationid = f.applocationid"
    " AND g.status = 'Active' AND g.userid = ?)";

// The parentheses matter in each keyword group: AND binds tighter than OR, so without them a
// keyword match would bypass the tenant, user or date conditions before it.
constexpr std::string_view kKeywordFive =
    " AND (a.pickupcustomer LIKE ? OR a.deliverycustomer LIKE ? OR a.pickupcontactno LIKE ?"
    " OR a.deliverycontactno LIKE ? OR a.orderid LIKE ?)";
// Adds the tenant name to the searched columns, so it needs alias b from the tenant join.
constexpr std::string_view kKeywordSix =
    " AND (a.pickupcustomer LIKE ? OR b.tenantname LIKE ? OR a.deliverycustomer LIKE ?"
    " OR a.pickupcontactno LIKE ? OR a.deliverycontactno LIKE ? OR a.orderid LIKE ?)";
// Same columns as the group above, but orderid is cast to text before LIKE compares it.
constexpr std::string_view kKeywordSixText =
    " AND (a.pickupcustomer LIKE ? OR b.tenantname LIKE ? OR a.deliverycustomer LIKE ?"
    " OR a.pickupcontactno LIKE ? OR a.deliverycontactno LIKE ? OR a.orderid::text LIKE ?)";

// A statement assembled from fixed fragments, with its bound values in order.
struct Query {
  std::string sql;
  // Must hold one value for each question mark in sql, in the same order.
  std::vector<Arg> args;
  std::vector<std::string> shown;  // the values as text, for the diagnostics

  Query& add(std::string_view fragment) {
    sql += fragment;
    return *this;
  }
  template <class T>
  Query& bind(const T& value) {
    // The text for the diagnostics is read before the argument is moved into args; after the move
    // there would be nothing dependable to read. A null value is shown as an empty string.
    Arg a(value);
    shown.push_back(a.values().front().value_or(""));
    args.push_back(std::move(a));
    return *this;
  }
  Query& status(const DeliveryQuery& q) {
    // An empty status means no status filter, so deliveries in every status are listed.
    if (!q.Status.empty()) {
      add(" AND a.orderstatus = ?").bind(q.Status);
    }
    return *this;
  }
  // Both dates or none.
  Query& dates(const DeliveryQuery& q, std::string_view condition) {
    // A single date is ignored rather than treated as an open range. With both given, BETWEEN
    // includes the first and the last day.
    if (!q.Fromdate.empty() && !q.ToDate.empty()) {
      add(condition).bind(q.Fromdate).bind(q.ToDate);
    }
    return *this;
  }
  Query& keyword(const DeliveryQuery& q, std::string_view group) {
    if (!q.Keyword.empty()) {
      std::string pattern = "%" + q.Keyword + "%";
      add(group);
      // Binds the pattern once per question mark in the group, so the number of values follows the
      // fragment. For example, keyword "98" gives "%98%", bound five times for kKeywordFive and
      // six times for kKeywordSix. A group must not contain a question mark for anything else.
      for (char c : group) {
        if (c == '?') {
          bind(pattern);
        }
      }
    }
    return *this;
  }
  // Newest first, then a page when `paged`.
  Query& newest_first(const DeliveryQuery& q, bool paged) {
    // The order is fixed before the page is cut; without it, LIMIT and OFFSET could return
    // overlapping or missing rows from one page to the next. Newest is judged by the delivery id,
    // not by a date.
    add(" ORDER BY a.deliveryid DESC");
    return page(q, paged);
  }
  Query& page(const DeliveryQuery& q, bool paged) {
    if (paged) {
      // The page size is bound before the offset, matching the order of the two placeholders.
      add(" LIMIT ? OFFSET ?").bind(q.Pagesize).bind(platform::http::Page{q.Pageno, q.Pagesize}.offset());
    }
    return *this;
  }

  std::string values() const {
    std::string out = "[";
    // Values are separated by single spaces, so 12 and "pending" come out as "[12 pending]".
    for (size_t i = 0; i < shown.size(); ++i) {
      out += (i ? " " : "") + shown[i];
    }
    return out + "]";
  }
};

// Both forms reduce the stored value to its day before comparing, so the time of day has no effect
// and the same day given twice covers that whole day.
constexpr std::string_view kDateCast = " AND a.deliverydate::date BETWEEN ? AND ?";
constexpr std::string_view kDateCall = " AND DATE(a.deliverydate) BETWEEN ? AND ?";

// Non-empty values only, in the order given.
Columns non_empty(std::initializer_list<std::pair<std::string_view, const std::string*>> cols) {
  // The pairs carry pointers to the caller's strings, which must be valid for the length of the
  // call. The result can be empty, and callers test for that before updating.
  Columns out;
  for (const auto& [column, value] : cols) {
    if (!value->empty()) {
      out.emplace_back(std::string(column), Arg(*value));
    }
  }
  return out;
}

// Lives in the unnamed namespace, so other sources reach it only through the factory at the end
// and the interface it returns.
class deliveriesRepository final : public DeliveriesRepository {
 public:
  // Keeps a reference and does not own the database, which must outlive the repository.
  explicit deliveriesRepository(platform::db::Db& db) : db(db) {}

  Status CreateDeliveries(std::vector<Deliveries>& deliveries) override {
    return db.transaction([&](Tx& tx) -> Status {
      for (Deliveries& d : deliveries) {
        // The delivery goes in first because the insert stores the assigned id in d, and the queue
        // record is filled from d afterwards.
        if (auto id = tx.insert(d); !id) {
          return id.error();
        }
        Deliveryqueues queue;
        platform::copy_fields(d, queue);
        if (auto q = tx.insert(queue); !q) {
          return q.error();
        }
        // The order's pending column takes the delivery date. With status "pending" and no date
        // only orderstatus is written; with both empty the order is left alone, as there would be
        // no column to set.
        Columns order = non_empty({{"orderstatus", &d.Orderstatus}, {"pending", &d.Deliverydate}});
        if (!order.empty()) {
          if (auto o = tx.update("orders", order, "orderheaderid=?", d.Orderheaderid); !o) {
            return o.error();
          }
        }
      }
      return Status{};
    });
  }

  Status UpdateDelivery(UpdateDeliveryStatus u) override {
    return db.transaction([&](Tx& tx) -> Status {
      // Zero and empty fields are skipped, so this call cannot clear a stored value. The row is
      // written for every status; the branches below add effects for four of them, and a status
      // such as "accepted" changes the delivery alone.
      if (auto r = tx.update_nonzero(u, "deliveryid = ?", u.Deliveryid); !r) {
        return r.error();
      }
      if (u.Orderstatus == "pending") {
        // The pending column now takes the assign time, replacing the delivery date that creation
        // may have put there.
        return move_order(tx, u.Orderheaderid, "pending", "pending", u.Assigntime);
      }
      if (u.Orderstatus == "cancelled") {
        return move_order(tx, u.Orderheaderid, "cancelled", "cancelled", u.Canceltime);
      }
      // A pickup does not touch the order. It only corrects the pickup location, using the rider's
      // position, and only when a location id is given and the delivery type is not "B".
      if (u.Orderstatus == "picked") {
        if (u.Pickuplocationid != 0 && u.Deliverytype != "B") {
          return correct_location(tx, u.Pickuplocationid, u, u.Riderslat, u.Riderslon);
        }
        return Status{};
      }
      if (u.Orderstatus == "delivered") {
        if (auto s = move_order(tx, u.Orderheaderid, "delivered", "delivered", u.Deliverytime)) {
          return s;
        }
        // The drop location is corrected under the same two conditions as a pickup, but from the
        // delivery position. The address fields come from the same update record in both cases, so
        // they must describe the place that matches the status.
        if (u.Deliverylocationid != 0 && u.Deliverytype != "B") {
          return correct_location(tx, u.Deliverylocationid, u, u.Deliverylat, u.Deliverylong);
        }
      }
      return Status{};
    });
  }

  // The date condition is added before the status here, while most other listings do the reverse.
  // Either order works because each helper adds its condition and values together. A page size of
  // zero lists all matches.
  DeliveryList GetTenantLocationDeliveries(const DeliveryQuery& q) override {
    Query s;
    s.add(kFullRow)
        .add(", c.contactno AS ridercontact, d.customertoken")
        .add(kFullRowJoins)
        .add(kCustomerJoin)
        .add(" WHERE a.tenantid = ? AND a.locationid = ?")
        .bind(q.Tenantid)
        .bind(q.Locationid)
        .dates(q, kDateCall)
        .status(q)
        .keyword(q, kKeywordSix)
        .newest_first(q, q.Pagesize != 0);
    platform::log::line("Tenant+Location Query: " + s.sql);
    platform::log::line("Params: " + s.values());
    return read(s);
  }

  // Does not join the customers table, so deliveries without a matching delivery customer are
  // listed too.
  DeliveryList GetTenantDeliveries(const DeliveryQuery& q) override {
    platform::log::console("🔍 Fetching Tenant Deliveries");
    Query s;
    s.add(kFullRow)
        .add(", c.contactno AS ridercontact")
        .add(kFullRowJoins)
        .add(" WHERE a.tenantid = ?")
        .bind(q.Tenantid)
        .status(q)
        .dates(q, kDateCast)
        .keyword(q, kKeywordFive)
        .newest_first(q, q.Pagesize != 0);
    platform::log::console("Final query: " + s.sql);
    platform::log::console("Params: " + s.values());
    return read(s);
  }

  // Has no keyword filter; a keyword in the query is ignored. Paging starts only at a page size
  // above zero.
  DeliveryList GetPartnerDeliveries(const DeliveryQuery& q) override {
    platform::log::console("🔍 Fetching Partner Deliveries");
    Query s;
    s.add(kWideRow)
        .add(" WHERE a.partnerid = ?")
        .bind(q.Partnerid)
        .add(kAnyAreaConfig)
        .status(q)
        .dates(q, kDateCast)
        .newest_first(q, q.Pagesize > 0);
    platform::log::line("Final Partner Query: " + s.sql + " Params: " + s.values());
    return read(s);
  }

  DeliveryList GetCustomerDeliveries(const DeliveryQuery& q) override {
    platform::log::console("🔍 Fetching Customer Deliveries");
    Query s;
    s.add(kWideRow).add(" WHERE a.customerid = ?").bind(q.Customerid).add(kAnyAreaConfig);
    // Partner 0 means any partner, so the condition and its value are added together or not at
    // all.
    if (q.Partnerid != 0) {
      s.add(" AND a.partnerid = ?").bind(q.Partnerid);
    }
    s.status(q).dates(q, kDateCast).keyword(q, kKeywordFive).newest_first(q, q.Pagesize != 0);
    platform::log::console("Final query: " + s.sql);
    platform::log::console("Params: " + s.values());
    return read(s);
  }

  // Selects neither the rider's contact number nor the customer's token. The keyword also searches
  // tenant names, since one area can span several tenants.
  DeliveryList GetAdminDeliveries(const DeliveryQuery& q) override {
    platform::log::console("Admin Deliveries");
    Query s;
    s.add(kFullRow)
        .add(kFullRowJoins)
        .add(" WHERE a.applocationid = ?")
        .bind(q.Applocationid)
        .status(q)
        .dates(q, kDateCast)
        .keyword(q, kKeywordSix)
        .newest_first(q, q.Pagesize > 0);
    platform::log::line("AdminDeliveries query: " + s.sql);
    platform::log::line("Params: " + s.values());
    return read(s);
  }

  // A rider's deliveries: by status, or the active work (accepted, arrived, picked) when no
  // status is given; always within the date range.
  DeliveryList GetUserDeliveries(const DeliveryQuery& q) override {
    // Decides the log text, the row order and whether a page is cut.
    bool paged = q.Pagesize != 0;
    platform::log::console(paged ? "Rider Deliveriesv2" : "Rider Deliveriesv1");
    Query s;
    s.add(kWideRow).add(" WHERE a.userid = ?").bind(q.UserID).add(kAnyAreaConfig);
    if (!q.Status.empty()) {
      s.add(" AND a.orderstatus = ?").bind(q.Status);
    } else {
      s.add(" AND a.orderstatus in ('accepted','arrived','picked')");
    }
    // Added without the both-or-none test that dates() makes, so the caller must supply both
    // dates.
    s.add(kDateCast).bind(q.Fromdate).bind(q.ToDate);
    // A list for one status without paging runs oldest first. The other cases run newest first:
    // status "delivered" with page size 20 gives a page, and no status with page size 0 gives all
    // active work.
    if (!q.Status.empty() && !paged) {
      s.add(" ORDER BY a.deliveryid ASC");
    } else {
      s.newest_first(q, paged);
    }
    return read(s);
  }

  DeliveryList GetAppUserDeliveries(const DeliveryQuery& q) override {
    platform::log::console("Appsuser Deliveries -new");
    Query s;
    s.add(kWideRow)
        .add(kActiveAreaConfigOf)
        .bind(q.Appuserid)
        .status(q)
        .dates(q, kDateCast)
        .keyword(q, kKeywordSixText)
        .newest_first(q, q.Pagesize != 0);
    platform::log::line("Final Query: " + s.sql);
    return read(s);
  }

  // Not tied to a tenant, rider or area. The condition 1=1 gives the optional filters a WHERE to
  // attach their AND to; with no filters set it matches every joined delivery.
  DeliveryList GetDeliveries(const DeliveryQuery& q) override {
    Query s;
    s.add(kFullRow)
        .add(", c.contactno AS ridercontact, d.customertoken")
        .add(kFullRowJoins)
        .add(kCustomerJoin)
        .add(" WHERE 1=1")
        .dates(q, kDateCast)
        .status(q)
        .keyword(q, kKeywordSix)
        .newest_first(q, q.Pagesize != 0);
    platform::log::line("Final query: " + s.sql);
    platform::log::line("With params: " + s.values());
    return read(s);
  }

  // Unlike the listings that go through read, this one passes a failed statement on as an error
  // and returns an empty vector when nothing is waiting.
  platform::Result<std::vector<Deliveryinfo>> GetDeliveryQueues(int64_t userid, const std::string& fromdate,
                                                                const std::string& todate) override {
    Query s;
    s.add(kWideRow).add(" WHERE a.orderstatus='pending' AND a.userid = ?").bind(userid).add(kAnyAreaConfig);
    if (!fromdate.empty() && !todate.empty()) {
      s.add(kDateCall).bind(fromdate).bind(todate);
    } else {
      // Without a full range the queue is limited to the current day as the database session sees
      // it, not the application's clock.
      s.add(" AND DATE(a.deliverydate) = CURRENT_DATE");
    }
    s.add(" ORDER BY a.deliveryid ASC");
    auto rows = db.run(statement(s));
    if (!rows) {
      return rows.error();
    }
    return scan_all(*rows);
  }

 private:
  // The order follows the delivery: its status word and the time of that status.
  static Status move_order(Tx& tx, int64_t orderheaderid, const char* status, std::string_view time_column,
                           const std::string& time) {
    // The status is written even when no time came with it. An empty time leaves the stored time
    // column as it was, so "delivered" without a time changes orderstatus alone.
    Columns cols{{"orderstatus", Arg(status)}};
    if (!time.empty()) {
      cols.emplace_back(std::string(time_column), Arg(time));
    }
    if (auto r = tx.update("orders", cols, "orderheaderid = ?", orderheaderid); !r) {
      return r.error();
    }
    return Status{};
  }

  // A customer location takes the position the rider reported and the address sent with it;
  // empty values leave the stored ones.
  static Status correct_location(Tx& tx, int64_t locationid, const UpdateDeliveryStatus& u,
                                 const std::string& latitude, const std::string& longitude) {
    Columns cols = non_empty({{"address", &u.Address},
                              {"suburb", &u.Suburb},
                              {"city", &u.City},
                              {"state", &u.State},
                              {"postcode", &u.Postcode},
                              {"latitude", &latitude},
                              {"longitude", &longitude}});
    // When the update carries neither address nor position there is nothing to set, and this
    // counts as success without running a statement.
    if (cols.empty()) {
      return Status{};
    }
    if (auto r = tx.update("customerlocations", cols, "locationid = ?", locationid); !r) {
      return r.error();
    }
    return Status{};
  }

  // The default argument is evaluated where statement is called, so the recorded location is the
  // line in read or GetDeliveryQueues, not the public listing that built the query.
  static Statement statement(Query& s, std::source_location where = std::source_location::current()) {
    // The arguments are moved out while the text is copied, so a Query can be run only once. Its
    // shown values stay intact for logging.
    return Statement{s.sql, std::move(s.args), where, {}};
  }

  static std::vector<Deliveryinfo> scan_all(const platform::db::Rows& rows) {
    // The vector gets its full size up front, so each row is scanned straight into its own element
    // and the row order is kept.
    std::vector<Deliveryinfo> out(static_cast<size_t>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
      rows.scan(r, out[static_cast<size_t>(r)]);
    }
    return out;
  }

  // A listing never fails: no rows and a failed statement both give an absent list (the
  // database layer logs the failure).
  DeliveryList read(Query& s) {
    auto rows = db.run(statement(s));
    // The failure test comes first because the size can be read only from a successful result.
    if (!rows || rows->size() == 0) {
      return std::nullopt;
    }
    return scan_all(*rows);
  }

  platform::db::Db& db;
};

}  // namespace

// The caller owns the returned repository and must keep db alive for as long as it is used.
std::unique_ptr<DeliveriesRepository> NewDeliveriesRepository(platform::db::Db& db) {
  return std::make_unique<deliveriesRepository>(db);
}

}  // namespace app
