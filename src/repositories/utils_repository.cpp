/*
 * Reads the reference data the clients choose from: types, categories, service areas and
 * configuration. Both area reads share one query; the fuller one runs a second query for the
 * notified users and groups them in memory. Nothing here writes to the database.
 */
#include "repositories/utils_repository.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Result;
using platform::db::Query;

using AreaList = std::optional<std::vector<Applocations>>;

// Active service areas, all or the one id; the statement is traced after a successful run.
Result<AreaList> active_areas(platform::db::Db& db, int64_t applocationid) {
  Query q("Select * from app_location where status='Active'");
  // The leading space matters, because the fragment is joined directly onto the statement.
  q.add_if(" and applocationid = ?", applocationid);
  auto areas = db.raw<Applocations>(q);
  if (areas) {
    platform::log::trace(q.sql());
  }
  return areas;
}

}  // namespace

Result<std::vector<Apptypes>> UtilsRepository::GetApptypes(const std::string& tag) {
  Query q("SELECT * FROM app_types");
  q.add(" WHERE status = 'Active' AND tag = ?", tag);
  platform::log::trace(q.sql());
  return db.list<Apptypes>(q);
}

Result<std::optional<std::vector<Appsubcategories>>> UtilsRepository::GetSubcategories(int64_t moduleid,
                                                                                       int64_t categoryid) {
  // Modules are joined by category, so a category with three subcategories in two modules gives 3
  // x 2 = 6 rows; filtering by one module brings that back to three. A category without a module
  // drops out.
  Query q(
      "SELECT a.subcategoryid, a.categoryid, a.subcategoryname, b.categoryname, a.status, c.moduleid "
      "FROM app_subcategory a INNER JOIN app_category b ON a.categoryid = b.categoryid "
      "INNER JOIN app_module c ON a.categoryid = c.categoryid WHERE 1=1");
  q.add_if(" AND c.moduleid = ?", moduleid);
  q.add_if(" AND a.categoryid = ?", categoryid);
  auto rows = db.raw<Appsubcategories>(q);
  if (rows) {
    platform::log::trace(q.sql());
  }
  return rows;
}

Result<AreaList> UtilsRepository::GetApplocations(int64_t applocationid) {
  return active_areas(db, applocationid);
}

Result<AreaList> UtilsRepository::GetApplocationConfig(int64_t applocationid) {
  auto areas = active_areas(db, applocationid);
  // Returning now also avoids running the user query with no area ids.
  if (!areas || !*areas) {
    return areas;
  }
  // The notified users of every listed area in one statement, then handed to their areas; the
  // configuration rows have no key of their own, so each area lists its users by id.
  std::vector<int64_t> ids;
  for (const Applocations& area : **areas) {
    ids.push_back(area.Applocationid);
  }
  auto admins = db.list<Applocationadmins>(
      "SELECT a.userid, a.userfcmtoken, b.notify, b.applocationid FROM app_users a "
      "INNER JOIN app_locationconfig b ON a.userid = b.userid WHERE b.notify = 'true' AND b.applocationid IN "
      "? "
      "ORDER BY a.userid",
      ids);
  // A failure here discards the areas already read, so a caller never mistakes it for areas
  // without users.
  if (!admins) {
    return admins.error();
  }
  std::unordered_map<int64_t, std::vector<Applocationadmins>> by_area;
  // Appending in row order keeps each area's users sorted by userid. A user configured for two
  // areas arrives as two rows and lands in both lists.
  for (Applocationadmins& admin : *admins) {
    by_area[admin.Applocationid].push_back(std::move(admin));
  }
  for (Applocations& area : **areas) {
    // `find` is used because `[]` would insert an empty list, and an area without users must keep
    // its field unset.
    if (auto found = by_area.find(area.Applocationid); found != by_area.end()) {
      area.Applocationadmins = found->second;
    }
  }
  return areas;
}

Result<Appconfig> UtilsRepository::GetAppConfig(int64_t configid) {
  Query q(
      "SELECT a.configid, a.Appname, a.paymentdevkey, a.paymentlivekey, a.fcmkey, a.googleapikey, "
      "a.applocationradius, b.providerid, b.providerapi, b.providerkey FROM app_config a "
      "LEFT JOIN smsproviders b ON a.smsproviderid=b.providerid");
  // Without an id the ordering does the choosing: of configurations 4, 2 and 7, the first row is
  // 2. The LEFT JOIN keeps a configuration that has no SMS provider.
  if (configid != 0) {
    q.add(" WHERE a.configid = ?", configid);
  } else {
    q.add(" ORDER BY configid ASC");
  }
  // Printed before the read, so the statement shows up even when the query fails.
  platform::log::console(q.sql());
  return db.one<Appconfig>(q);
}

Result<std::optional<std::vector<AppCategory>>> UtilsRepository::GetAppCategory() {
  return db.raw<AppCategory>("SELECT * FROM app_category WHERE status = 'Active' ORDER BY sortorder ASC");
}

}  // namespace app
