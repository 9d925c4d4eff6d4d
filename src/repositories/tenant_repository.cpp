/*
 * Registers tenants and answers look-ups of them by contact number, id, owner, status and keyword.
 * The registration steps run on the executor the caller passes in, so the contact check and the
 * insert can share one transaction, while the other reads use the repository's own handle. Those
 * reads append conditions to fixed SELECT texts, so clauses must be added in SQL order and values
 * in the order of their placeholders.
 */
#include "repositories/tenant_repository.hpp"

#include "platform/json/text.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Status;
using platform::db::Executor;
using platform::db::Query;

// The outer join still finds an account whose tenant does not exist; its tenant columns are then
// null.
constexpr const char* kOwnerSql =
    "SELECT a.userid, a.authname, a.email, a.configid, a.roleid, a.authmode, a.contactno, a.firstname, "
    "a.lastname, CONCAT(a.firstname,' ',a.lastname) AS fullname, a.userfcmtoken, a.pin, a.deviceid, "
    "a.devicetype, a.tenantid, a.locationid, b.partnerid, b.moduleid, b.categoryid, b.subcategoryid, "
    "b.applocationid, b.tenantname, b.address AS tenantaddress, b.state AS tenantstate, b.city AS "
    "tenantcity, "
    "b.postcode AS tenantpostcode, b.latitude AS tenantlat, b.longitude AS tenantlong "
    "FROM app_users a LEFT JOIN tenants b ON a.tenantid = b.tenantid WHERE a.userid = ?";

// The tenant's partner as the owner's read-back selects it.
struct TenantPartner {
  int64_t Partnerid = 0;
  PLATFORM_RECORD(TenantPartner, "", FIELD(Partnerid))
};

// A tenant without a matching category or service area yields no row, while partner, allocation
// type and stores are optional. Each store produces a row of its own, which is why GetTenantByID
// orders and limits the result.
constexpr const char* kTenantInfoSql =
    "SELECT a.*, b.categoryname, c.locationname AS applocation, d.allocationid AS allocationmode, "
    "e.typename AS allocationtype, e.mapid AS allocationid, f.locationid, f.locationname, "
    "f.contactno as locationcontact "
    "FROM tenants a INNER JOIN app_category b ON a.categoryid = b.categoryid "
    "INNER JOIN app_location c ON a.applocationid = c.applocationid "
    "LEFT JOIN partnerinfo d ON a.partnerid = d.partnerid "
    "LEFT JOIN app_types e ON d.allocationid = e.apptypeid "
    "LEFT JOIN tenantlocations f ON a.tenantid = f.tenantid WHERE a.tenantid = ?";

// Ends in a space because SearchTenant appends its WHERE directly.
constexpr const char* kSearchSql =
    "SELECT a.*, b.subcategoryname, c.firstname, c.lastname, "
    "CONCAT(c.firstname, ' ', c.lastname) AS accountname "
    "FROM tenants a INNER JOIN app_subcategory b ON a.subcategoryid = b.subcategoryid "
    "LEFT JOIN app_users c ON c.userid = a.partneruserid ";

// The condition on c.categoryid discards rows without a subcategory, so a tenant with no product
// in that category is not found in spite of the outer joins. A tenant appears once per matching
// product.
constexpr const char* kKeywordSql =
    "SELECT a.tenantname, b.productname, c.subcatname FROM tenants a "
    "LEFT JOIN products b ON a.tenantid = b.tenantid "
    "LEFT JOIN productsubcategories c ON b.subcategoryid = c.subcatid WHERE c.categoryid = 2 "
    "AND (LOWER(a.tenantname) LIKE ? OR LOWER(b.productname) LIKE ? OR LOWER(c.subcatname) LIKE ?)";

}  // namespace

// Registration and look-up

platform::Result<int64_t> TenantRepository::CheckTenantByNo(Executor& tx, const std::string& contactno) {
  // Without this check an empty number would match a tenant whose stored contact is empty, and the
  // caller would take it as already registered.
  if (contactno.empty()) {
    return int64_t{0};
  }
  return tx.value<int64_t>("SELECT tenantid FROM tenants WHERE primarycontact = ? LIMIT 1", contactno);
}

Status TenantRepository::InsertTenant(Executor& tx, Tenants& tenant) {
  return Status::of(tx.insert(tenant));
}

UserInfo TenantRepository::GetOwner(int64_t userid) {
  UserInfo owner;
  auto rows = db.query(kOwnerSql, userid);
  // A failed query and an unknown account look the same to the caller.
  if (!rows || rows->size() == 0) {
    return owner;
  }
  rows->scan(0, owner);
  // An account's own partner is never answered (UserInfo leaves it unread); the owner's record
  // shows the tenant's, which the statement joins.
  TenantPartner tenant;
  rows->scan(0, tenant);
  owner.Partnerid = tenant.Partnerid;
  return owner;
}

platform::Result<Tenantinfo> TenantRepository::GetTenantByID(int64_t tenantid, int64_t locationid,
                                                             int64_t userid) {
  // A store given by the caller wins over the user's own. With locationid 0 and a user assigned to
  // store 12, the filter becomes 12; if the user's assignment is 0, no filter is added and the
  // lowest store id is reported.
  if (locationid == 0 && userid > 0) {
    auto assigned = db.value<int64_t>("SELECT locationid FROM app_users WHERE userid = ?", userid);
    if (!assigned) {
      return assigned.error();
    }
    if (*assigned > 0) {
      locationid = *assigned;
    }
  }
  Query q;
  q.add(kTenantInfoSql, tenantid);
  // The filter sits in the WHERE clause, so a store belonging to another tenant leaves no row at
  // all, not the tenant with empty store columns.
  q.add_if(" AND f.locationid = ?", locationid);
  // Without a store filter the tenant's first store is reported.
  q.add(" ORDER BY f.locationid LIMIT 1");
  auto info = db.one<Tenantinfo>(q);
  if (info) {
    // The table holds mixed case such as "InActive", which is answered here as "inactive".
    info->Status = platform::lower_text(info->Status);
  }
  return info;
}

platform::Result<platform::db::Listing<Tenantinfo>> TenantRepository::GetAllTenants(
    int64_t pageno, int64_t pagesize, int64_t applocationid, const std::string& status,
    const std::string& tenanttype, const std::string& keyword) {
  Query q("SELECT * FROM tenants a WHERE 1 = 1");
  // The wanted status is a combination of approval flag and status column: "pending" looks at the
  // flag alone, the other two need an approved tenant. An empty or unrecognised value adds no
  // condition and lists tenants of every status.
  std::string wanted = platform::lower_text(status);
  if (wanted == "active") {
    q.add(" AND a.approved = 1 AND a.status = 'Active'");
  } else if (wanted == "pending") {
    q.add(" AND a.approved = 0");
  } else if (wanted == "inactive") {
    q.add(" AND a.approved = 1 AND a.status = 'InActive'");
  }
  q.add_if(" AND a.applocationid = ?", applocationid);
  q.add_if(" AND a.tenanttype = ?", tenanttype);
  q.add_keyword(" AND (LOWER(a.tenantname) LIKE ? OR LOWER(a.primarycontact) LIKE ?)",
                platform::lower_text(keyword));
  // Ordering by id keeps rows in a fixed sequence; without it PostgreSQL could repeat or skip
  // tenants between pages.
  q.add(" ORDER BY a.tenantid DESC");
  q.add_page(pagesize, platform::page_offset(pageno, pagesize));
  return db.raw_listing<Tenantinfo>(q, pagesize);
}

platform::Result<std::optional<std::vector<Tenantinfo>>> TenantRepository::SearchTenant(
    const std::string& status, const std::string& keyword) {
  std::string wanted = platform::lower_text(status);
  // Matches only the start of the name: "Sun" becomes "sun%", which finds "Sunrise" but not "The
  // Sun". An empty keyword gives "%" and so accepts every non-null name.
  std::string pattern = platform::lower_text(keyword) + "%";
  Query q(kSearchSql);
  if (wanted == "pending") {
    q.add("WHERE a.approved = 0 ");
  } else {
    q.add("WHERE a.approved = 1 ");
    // Unlike in GetAllTenants, an unrecognised status is compared as it stands, so it finds only
    // approved tenants stored with exactly that status, in any letter case.
    q.add("AND LOWER(a.status) = ? ", wanted);
  }
  q.add("AND LOWER(a.tenantname) LIKE ?", pattern);
  return db.raw<Tenantinfo>(q);
}

platform::Result<std::optional<std::vector<TenantSearch>>> TenantRepository::GetTenantByKeyword(
    const std::string& keyword) {
  Query q;
  // The one pattern fills all three placeholders and matches anywhere in the text, so "Sun" as
  // "%sun%" also finds "The Sun".
  q.add_each(kKeywordSql, "%" + platform::lower_text(keyword) + "%");
  return db.raw<TenantSearch>(q);
}

}  // namespace app
