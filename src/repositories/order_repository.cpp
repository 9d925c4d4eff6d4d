#include "repositories/order_repository.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/json/timefmt.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Result;
using platform::Status;
using platform::db::Executor;
using platform::db::Query;
using platform::db::Rows;
using platform::db::Statement;
using platform::db::Tx;

// ---- order creation ----

// Creations of one tenant queue behind this lock until their transaction ends, so the number
// read below is still the tenant's next one when the counter is advanced. Other tenants hash
// to other keys and do not wait. It also covers a tenant that has no numbering row yet.
constexpr const char* kNumberingLock =
    "SELECT pg_advisory_xact_lock(hashtextextended('orderseq:' || ?::text, 0))";

// One text per subprefix of the tenant: "<tenant>-<subprefix><counter + 1>"; the oldest row's
// subprefix wins when a tenant has several.
constexpr const char* kNextNumber =
    "SELECT CAST(tenantid AS TEXT) || '-' || "
    "CASE WHEN subprefix IS NULL OR CAST(subprefix AS TEXT) IN ('0', '0.0', '') THEN '' "
    "ELSE CAST(subprefix AS TEXT) END || "
    "CAST(COALESCE(MAX(orderseqno) + 1, 1) AS TEXT) AS orderseqno "
    "FROM ordersequences WHERE tenantid = ? GROUP BY tenantid, subprefix ORDER BY MIN(sequenceid)";

// A NULL counter counts as 0, so rows written without one still advance.
constexpr const char* kAdvanceNumber =
    "UPDATE ordersequences SET orderseqno = COALESCE(orderseqno, 0) + 1 WHERE tenantid = ?";
constexpr const char* kNumberingRow = "INSERT INTO ordersequences (tenantid, orderseqno) VALUES (?, ?)";

// Items sent in one pipeline: one statement writes their rows, one their stock movements.
constexpr size_t kItemsPerRoundTrip = 1000;
// Items read back at a time.
constexpr int kItemsPerRead = 1000;

// The stock movements of many items: each item's product and whole units arrive as one array
// parameter each, and each value goes through the column type's own input as a single row's would.
// The arrays are unnested side by side in the select list, one row per element in their order
// (as unnest() in FROM gives them, without first storing every function's rows apart).
constexpr const char* kStockOut =
    "INSERT INTO productstocks (tenantid, stockdate, locationid, productid, quantity, stocktype, status) "
    "SELECT ?::bigint, ?::timestamp, ?::bigint, unnest(?::bigint[]), unnest(?::bigint[]), 'out', 'Active'";

// Appends one element of a PostgreSQL array literal: NULL, or the text quoted.
void append_array_element(std::string& out, const std::optional<std::string>& v) {
  if (out.size() > 1) {
    out += ',';
  }
  if (!v) {
    out += "NULL";
    return;
  }
  out += '"';
  std::string_view rest = *v;
  for (size_t at = rest.find_first_of("\"\\"); at != std::string_view::npos;
       at = rest.find_first_of("\"\\")) {
    out.append(rest.substr(0, at)).append(1, '\\').append(1, rest[at]);
    rest.remove_prefix(at + 1);
  }
  out.append(rest).append(1, '"');
}

// The written columns of an item that carries no id of its own (all but the key and the
// read-only fields, as a single row's insert has them) and the statement writing many such items
// from one array parameter per column, each of the column's type, unnested side by side in the
// select list. The rows come back in the order of the arrays, and so do their keys, taken from the
// sequence one row after the other.
struct ItemRows {
  std::vector<const platform::Field*> fields;
  std::string sql;
};

const ItemRows& item_rows() {
  static const ItemRows rows = [] {
    const platform::RecordInfo& info = OrderDetail::record_info();
    ItemRows r;
    std::string columns, arrays;
    for (const platform::Field& f : info.fields) {
      if (!f.is_column() || f.has(platform::readonly) || f.has(platform::key)) {
        continue;
      }
      columns += (r.fields.empty() ? "" : ",") + f.column;
      arrays += (r.fields.empty() ? "unnest(?::" : ",unnest(?::") + std::string(f.ops->sql_type) + "[])";
      r.fields.push_back(&f);
    }
    r.sql = "INSERT INTO " + info.table + " (" + columns + ") SELECT " + arrays + " RETURNING " +
            info.fields[static_cast<size_t>(info.key)].column;
    return r;
  }();
  return rows;
}

// The statement writing the given items (none of which has an id), one array per column.
Statement items_statement(const std::vector<OrderDetail>& items, const std::vector<size_t>& which) {
  const ItemRows& rows = item_rows();
  std::vector<platform::db::Arg> args;
  args.reserve(rows.fields.size());
  std::string array;
  for (const platform::Field* f : rows.fields) {
    array.assign("{");
    for (size_t i : which) {
      append_array_element(array, f->ops->to_param(f->in(&items[i])));
    }
    array += '}';
    args.emplace_back(array);
  }
  return Statement{rows.sql, std::move(args), std::source_location::current(), {}};
}

// Items may arrive with their own orderdetailid; later items without one must not collide.
constexpr const char* kOrderById =
    "SELECT * FROM orders WHERE orderheaderid = ? ORDER BY orderheaderid LIMIT 1";
constexpr const char* kItemsOfOrder = "SELECT * FROM orderdetails WHERE orderheaderid = ?";

constexpr const char* kOrderItemsWithTotals =
    "SELECT a.orderdetailid, a.orderheaderid, a.tenantid, a.locationid, a.productid, a.productname, "
    "a.productdescription, a.supplyqty, a.balanceqty, a.orderqty, a.price, a.unitid, a.unitname, "
    "a.productaddonid, a.addontypeid, a.productmapid, a.productvariantid, a.productaddondescription, "
    "a.discountid, a.discountname, a.discountcode, a.discountterms, a.discountpercentage, a.discountamount, "
    "a.landingamount, a.taxpercentage, a.taxamount, a.productsumprice, a.itemstatus, a.delivered, "
    "COALESCE(b.orderamount, 0) as orderamount, COALESCE(b.taxamount, 0) as totaltaxamount, c.productimage "
    "FROM orderdetails a "
    "LEFT JOIN orders b ON b.orderheaderid = a.orderheaderid "
    "LEFT JOIN products c ON a.productid = c.productid "
    "WHERE a.orderheaderid = ?";

// A stock movement counts whole units: the ordered quantity cut toward zero.
int64_t whole_units(double qty) {
  double t = std::trunc(qty);
  if (t >= 9223372036854775807.0) {
    return std::numeric_limits<int64_t>::max();
  }
  if (t <= -9223372036854775808.0) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(t);
}

// ---- listings ----

// Columns of the order listings; the tenant listings add the store's pickup location id and
// the customer's push token, the others the order amount.
#define ORDER_INFO_COLUMNS                                                                                   \
  "a.orderheaderid, a.applocationid, d.locationname AS applocation, a.tenantid, a.partnerid, a.locationid, " \
  "a.categoryid, a.subcategoryid, a.moduleid, a.configid, a.orderid, a.orderdate, "                          \
  "a.deliverytime AS deliverydate, a.orderstatus, a.itemcount, a.ordernotes, a.kms, a.pending, "             \
  "a.processing, a.ready, a.cancelled, a.delivered, a.deliverycharge, a.customerid, a.pickupcustomer, "      \
  "a.pickupcontactno, a.pickupaddress, a.pickuplocation AS pickupsuburb, a.pickupcity, a.pickuplat, "        \
  "a.pickuplong, a.deliveryid AS deliverycustomerid, a.deliverycustomer, a.deliverycontactno, "              \
  "a.deliveryaddress, a.deliverylocation AS deliverysuburb, a.deliverylat, a.deliverylong, "                 \
  "a.deliverytype, a.paymenttype, b.tenantname, b.tenanttoken, b.suburb AS tenantsuburb, "                   \
  "b.city AS tenantcity, b.primarycontact AS tenantcontactno, b.postcode AS tenantpostcode, "                \
  "c.locationname, c.suburb AS locationsuburb, c.city AS locationcity, c.contactno AS locationcontactno, "   \
  "a.smsdelivery"

// The listings pick their page from the orders first, in the key's order (the filters, and the
// joins only as far as they decide which orders show: the tenant's name for the keyword, the rows
// that must exist), and read the joined columns for that page alone. tenants, tenantlocations,
// app_location and customers are joined on their keys, so they never repeat an order; a service
// area's configuration rows would, so the listings ask that one exist instead of joining them.
#define ORDER_PAGE_JOINS                                         \
  " INNER JOIN tenants b ON a.tenantid = b.tenantid"             \
  " INNER JOIN tenantlocations c ON a.locationid = c.locationid" \
  " INNER JOIN app_location d ON a.applocationid = d.applocationid"
#define CUSTOMER_JOIN " INNER JOIN customers f ON a.customerid = f.customerid"

// The tenant listings filter on the order's own columns only (but for the keyword), which bound the
// rows to one tenant's orders of a status in a date range: their ids are sorted newest first on
// their own (from orders_tenant_listing_idx alone, without reading the rows), and the order's row
// and the joins below are read in that order only until the page is full.
constexpr const char* kTenantOrders = "SELECT a.orderheaderid FROM orders a";
constexpr const char* kTenantRows =
    " ORDER BY a.orderheaderid DESC) p INNER JOIN orders a ON a.orderheaderid = "
    "p.orderheaderid" ORDER_PAGE_JOINS CUSTOMER_JOIN;
constexpr const char* kTenantListing =
    "SELECT " ORDER_INFO_COLUMNS ", a.pickuplocationid, f.customertoken FROM (";
constexpr const char* kOtherPage = "SELECT a.* FROM orders a" ORDER_PAGE_JOINS;
constexpr const char* kOtherRows = ") a" ORDER_PAGE_JOINS " ORDER BY a.orderheaderid DESC";
constexpr const char* kOtherListing = "SELECT " ORDER_INFO_COLUMNS ", a.orderamount FROM (";
constexpr const char* kOtherAny = "SELECT EXISTS (SELECT 1 FROM orders a" ORDER_PAGE_JOINS;

// An order shows only in a service area that has a configuration row (of the given user, in the
// user listing).
constexpr const char* kAreaConfigured =
    " WHERE EXISTS (SELECT 1 FROM app_locationconfig e WHERE e.applocationid = a.applocationid)";
constexpr const char* kAreaOfUser =
    " WHERE EXISTS (SELECT 1 FROM app_locationconfig e WHERE e.applocationid = a.applocationid "
    "AND e.status = 'Active' AND e.userid = ?)";

#undef ORDER_INFO_COLUMNS
#undef ORDER_PAGE_JOINS
#undef CUSTOMER_JOIN

constexpr const char* kOngoing = " AND a.orderstatus IN ('pending','processing','ready')";
constexpr const char* kKeyword =
    " AND (a.pickupcustomer LIKE ? OR b.tenantname LIKE ? OR a.deliverycustomer LIKE ? OR "
    "a.pickupcontactno LIKE ? OR a.deliverycontactno LIKE ? OR a.orderid LIKE ?)";
constexpr const char* kNewestFirst = " ORDER BY a.orderheaderid DESC";

constexpr const char* kHistory =
    "SELECT a.orderheaderid, a.applocationid, a.tenantid, a.locationid, a.partnerid, a.configid, "
    "a.categoryid, a.subcategoryid, a.moduleid, a.orderid, a.orderstatus, a.orderdate, a.ordernotes, "
    "a.itemcount, a.deliverytime, a.pending, a.processing, a.ready, a.delivered, a.cancelled, "
    "a.deliverycharge, a.kms, a.smsdelivery, a.taxamount, b.tenantname, b.tenanttoken, "
    "b.primarycontact AS tenantcontactno, b.postcode AS tenantpostcode, b.suburb AS tenantsuburb, "
    "b.city AS tenantcity, b.registrationno, c.locationname, c.contactno AS locationcontactno, "
    "c.postcode AS locationpostcode, c.suburb AS locationsuburb, c.city AS locationcity, "
    "d.locationname AS applocation FROM (";
constexpr const char* kHistoryItems =
    "SELECT a.*, p.productimage FROM orderdetails a LEFT JOIN products p ON a.productid = p.productid "
    "WHERE a.orderheaderid IN ?";

// The listing's head followed by its conditions.
Query listing(std::string_view head, const Query& conditions,
              std::source_location w = std::source_location::current()) {
  Query q(head, w);
  q.add(conditions);
  return q;
}

// A page of orders, newest first: `page` with the filters chooses the orders of the page, `rows`
// joins the listed columns to those orders only.
Query newest_page(std::string_view columns, std::string_view page, const Query& filters, int64_t limit,
                  int64_t offset, std::string_view rows,
                  std::source_location w = std::source_location::current()) {
  Query q(columns, w);
  q.add(page).add(filters).add(kNewestFirst).add_page(limit, offset).add(rows);
  return q;
}

// The tenant listings read "ongoing" as the three open statuses; any other status is a
// condition, and an empty one too when `always` (no status then lists nothing).
void tenant_status(Query& f, const std::string& status, bool always) {
  if (status == "ongoing") {
    f.add(kOngoing);
  } else if (always || !status.empty()) {
    f.add(" AND a.orderstatus = ?", status);
  }
}

// A tenant listing's statement: the orders matching `filters` newest first, then the joins, the
// service area's configuration, the keyword and the page.
Query tenant_listing(const Query& filters, const DeliveryQuery& q,
                     std::source_location w = std::source_location::current()) {
  Query st(kTenantListing, w);
  st.add(kTenantOrders).add(filters).add(kTenantRows).add(kAreaConfigured);
  st.add_keyword(kKeyword, q.Keyword);
  st.add(kNewestFirst).add_page(q.Pagesize, q.offset());
  return st;
}

platform::Result<OrderInfoList> tenant_page(platform::db::Db& db, const Query& st, int64_t pagesize) {
  auto rows = db.replica().listing<OrderInfo>(st, pagesize);
  if (!rows) {
    return rows.error();
  }
  return std::move(*rows);
}

// Status, delivery date range and keyword, each when given.
void common_filters(Query& f, const DeliveryQuery& q) {
  f.add_if(" AND a.orderstatus = ?", q.Status);
  f.add_range(" AND a.deliverytime::date BETWEEN ? AND ?", q.Fromdate, q.ToDate);
  f.add_keyword(kKeyword, q.Keyword);
}

// The listings whose page past the end shows the first page again: the page asked for is read,
// and the first one when it is empty. A negative offset is refused by the database (the page is
// then absent) unless nothing matches, when the first page, empty, is read. A failure is not
// reported (the page is then absent).
OrderInfoList counted_page(platform::db::Db& db, Query& f, const DeliveryQuery& q, bool log_error) {
  int64_t offset = q.offset();
  if (offset < 0) {
    auto any = db.replica().value<bool>(listing(kOtherAny, f).add(")"));
    if (!any || !*any) {
      offset = 0;
    }
  }
  Query st = newest_page(kOtherListing, kOtherPage, f, q.Pagesize, offset, kOtherRows);
  auto rows = db.replica().listing<OrderInfo>(st, q.Pagesize);
  if (rows && rows->empty() && offset > 0) {
    st = newest_page(kOtherListing, kOtherPage, f, q.Pagesize, 0, kOtherRows);
    rows = db.replica().listing<OrderInfo>(st, q.Pagesize);
  }
  platform::log::console("QUERY: " + st.sql());
  platform::log::console("PARAMS: " + st.shown());
  auto count = [](size_t n) { platform::log::console("RESULT COUNT: " + std::to_string(n)); };
  OrderInfoList out;
  if (rows) {
    out = std::move(*rows);
    out.when_written(count);  // the rows are read while they are answered
  } else {
    if (log_error) {
      platform::log::console("ERROR: " + rows.error().text());
    }
    count(0);
  }
  return out;
}

// Fills each order's items (one statement for the whole page) and its two item totals.
platform::Status attach_order_details(platform::db::Db& db, std::vector<CustomerOrder>& orders) {
  if (orders.empty()) {
    return {};
  }
  std::vector<int64_t> ids;
  ids.reserve(orders.size());
  for (const CustomerOrder& o : orders) {
    ids.push_back(o.Orderheaderid);
  }
  auto items = db.replica().list<OrderDetails>(kHistoryItems, ids);
  if (!items) {
    return items.error();
  }
  std::unordered_map<int64_t, std::vector<OrderDetails>> by_order;
  for (OrderDetails& item : *items) {
    by_order[item.Orderheaderid].push_back(std::move(item));
  }
  for (CustomerOrder& o : orders) {
    auto it = by_order.find(o.Orderheaderid);
    if (it == by_order.end() || it->second.empty()) {
      continue;
    }
    o.Orderamount = it->second.front().Orderamount;
    o.Totaltaxamount = it->second.front().Totaltaxamount;
    o.OrderDetails = it->second;
  }
  return {};
}

// ---- start-up ----

// The tenant listings' index (as sql/schema.sql has it), for a database made before it: built
// concurrently, so the other systems writing orders are not held up while it is made.
constexpr const char* kListingIndexPresent = "SELECT to_regclass('orders_tenant_listing_idx') IS NOT NULL";
constexpr const char* kListingIndex =
    "CREATE INDEX CONCURRENTLY IF NOT EXISTS orders_tenant_listing_idx "
    "ON orders (tenantid, orderstatus, (deliverytime::date)) INCLUDE (deliverytime, orderheaderid)";

}  // namespace

Status OrderRepository::prepare_listing_index(platform::db::Db& db) {
  // Look first: a start-up against a database that has the index takes no lock on orders.
  auto present = db.value<bool>(kListingIndexPresent);
  if (!present) {
    return present.error();
  }
  if (*present) {
    return {};
  }
  platform::log::console("Building the index orders_tenant_listing_idx (once)...");
  return Status::of(db.exec(kListingIndex));
}

OrderRepository::OrderRepository(platform::db::Db& db) : db(db) {}

platform::Result<NextNumber> OrderRepository::NextOrderNumber(Tx& tx, const Orders& order) {
  std::vector<Statement> reads{Executor::make(kNumberingLock, order.Tenantid),
                               Executor::make(kNextNumber, order.Tenantid)};
  if (order.Orderheaderid == 0) {
    reads.push_back(Executor::next_key<Orders>());
  }
  auto numbering = tx.batch(std::move(reads));
  if (!numbering) {
    return numbering.error();
  }
  const Rows& next = (*numbering)[1];
  NextNumber out;
  out.has_row = next.size() > 0;
  if (out.has_row && !next.is_null(0, 0)) {
    out.orderid = std::string(next.text(0, 0));
  }
  if (numbering->size() > 2) {
    out.orderheaderid = (*numbering)[2].value<int64_t>();
    if (out.orderheaderid == 0) {
      return platform::make_error("no key was taken for the order");
    }
  }
  return out;
}

platform::Result<int64_t> OrderRepository::CreateNumbering(Executor& tx, int64_t tenantid, int64_t counter) {
  return tx.exec(kNumberingRow, tenantid, counter);
}

platform::Result<int64_t> OrderRepository::WriteOrder(Tx& tx, Orders& order, std::vector<OrderDetail>& items,
                                                      const NextNumber& next) {
  // A key of the client's own moves the sequence past it, as any insert of an explicit key does;
  // a key taken from the sequence already is past it.
  bool own_key = order.Orderheaderid > 0;
  if (order.Orderheaderid == 0) {
    order.Orderheaderid = next.orderheaderid;
  }

  // The header, the items and their stock movements, and the numbering step travel in pipelines of
  // a bounded size, so that a long list costs round trips in proportion and its statements and
  // results never all exist at once; an order of up to kItemsPerRoundTrip items is written in one.
  std::string now = platform::rfc3339_local(std::chrono::system_clock::now());
  bool explicit_ids = false;
  int64_t numbered = 0;
  size_t first = 0;
  do {
    size_t last = std::min(items.size(), first + kItemsPerRoundTrip);
    bool last_batch = last == items.size();
    std::vector<Statement> writes;
    // What each statement's result holds: the keys of these items, or nothing to read (empty).
    std::vector<std::vector<size_t>> written_items;
    auto add = [&](Statement st, std::vector<size_t> which = {}) {
      writes.push_back(std::move(st));
      written_items.push_back(std::move(which));
    };
    if (first == 0) {
      add(Executor::insert_statement(order));
      if (own_key) {
        add(Executor::sequence_past_keys<Orders>());
      }
    }
    // Items with an id of their own are written one by one as before; the runs of items between
    // them each in one statement: the rows are written in the items' order and the items without
    // an id take the same keys from the sequence.
    std::vector<size_t> run;
    auto end_run = [&] {
      if (!run.empty()) {
        Statement st = items_statement(items, run);  // built before `run` moves on
        add(std::move(st), std::move(run));
        run.clear();
      }
    };
    std::string products = "{", units = "{";
    for (size_t i = first; i < last; ++i) {
      OrderDetail& item = items[i];
      item.Orderheaderid = order.Orderheaderid;
      item.Tenantid = order.Tenantid;
      item.Locationid = order.Locationid;
      if (item.Orderdetailid > 0) {
        explicit_ids = true;
        end_run();
        add(Executor::insert_statement(item), {i});
      } else {
        run.push_back(i);
      }
      append_array_element(products, std::to_string(item.Productid));
      append_array_element(units, std::to_string(whole_units(item.Orderqty)));
    }
    end_run();
    if (last > first) {
      add(Executor::make(kStockOut, order.Tenantid, now, order.Locationid, products + '}', units + '}'));
    }
    if (last_batch) {
      if (explicit_ids) {
        add(Executor::sequence_past_keys<OrderDetail>());
      }
      add(next.has_row ? Executor::make(kAdvanceNumber, order.Tenantid)
                       : Executor::make(kNumberingRow, order.Tenantid, 1));
    }
    auto written = tx.batch(std::move(writes));
    if (!written) {
      return written.error();
    }
    if (first == 0) {
      if ((*written)[0].size() != 1) {
        return platform::make_error("order header not written");
      }
      (*written)[0].scan(0, order);
    }
    for (size_t st = 0; st < written_items.size(); ++st) {
      const std::vector<size_t>& which = written_items[st];
      if (which.empty()) {
        continue;
      }
      const Rows& keys = (*written)[st];
      if (keys.size() != static_cast<int>(which.size())) {
        return platform::make_error("order items written: " + std::to_string(keys.size()) + " of " +
                                    std::to_string(which.size()));
      }
      for (size_t k = 0; k < which.size(); ++k) {
        keys.scan(static_cast<int>(k), items[which[k]]);
      }
    }
    if (last_batch) {
      numbered = written->back().affected();
    }
    first = last;
  } while (first < items.size());
  return numbered;
}

platform::Result<ItemsRead> OrderRepository::ReadCreatedOrder(
    int64_t orderheaderid, const std::function<void(const Orders&)>& header,
    const std::function<void(const std::vector<OrderDetail>&)>& items) {
  // Most orders are short: the header and the items in one plain round trip, shared with other
  // requests. Only an order of more items than a chunk is read again, through a cursor.
  Statement stored_items = Executor::make(kItemsOfOrder, orderheaderid);
  auto plain = db.batch(
      {Executor::make(kOrderById, orderheaderid), Executor::first_rows(stored_items, kItemsPerRead + 1)});
  if (!plain) {
    return plain.error();
  }
  if ((*plain)[0].size() == 0) {
    return platform::record_not_found();
  }
  if ((*plain)[1].size() <= kItemsPerRead) {
    Orders stored;
    (*plain)[0].scan(0, stored);
    std::vector<OrderDetail> chunk = (*plain)[1].records<OrderDetail>();
    plain = std::vector<Rows>{};
    header(stored);
    if (!chunk.empty()) {
      items(chunk);
    }
    return ItemsRead::all;
  }
  plain = std::vector<Rows>{};

  bool header_given = false;
  bool items_whole = false;
  Status read = db.transaction([&](Tx& tx) -> Status {
    auto stored = tx.first<Orders>(kOrderById, orderheaderid);
    if (!stored) {
      return stored.error();
    }
    header(*stored);
    header_given = true;
    Status st =
        tx.chunks<OrderDetail>(stored_items, kItemsPerRead, [&](std::vector<OrderDetail>& chunk) -> Status {
          items(chunk);
          return {};
        });
    items_whole = static_cast<bool>(st);
    return st;
  });
  if (!header_given) {
    return read.error();
  }
  // The snapshot's rows were all read: a failed end of the read-only transaction changes nothing.
  return items_whole ? ItemsRead::all : ItemsRead::failed;
}

platform::Status OrderRepository::UpdateOrder(const Orders& order) {
  return db.transaction([&](Tx& tx) -> Status {
    if (auto r = tx.update_nonzero(order, "orderheaderid = ?", order.Orderheaderid); !r) {
      return r.error();
    }
    return {};
  });
}

platform::Result<std::optional<std::vector<OrderDetails>>> OrderRepository::GetOrderDetails(
    int64_t orderheaderid) {
  return db.raw<OrderDetails>(kOrderItemsWithTotals, orderheaderid);
}

platform::Result<OrderInfoList> OrderRepository::GetTenantLocationOrders(const DeliveryQuery& q) {
  Query f;
  f.add(" WHERE a.tenantid = ? AND a.locationid = ?", q.Tenantid, q.Locationid);
  tenant_status(f, q.Status, false);
  f.add(" AND DATE(a.deliverytime) BETWEEN ? AND ?", q.Fromdate, q.ToDate);
  f.add_if(" AND a.applocationid = ?", q.Applocationid);
  f.add_if(" AND a.configid = ?", q.Configid);
  Query st = tenant_listing(f, q);
  platform::log::console("Executing Tenant+Location SQL: " + st.sql());
  return tenant_page(db, st, q.Pagesize);
}

platform::Result<OrderInfoList> OrderRepository::GetTenantOrders(const DeliveryQuery& q) {
  Query f;
  f.add(" WHERE a.tenantid = ?", q.Tenantid);
  tenant_status(f, q.Status, true);
  f.add(" AND a.deliverytime::date BETWEEN ? AND ?", q.Fromdate, q.ToDate);
  f.add_if(" AND a.configid = ?", q.Configid);
  Query st = tenant_listing(f, q);
  platform::log::console("Executing: " + st.sql());
  return tenant_page(db, st, q.Pagesize);
}

OrderInfoList OrderRepository::GetPartnerOrders(const DeliveryQuery& q) {
  platform::log::console("Getting partner order details");
  Query f;
  f.add(kAreaConfigured).add(" AND a.partnerid = ?", q.Partnerid);
  common_filters(f, q);
  return counted_page(db, f, q, false);
}

OrderInfoList OrderRepository::GetCustomerOrders(const DeliveryQuery& q) {
  platform::log::console("Getting customer order details");
  Query f;
  f.add(kAreaConfigured).add(" AND a.customerid = ?", q.Customerid);
  f.add_if(" AND a.orderstatus = ?", q.Status);
  f.add_range(" AND a.orderdate::date BETWEEN ? AND ?", q.Fromdate, q.ToDate);
  f.add_if(" AND a.moduleid = ?", q.Moduleid);
  f.add_keyword(kKeyword, q.Keyword);
  return counted_page(db, f, q, true);
}

OrderInfoList OrderRepository::GetAdminOrders(const DeliveryQuery& q) {
  platform::log::console("Getting admin order details");
  Query f;
  f.add(kAreaConfigured);
  f.add_if(" AND a.applocationid = ?", q.Applocationid);
  common_filters(f, q);
  return counted_page(db, f, q, false);
}

OrderInfoList OrderRepository::GetUserOrders(const DeliveryQuery& q) {
  platform::log::console("Getting user order details");
  Query f;
  f.add(kAreaOfUser, q.Appuserid);
  common_filters(f, q);
  return counted_page(db, f, q, false);
}

OrderInfoList OrderRepository::GetAllOrders(const DeliveryQuery& q) {
  platform::log::console("Getting all orders");
  Query f;
  f.add(kAreaConfigured);
  common_filters(f, q);
  return counted_page(db, f, q, false);
}

platform::Result<platform::db::Listing<CustomerOrder>> OrderRepository::GetCustomerOrdersv3(
    const std::string& customerid, const std::string& tenantid, const std::string& moduleid,
    const std::string& fromdate, const std::string& todate, const std::string& orderstatus,
    const std::string& keyword, int64_t pagesize, int64_t offset) {
  Query f(" WHERE 1 = 1");
  f.add_if(" AND a.customerid = ?", customerid);
  if (tenantid != "0") {
    f.add_if(" AND a.tenantid = ?", tenantid);
  }
  f.add_if(" AND a.moduleid = ?", moduleid);
  f.add_range(" AND DATE(a.orderdate) BETWEEN ? AND ?", fromdate, todate);
  f.add_if(" AND a.orderstatus = ?", orderstatus);
  f.add_keyword(
      " AND EXISTS (SELECT 1 FROM orderdetails od WHERE od.orderheaderid = a.orderheaderid "
      "AND od.productname LIKE ?)",
      keyword);
  auto rows = db.replica().listing<CustomerOrder>(
      newest_page(kHistory, kOtherPage, f, pagesize, offset, kOtherRows), pagesize);
  if (!rows) {
    return rows.error();
  }
  // Each chunk of orders gets its items in one statement.
  if (Status attached = rows->each_chunk(
          [this](std::vector<CustomerOrder>& orders) { return attach_order_details(db, orders); });
      !attached) {
    return attached.error();
  }
  return rows;
}

}  // namespace app
