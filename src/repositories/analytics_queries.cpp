/*
 * Builds the SQL the reports share and runs two of them. The text helpers return select-list
 * fragments with no leading or trailing comma, which the callers join into whole statements.
 * location_summary answers with one grouped statement, while monthly_insight first lists the
 * locations and then sends one counting statement per location as a batch, pairing results with
 * locations by position.
 */
#include "repositories/analytics_queries.hpp"

#include <array>
#include <utility>
#include <vector>

#include "platform/ops/log.hpp"

namespace app::analytics {

using platform::db::Query;
using platform::db::Statement;

namespace {

// The position gives the month number, index 0 being January, so the order must not change.
constexpr std::array<std::string_view, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dece"};

std::string month_counts(std::string_view date) {
  std::string out;
  for (size_t m = 0; m < kMonths.size(); ++m) {
    if (m) {
      out += ", ";
    }
    // For m = 0 and the date a.orderdate this gives EXTRACT(MONTH FROM a.orderdate) = 1, named
    // jan. SUM over no rows is NULL, hence the COALESCE to 0.
    out += "COALESCE(SUM(CASE WHEN EXTRACT(MONTH FROM ";
    out += date;
    out += ") = " + std::to_string(m + 1) + " THEN 1 ELSE 0 END), 0) AS ";
    out += kMonths[m];
  }
  return out;
}

}  // namespace

std::string counts(std::string_view column, std::initializer_list<Count> list, bool coalesce) {
  std::string out;
  for (const Count& c : list) {
    if (!out.empty()) {
      out += ", ";
    }
    // Column, value and alias become part of the SQL text unescaped, so they have to be fixed
    // fragments, not request input.
    std::string sum =
        "SUM(CASE WHEN " + std::string(column) + " = '" + std::string(c.value) + "' THEN 1 ELSE 0 END)";
    out += coalesce ? "COALESCE(" + sum + ", 0)" : sum;
    out += " AS ";
    out += c.as;
  }
  return out;
}

// List order is priority: with ids 0, 7 and 9 only the second condition is added. When every id is
// 0 the query stays unfiltered.
void first_subject(Query& q, std::initializer_list<Subject> subjects) {
  for (const Subject& s : subjects) {
    if (s.id != 0) {
      q.add(s.condition, s.id);
      return;
    }
  }
}

std::string location_status_counts(std::string_view column) {
  return counts(column,
                {{"created", "created"},
                 {"pending", "pending"},
                 {"processing", "processing"},
                 {"delivered", "delivered"},
                 {"cancelled", "cancelled"}},
                true);
}

platform::Result<LocationSummaries> location_summary(platform::db::Db& db, std::string_view from,
                                                     std::string_view total, std::string_view l,
                                                     std::string_view status, int64_t tenantid,
                                                     std::string_view log_label) {
  std::string l_id = std::string(l) + ".locationid";
  std::string l_name = std::string(l) + ".locationname";
  Query q("SELECT " + l_id + ", " + l_name + ", " + std::string(total) + ", " +
          location_status_counts(status) + " " + std::string(from));
  q.add_if(" WHERE " + std::string(l) + ".tenantid = ?", tenantid);
  // Both selected location columns are grouped, as SQL requires for columns outside an aggregate.
  q.add(" GROUP BY " + l_id + ", " + l_name + " ORDER BY " + l_id);
  if (!log_label.empty()) {
    platform::log::console(std::string(log_label) + " " + q.sql());
  }
  // Reads through the replica, whereas monthly_insight uses db directly.
  return db.replica().raw<Ordersummarylocation>(q);
}

platform::Result<OrderInsights> monthly_insight(platform::db::Db& db, const Query& locations,
                                                const MonthlySource& source, int64_t tenantid) {
  auto listed = db.raw<OrderInsightv1>(locations);
  // An error and an absent list both go back to the caller as they are, so the code below has at
  // least the list to work on.
  if (!listed || !*listed) {
    return listed;
  }
  // The year of CURRENT_DATE as a range on the date itself, so an index on the date serves it.
  std::string head = "SELECT " + month_counts(source.date) + " FROM " + std::string(source.table) +
                     " WHERE " + std::string(source.location) + " = ? AND " + std::string(source.date) +
                     " >= date_trunc('year', CURRENT_DATE)::date AND " + std::string(source.date) +
                     " < (date_trunc('year', CURRENT_DATE) + interval '1 year')::date";
  std::string tenant_condition = " AND " + std::string(source.tenant) + " = ?";
  std::vector<Statement> statements;
  for (const OrderInsightv1& location : **listed) {
    Query q;
    // The location placeholder comes before the tenant one, so the values are bound in that order.
    q.add(head, location.Locationid).add_if(tenant_condition, tenantid);
    statements.push_back(q);
  }
  auto months = db.batch(std::move(statements));
  if (!months) {
    return months.error();
  }
  // Statement i was built from location i, so the results line up by index. Each statement
  // aggregates without GROUP BY and so yields exactly one row, row 0, even for a location with
  // nothing to count.
  for (size_t i = 0; i < (*listed)->size(); ++i) {
    (*months)[i].scan(0, (**listed)[i].Ordermonths);
  }
  return listed;
}

}  // namespace app::analytics
