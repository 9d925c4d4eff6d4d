// Order analytics: status counts, monthly insight, revenue, sales summary and time series, all
// read afresh from the orders table.
#include <string_view>
#include <utility>

#include "platform/ops/log.hpp"
#include "repositories/analytics_queries.hpp"
#include "repositories/order_repository.hpp"

namespace app {
namespace {

using platform::db::Query;

// The leading AND means this can only follow a condition already in the query, whether in a WHERE
// or a join's ON. Casting to date drops the time of day, so an order placed at 23:50 on the last
// day still falls in the range. The first placeholder takes the start date, the second the end
// date.
constexpr std::string_view kOrderDates = " AND o.orderdate::date BETWEEN ? AND ?";

// Revenue of the sales summary: goods, order amount and delivery charge of each order.
#define SALES_REVENUE "COALESCE(o.ordervalue, 0) + COALESCE(o.orderamount, 0) + COALESCE(o.deliveryamt, 0)"

// Delivered and completed configuration-1 orders of the tenant (and store location), in the range.
Query sales_condition(int64_t tenantid, int64_t locationid, const std::string& fromdate,
                      const std::string& todate) {
  // The fragment starts at WHERE and stops before any GROUP BY. It must therefore come after all
  // joins of a query that names orders `o`, and callers add their own grouping behind it.
  Query c;
  c.add(" WHERE o.tenantid = ? AND o.orderstatus IN ('delivered', 'completed') AND o.configid = 1", tenantid);
  c.add_if(" AND o.locationid = ?", locationid);
  c.add_range(kOrderDates, fromdate, todate);
  return c;
}

// The bucket label of a time series, from a fixed list: year, month, or day for anything else.
std::string bucket_label(const std::string& granularity, std::string_view alias) {
  // The caller's text is only compared, so it never becomes part of the SQL. The match is exact:
  // "month" turns 2024-03-05 into 2024-03, while "Month" falls through to the day label
  // 2024-03-05.
  std::string_view format = granularity == "year"    ? "YYYY"
                            : granularity == "month" ? "YYYY-MM"
                                                     : "YYYY-MM-DD";
  // The alias goes into the SQL as it stands, so it must be a name fixed in the code, such as "o"
  // or "o2", and not request input.
  return "TO_CHAR(" + std::string(alias) + ".orderdate::date, '" + std::string(format) + "')";
}

// Configuration-1 orders of the tenant (and store location), in the range, under alias `a`.
Query series_condition(std::string_view a, int64_t tenantid, int64_t locationid, const std::string& fromdate,
                       const std::string& todate) {
  std::string p(a);
  Query c;
  c.add(" WHERE " + p + ".tenantid = ? AND " + p + ".configid = 1", tenantid);
  c.add_if(" AND " + p + ".locationid = ?", locationid);
  c.add_range(" AND " + p + ".orderdate::date BETWEEN ? AND ?", fromdate, todate);
  return c;
}

}  // namespace

platform::Result<std::optional<std::vector<Ordersummarydaily>>> OrderRepository::GetOrderSummary(
    int64_t tenantid, int64_t partnerid, int64_t customerid, int64_t locationid, const std::string& fromdate,
    const std::string& todate) {
  // The inner join leaves out orders whose tenant has no row in tenants. The closing WHERE is
  // needed because the subject and date filters added next each begin with AND.
  Query q("SELECT COUNT(*) AS total, " +
          analytics::counts("o.orderstatus",
                            {{"created", "created"},
                             {"pending", "pending"},
                             {"processing", "processing"},
                             {"delivered", "delivered"},
                             {"cancelled", "cancelled"}},
                            false) +
          ", t.tenantid, t.tenantname FROM orders o INNER JOIN tenants t ON o.tenantid = t.tenantid"
          " WHERE o.configid = 1");
  // The order of this list decides which id wins: with tenant 7 and customer 9 both given, only
  // tenant 7 filters the counts.
  analytics::first_subject(q, {{" AND o.tenantid = ?", tenantid},
                               {" AND o.partnerid = ?", partnerid},
                               {" AND o.customerid = ?", customerid},
                               {" AND o.locationid = ?", locationid}});
  q.add_range(kOrderDates, fromdate, todate);
  q.add(" GROUP BY t.tenantid, t.tenantname ORDER BY t.tenantid");
  platform::log::console("Executing GetOrderSummary query: " + q.sql());
  return db.replica().raw<Ordersummarydaily>(q);
}

platform::Result<LocationSummaries> OrderRepository::GetLocationOrderSummary(int64_t tenantid) {
  // The order conditions belong to the join, not to a WHERE, so a store without matching orders
  // keeps its row. COUNT(o.orderid) skips the NULL of such a row and gives 0, where COUNT(*) would
  // give 1.
  return analytics::location_summary(
      db,
      "FROM tenantlocations l LEFT JOIN orders o ON l.locationid = o.locationid"
      " AND l.tenantid = o.tenantid AND o.configid = 1",
      "COALESCE(COUNT(o.orderid), 0) AS total", "l", "o.orderstatus", tenantid, "Executing query:");
}

platform::Result<OrderInsights> OrderRepository::GetOrderInsights(int64_t tenantid) {
  Query locations("SELECT b.locationid, b.locationname FROM tenantlocations b WHERE b.status = 'Active'");
  locations.add_if(" AND b.tenantid = ?", tenantid);
  locations.add(" ORDER BY b.locationid");
  return analytics::monthly_insight(db, locations, {"orders a", "a.orderdate", "a.locationid", "a.tenantid"},
                                    tenantid);
}

platform::Result<TenantRevenueSummary> OrderRepository::GetRevenueSummary(int64_t tenantid,
                                                                          int64_t locationid,
                                                                          const std::string& fromdate,
                                                                          const std::string& todate) {
  // A tenant id that was given is kept as it is. The store then only narrows the result, so a
  // store belonging to another tenant yields an empty store list.
  if (tenantid == 0 && locationid != 0) {
    auto owner =
        db.replica().value<int64_t>("SELECT tenantid FROM tenantlocations WHERE locationid = ?", locationid);
    if (!owner) {
      return owner.error();
    }
    tenantid = *owner;
  }
  // Still 0 here when neither id was given or when the lookup gave 0; stopping now avoids summing
  // for a tenant that is not known.
  if (tenantid == 0) {
    return platform::make_error("tenant ID is required or could not be determined");
  }
  TenantRevenueSummary out;
  out.Tenantid = tenantid;
  auto name = db.replica().value<std::string>("SELECT tenantname FROM tenants WHERE tenantid = ?", tenantid);
  if (!name) {
    return name.error();
  }
  out.Tenantname = std::move(*name);

  Query overall;
  // SUM over no rows is NULL, hence the COALESCE to 0. Only orderamount of delivered orders counts
  // here, unlike the sales summary, which also takes completed orders and adds two more amounts,
  // so the two revenues are not comparable.
  overall.add(
      "SELECT COALESCE(SUM(orderamount), 0) AS overall_revenue FROM orders"
      " WHERE tenantid = ? AND orderstatus = 'delivered' AND configid = 1",
      tenantid);
  overall.add_if(" AND locationid = ?", locationid);
  overall.add_range(" AND orderdate::date BETWEEN ? AND ?", fromdate, todate);
  auto revenue = db.replica().value<double>(overall);
  if (!revenue) {
    return revenue.error();
  }
  out.OverallRevenue = *revenue;

  Query per_location(
      "SELECT l.locationid, l.locationname, COALESCE(SUM(o.orderamount), 0) AS revenue"
      " FROM tenantlocations l LEFT JOIN orders o ON l.locationid = o.locationid"
      " AND o.orderstatus = 'delivered' AND o.configid = 1");
  // The range must be added before the WHERE so that it stays part of the join. After the WHERE it
  // would drop each store with no delivered order in the range, since its order date is NULL,
  // instead of showing it with revenue 0.
  per_location.add_range(kOrderDates, fromdate, todate);
  per_location.add(" WHERE l.tenantid = ?", tenantid);
  per_location.add_if(" AND l.locationid = ?", locationid);
  per_location.add(" GROUP BY l.locationid, l.locationname ORDER BY l.locationid");
  auto locations = db.replica().list<LocationRevenueDetails>(per_location);
  if (!locations) {
    return locations.error();
  }
  out.LocationRevenue = std::move(*locations);
  return out;
}

platform::Result<SalesSummaryResponse> OrderRepository::GetSalesSummary(int64_t tenantid, int64_t locationid,
                                                                        const std::string& fromdate,
                                                                        const std::string& todate) {
  // Built once and appended to each query below, so the totals, the chart and the best stores
  // select orders by the same rules.
  Query condition = sales_condition(tenantid, locationid, fromdate, todate);
  // SALES_REVENUE is joined to the neighbouring string literals by the compiler, so it has to
  // remain a literal macro; a constant variable would not fit here.
  Query totals("SELECT COALESCE(SUM(" SALES_REVENUE
               "), 0) AS total_revenue, COUNT(o.orderheaderid) AS total_orders FROM orders o");
  auto out = db.replica().one<SalesSummaryResponse>(totals.add(condition));
  if (!out) {
    return out.error();
  }
  // The guard avoids dividing by zero when no order matched. Revenue of 900 from 4 orders gives an
  // average of 225.
  if (out->TotalOrders > 0) {
    out->AverageOrderValue = out->TotalRevenue / static_cast<double>(out->TotalOrders);
  }

  // A day without matching orders has no row, so the chart can have gaps. SUM needs no outer
  // COALESCE here because each group holds at least one order.
  Query chart("SELECT CAST(o.orderdate AS DATE) AS date, SUM(" SALES_REVENUE
              ") AS revenue, COUNT(o.orderheaderid) AS orders FROM orders o");
  chart.add(condition).add(" GROUP BY CAST(o.orderdate AS DATE) ORDER BY date ASC");
  auto days = db.replica().list<SalesSummaryChartData>(chart);
  if (!days) {
    return days.error();
  }
  out->ChartData = std::move(*days);

  // A ranking of stores makes sense only across stores, so it is skipped when one was selected.
  if (locationid == 0) {
    // The left join keeps orders whose store has no row; they gather under 'Unknown' and can take
    // one of the five places.
    Query top("SELECT COALESCE(l.locationname, 'Unknown') AS locationname, SUM(" SALES_REVENUE
              ") AS revenue FROM orders o LEFT JOIN tenantlocations l ON o.locationid = l.locationid");
    // Grouping by id keeps two stores with the same name apart, and the id as second sort key
    // settles ties in revenue the same way each time.
    top.add(condition).add(
        " GROUP BY l.locationid, l.locationname ORDER BY revenue DESC, l.locationid LIMIT 5");
    auto best = db.replica().list<SalesSummaryTopLocation>(top);
    if (!best) {
      return best.error();
    }
    out->TopLocations = std::move(*best);
  }
  return out;
}

platform::Result<std::vector<TimeSeriesData>> OrderRepository::GetTimeSeries(int64_t tenantid,
                                                                             int64_t locationid,
                                                                             const std::string& granularity,
                                                                             const std::string& fromdate,
                                                                             const std::string& todate) {
  std::string label = bucket_label(granularity, "o");
  std::string sku_label = bucket_label(granularity, "o2");
  // Products are counted in a subquery because joining the items directly would repeat each order:
  // one order of 50 with 3 items would count as 3 orders and 150 revenue. The subquery has one row
  // per label, repeated for each order of that bucket, so MAX picks the single value and COALESCE
  // covers buckets without items.
  Query q("SELECT " + label +
          " AS label, COUNT(o.orderheaderid) AS orders, COALESCE(SUM(o.orderamount), 0) AS revenue, " +
          analytics::counts("o.orderstatus", {{"cancelled", "cancelled"}}, true) +
          ", COALESCE(SUM(CASE WHEN o.orderstatus IN ('delivered', 'completed') THEN 1 ELSE 0 END), 0)"
          " AS delivered, COALESCE(MAX(sku_counts.activeskus), 0) AS activeskus FROM orders o LEFT JOIN "
          "(SELECT " +
          sku_label +
          " AS label, COUNT(DISTINCT d.productid) AS activeskus FROM orders o2"
          " JOIN orderdetails d ON o2.orderheaderid = d.orderheaderid");
  // The subquery's filters come before the outer ones because their placeholders stand earlier in
  // the SQL. Both take the same arguments, so the products are counted over the same orders as the
  // other figures.
  q.add(series_condition("o2", tenantid, locationid, fromdate, todate));
  q.add(" GROUP BY " + sku_label + ") sku_counts ON sku_counts.label = " + label);
  q.add(series_condition("o", tenantid, locationid, fromdate, todate));
  // Column 1 is the label, whose text order is also date order because the year comes first and
  // months and days are zero-padded. Buckets without orders do not appear.
  q.add(" GROUP BY " + label + " ORDER BY 1 ASC");
  return db.replica().list<TimeSeriesData>(q);
}

#undef SALES_REVENUE

}  // namespace app
