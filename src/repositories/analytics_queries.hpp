#pragma once
// Statement pieces the order and delivery reports share: status counts, per-location status
// summaries and monthly counts of the current year. Every piece is a fixed fragment; values
// only ever travel as bound parameters.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "models/analytics.hpp"
#include "platform/db/db.hpp"

namespace app::analytics {

// One counted value: the column compared, the value it must hold and the result column.
struct Count {
  std::string_view value;
  std::string_view as;
};

// "SUM(CASE WHEN <column> = '<value>' THEN 1 ELSE 0 END) AS <as>" for each count, comma-separated
// and each wrapped in COALESCE(..., 0) when `coalesce`.
std::string counts(std::string_view column, std::initializer_list<Count> list, bool coalesce);

// A report's subject: a condition with one "?" and its id.
struct Subject {
  std::string_view condition;
  int64_t id;
};

// Adds the condition of the first subject whose id is not 0, and only that one.
void first_subject(platform::db::Query& q, std::initializer_list<Subject> subjects);

// The statuses of the store-location summaries: created, pending, processing, delivered, cancelled.
std::string location_status_counts(std::string_view column);

// Every store location (of one tenant unless 0) with its counts by status, in location order:
// `from` is the location table joined to the counted rows ("FROM tenantlocations l LEFT JOIN
// ..."), `total` the total column ("COALESCE(COUNT(o.orderid), 0) AS total"), `l` the location
// alias and `status` the counted status column. Absent when there is no location. The statement
// goes to standard output after `log_label` unless that is empty.
platform::Result<LocationSummaries> location_summary(platform::db::Db& db, std::string_view from,
                                                     std::string_view total, std::string_view l,
                                                     std::string_view status, int64_t tenantid,
                                                     std::string_view log_label);

// Where the monthly counts of one store location come from.
struct MonthlySource {
  std::string_view table;     // "orders a"
  std::string_view date;      // "a.orderdate"
  std::string_view location;  // "a.locationid"
  std::string_view tenant;    // "a.tenantid"
};

// The listed store locations, each with its counts per month of the database's current year
// (one statement per location, sent together). Absent when `locations` lists none; the first
// failing statement fails the whole.
platform::Result<OrderInsights> monthly_insight(platform::db::Db& db, const platform::db::Query& locations,
                                                const MonthlySource& source, int64_t tenantid);

}  // namespace app::analytics
