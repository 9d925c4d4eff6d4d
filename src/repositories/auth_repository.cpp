/*
 * Resolves accounts, store status, customer ids and row owners with single read statements over
 * one borrowed database reference. The methods write nothing and need no order of calls. Both
 * account lookups start from the same column list and append their own condition, so they fill the
 * same record. A failed statement comes back as an error, which keeps it apart from a lookup that
 * matched nothing.
 */
#include "repositories/auth_repository.hpp"

#include "platform/json/numbers.hpp"

namespace app {
namespace {

// The trailing space is needed: both lookups append a text that starts with WHERE directly behind
// it.
constexpr const char* kAccountColumns =
    "SELECT userid, COALESCE(password,'') AS password, COALESCE(status,'') AS status, "
    "COALESCE(roleid,0) AS roleid, COALESCE(configid,0) AS configid, COALESCE(tenantid,0) AS tenantid, "
    "COALESCE(locationid,0) AS locationid, COALESCE(partnerid,0) AS partnerid FROM app_users ";

}  // namespace

AuthRepository::AuthRepository(platform::db::Db& db) : db(db) {}

platform::Result<AuthAccount> AuthRepository::GetAccount(const std::string& authname,
                                                         const std::string& contactno, int64_t configid) {
  platform::db::Query q(kAccountColumns);
  if (!authname.empty()) {
    q.add("WHERE authname = ? AND configid = ?", authname, configid);
  } else if (!contactno.empty()) {
    q.add("WHERE contactno = ? AND configid = ?", contactno, configid);
  } else {
    // Returns before any statement runs. With no condition added, the LIMIT 1 below would pick the
    // lowest userid of the whole table and hand out a stranger's account.
    return AuthAccount{};
  }
  // When several accounts match, the lowest userid wins, so repeated sign-ins reach the same
  // account.
  q.add(" ORDER BY userid LIMIT 1");
  return db.one<AuthAccount>(q);
}

platform::Result<AuthAccount> AuthRepository::GetAccountById(int64_t userid) {
  platform::db::Query q(kAccountColumns);
  q.add("WHERE userid = ?", userid);
  return db.one<AuthAccount>(q);
}

platform::Result<std::string> AuthRepository::GetStoreStatus(int64_t locationid) {
  return db.value<std::string>("SELECT COALESCE(status,'') FROM tenantlocations WHERE locationid = ?",
                               locationid);
}

platform::Result<int64_t> AuthRepository::GetCustomerId(const std::string& contactno, int64_t configid) {
  if (contactno.empty()) {
    return int64_t{0};
  }
  // COALESCE lets a customer whose configid is NULL match a request for configuration 0; a plain
  // comparison would skip that row.
  return db.value<int64_t>(
      "SELECT customerid FROM customers WHERE contactno = ? AND COALESCE(configid,0) = ? ORDER BY customerid "
      "LIMIT 1",
      contactno, configid);
}

platform::Result<bool> AuthRepository::HasCustomer(int64_t customerid) {
  auto n = db.value<int64_t>("SELECT count(*) FROM customers WHERE customerid = ?", customerid);
  if (!n) {
    return n.error();
  }
  return *n > 0;
}

// Only the id is bound; `kind` merely chooses among fixed texts. The statements return three
// columns in the same positions, with a literal 0 where the table has no such owner, so one
// reading block serves them all. A "users" row with tenant 7 and role 3 gives tenantid 7,
// customerid 0, roleid 3.
platform::Result<AuthRepository::RowOwner> AuthRepository::GetRowOwner(std::string_view kind, int64_t id) {
  // One fixed statement per kind of row: tenant, customer, role.
  const char* sql = kind == "orders" ? "SELECT COALESCE(tenantid,0), COALESCE(customerid,0), 0 FROM orders "
                                       "WHERE orderheaderid = ?"
                    : kind == "products"
                        ? "SELECT COALESCE(tenantid,0), 0, 0 FROM products WHERE productid = ?"
                    : kind == "users" ? "SELECT COALESCE(tenantid,0), 0, COALESCE(roleid,0) FROM app_users "
                                        "WHERE userid = ?"
                                      : nullptr;
  RowOwner owner;
  if (sql == nullptr) {
    return owner;
  }
  auto rows = db.query(sql, id);
  if (!rows) {
    return rows.error();
  }
  if (rows->size() > 0) {
    owner.found = true;
    owner.tenantid = platform::parse_int64(rows->text(0, 0)).value;
    owner.customerid = platform::parse_int64(rows->text(0, 1)).value;
    owner.roleid = platform::parse_int64(rows->text(0, 2)).value;
  }
  return owner;
}

}  // namespace app
