/*
 * Reads and writes the rows of app_users for sign-in, profiles, listings and account upkeep,
 * through one borrowed database handle that is the object's sole state. Profile reads pair a fixed
 * joined SELECT with a shared helper that lower-cases the status, while password look-ups go
 * through a second helper that turns failures into an empty record. The mobile sign-in chains
 * three steps: resolve the userid, store the push token, then read the profile. Single statements
 * run directly on the handle; account creation opens its own transaction or joins one the caller
 * already holds.
 */
#include "repositories/user_repository.hpp"

#include <source_location>

#include "platform/json/text.hpp"
#include "platform/ops/log.hpp"

namespace app {
namespace {

using platform::Result;
using platform::Status;

// The inner join drops an account whose applocationid matches no service area, so such an account
// reads as absent. The shift is optional: PostgreSQL's concat skips NULLs, so an account without
// one gets the shiftname " - ".
constexpr const char* kUserInfoSql =
    "SELECT a.userid, a.authname, a.configid, a.authmode, a.roleid, a.firstname, a.lastname, "
    "concat(a.firstname,' ',a.lastname) AS fullname, a.email, a.contactno, a.address, a.suburb, a.city, "
    "a.state, a.postcode, a.userfcmtoken, a.shiftid, concat(c.starttime, ' - ', c.endtime) AS shiftname, "
    "a.tenantid, a.locationid, a.applocationid, b.locationname AS applocation, b.latitude AS applatitude, "
    "b.longitude AS applongitude, b.radius AS appradius, a.status "
    "FROM app_users a INNER JOIN app_location b ON a.applocationid = b.applocationid "
    "LEFT JOIN ridershifts c ON a.shiftid = c.shiftid WHERE a.userid = ?";

// As kUserInfoSql without the store location.
constexpr const char* kCreatedUserSql =
    "SELECT a.userid, a.authname, a.configid, a.authmode, a.roleid, a.firstname, a.lastname, "
    "concat(a.firstname,' ',a.lastname) AS fullname, a.email, a.contactno, a.address, a.suburb, a.city, "
    "a.state, a.postcode, a.userfcmtoken, a.shiftid, concat(c.starttime, ' - ', c.endtime) AS shiftname, "
    "a.tenantid, a.applocationid, b.locationname AS applocation, b.latitude AS applatitude, "
    "b.longitude AS applongitude, b.radius AS appradius, a.status "
    "FROM app_users a INNER JOIN app_location b on a.applocationid=b.applocationid "
    "LEFT JOIN ridershifts c ON a.shiftid = c.shiftid WHERE a.userid = ?";

// The service area is the tenant's, not the account's own, because app_location joins on
// b.applocationid. An account without a tenant therefore has no area to match and yields no row;
// category and store may be missing.
constexpr const char* kTenantUserSql =
    "SELECT a.userid, a.authname, a.configid, a.authmode, a.roleid, a.firstname, a.lastname, "
    "concat(a.firstname,' ',a.lastname) AS fullname, a.email, a.contactno, a.userfcmtoken, b.partnerid, "
    "a.locationid, a.applocationid, b.applocationid, a.tenantid, b.tenantname, b.address AS tenantaddress, "
    "b.city AS tenantcity, b.postcode AS tenantpostcode, b.state AS tenantstate, b.latitude AS tenantlat, "
    "b.longitude AS tenantlong, e.locationname, c.locationname AS applocation, c.latitude AS applatitude, "
    "c.longitude AS applongitude, c.radius AS appradius, b.moduleid, b.categoryid, d.categoryname, "
    "b.subcategoryid "
    "FROM app_users a LEFT JOIN tenants b ON a.tenantid=b.tenantid "
    "INNER JOIN app_location c ON c.applocationid=b.applocationid "
    "LEFT JOIN app_category d ON b.categoryid=d.categoryid "
    "LEFT JOIN tenantlocations e ON a.locationid=e.locationid WHERE a.userid = ?";

// Ends in WHERE 1=1 so that each optional filter can be appended as " AND ..." whether or not
// another came before it.
constexpr const char* kListSql =
    "SELECT a.userid, a.authname, a.email, a.configid, a.roleid, a.authmode, a.contactno, a.firstname, "
    "a.lastname, CONCAT(a.firstname, ' ', a.lastname) AS fullname, a.address, a.suburb, a.city, a.state, "
    "a.postcode, a.userfcmtoken, a.pin, a.deviceid, a.devicetype, a.tenantid, a.status, a.shiftid, "
    "a.applocationid, b.locationname AS applocation, b.latitude AS applatitude, "
    "concat(c.starttime, ' - ', c.endtime) as shiftname, b.longitude AS applongitude, b.radius AS appradius "
    "FROM app_users a LEFT JOIN app_location b ON a.applocationid = b.applocationid "
    "LEFT JOIN ridershifts c ON a.shiftid = c.shiftid WHERE 1=1";

// The statement passed in must have exactly one placeholder, the userid. Lower-casing gives
// callers one spelling to compare: a stored "InActive" is answered as "inactive".
platform::Result<UserInfo> read_user(platform::db::Db& db, const char* sql, int64_t userid) {
  auto user = db.one<UserInfo>(sql, userid);
  if (user) {
    user->Status = platform::lower_text(user->Status);
  }
  return user;
}

// Read errors count as "no such account"; a NULL column ends the read (see GetUserByAuthname).
template <class... A>
UserLogin login_row(platform::db::Db& db, platform::db::Sql sql, const A&... args) {
  UserLogin out;
  auto rows = db.query(sql, args...);
  if (rows && rows->size() > 0) {
    // Column order in the SELECT matters here. With userid 7 and a NULL password, the record keeps
    // 7 but status and roleid, which come later, stay at their defaults.
    rows->scan_until_null(0, out);
  }
  return out;
}

}  // namespace

// Keeps a reference and owns nothing, so the handle must outlive the repository.
UserRepository::UserRepository(platform::db::Db& db) : db(db) {}

platform::Result<UserInfo> UserRepository::Login(const User& user) {
  // The contact number is tried when no authname was sent, not as a second attempt after an
  // authname that matched nothing.
  auto userid =
      user.Authname.empty()
          ? db.value<int64_t>("SELECT a.userid FROM app_users a WHERE a.contactno = ? AND a.configid = ?",
                              user.Contactno, user.Configid)
          : db.value<int64_t>("SELECT a.userid FROM app_users a WHERE a.authname = ? AND a.configid = ?",
                              user.Authname, user.Configid);
  if (!userid) {
    return userid.error();
  }
  // A look-up without a matching row yields 0 rather than an error, so it is turned into "not
  // found" here, before anything is written.
  if (*userid == 0) {
    return platform::record_not_found();
  }
  // Saved before the final read, so the answer already carries the new token. An empty token
  // leaves the stored one in place.
  if (!user.Userfcmtoken.empty()) {
    if (Status saved = UpdateFCMToken(*userid, user.Userfcmtoken); !saved) {
      return saved.error();
    }
  }
  return GetUserByID(*userid);
}

platform::Result<UserInfo> UserRepository::GetUserByID(int64_t userid) {
  return read_user(db, kUserInfoSql, userid);
}

UserLogin UserRepository::GetUserByAuthname(const std::string& authname, int64_t configid) {
  return login_row(db, "SELECT userid, password, status FROM app_users WHERE authname = ? AND configid = ?",
                   authname, configid);
}

UserLogin UserRepository::GetUserByContactNo(const std::string& contactno, int64_t configid) {
  return login_row(db, "SELECT userid, password, status FROM app_users WHERE contactno = ? AND configid = ?",
                   contactno, configid);
}

// Each column has its own complete statement, so the column name never comes from a string; the
// value is bound. Unlike the two look-ups above, these also read roleid, placed last.
UserLogin UserRepository::GetUserLogin(LoginKey column, const std::string& value, int64_t configid) {
  if (column == LoginKey::Authname) {
    return login_row(
        db, "SELECT userid, password, status, roleid FROM app_users WHERE authname = ? AND configid = ?",
        value, configid);
  }
  return login_row(
      db, "SELECT userid, password, status, roleid FROM app_users WHERE contactno = ? AND configid = ?",
      value, configid);
}

platform::Status UserRepository::UpdateFCMToken(int64_t userid, const std::string& token) {
  return Status::of(db.exec("UPDATE app_users SET userfcmtoken = ? WHERE userid = ?", token, userid));
}

platform::Status UserRepository::ReplacePassword(int64_t userid, const std::string& previous,
                                                 const std::string& stored) {
  // Comparing the old password inside the UPDATE makes check and write one step: if another
  // request changed it first, no row matches and the newer password stays.
  return Status::of(db.exec("UPDATE app_users SET password = ? WHERE userid = ? AND password = ?", stored,
                            userid, previous));
}

platform::Result<TenantUserInfo> UserRepository::GetTenantUserById(int64_t userid) {
  auto info = db.one<TenantUserInfo>(kTenantUserSql, userid);
  platform::log::trace(kTenantUserSql);
  return info;
}

platform::Result<std::string> UserRepository::GetLocationStatus(int64_t locationid) {
  // The status is returned as stored, without the lower-casing that account reads apply.
  return db.value<std::string>("SELECT status FROM tenantlocations WHERE locationid = ?", locationid);
}

platform::Result<platform::db::Listing<UserInfo>> UserRepository::GetAllUsers(
    int64_t roleid, int64_t tenantid, int64_t pageno, int64_t pagesize, const std::string& keyword) {
  platform::db::Query q(kListSql);
  // A roleid or tenantid of 0 and an empty keyword mean "no filter"; the filters that are set must
  // all match.
  if (roleid != 0) {
    q.add(" AND a.roleid = ?", roleid);
  }
  if (tenantid != 0) {
    q.add(" AND a.tenantid = ?", tenantid);
  }
  if (!keyword.empty()) {
    // One pattern is bound to all three placeholders. The keyword "Ann" becomes "%ann%", matching
    // the lower-cased columns anywhere in their text.
    q.add_each(" AND (LOWER(a.firstname) LIKE ? OR LOWER(a.contactno) LIKE ? OR LOWER(a.suburb) LIKE ?)",
               "%" + platform::lower_text(keyword) + "%");
  }
  // Added last, since the filters belong to the WHERE clause. The fixed order by userid keeps rows
  // from shifting between pages of unchanged data.
  q.add(" ORDER BY a.userid DESC LIMIT ? OFFSET ?", pagesize, platform::page_offset(pageno, pagesize));
  platform::log::trace(q.sql());

  auto users = db.raw_listing<UserInfo>(q, pagesize);
  if (users) {
    (void)users->each_chunk([](std::vector<UserInfo>& chunk) {
      for (UserInfo& u : chunk) {
        u.Status = platform::lower_text(u.Status);
      }
      return platform::Status{};
    });
  }
  return users;
}

// Runs on the caller's executor, so the account is kept or rolled back together with the caller's
// other writes.
platform::Status UserRepository::InsertUser(platform::db::Executor& tx, User& user) {
  return platform::Status::of(tx.insert(user));
}

platform::Result<int64_t> UserRepository::CreateUser(User& user) {
  int64_t userid = 0;
  Status created = db.transaction([&](platform::db::Tx& tx) -> Status {
    auto id = tx.insert(user);
    if (!id) {
      return id.error();
    }
    // The transaction body can return just a Status, so the new id leaves through the captured
    // variable and is handed out once the transaction has succeeded.
    userid = *id;
    return {};
  });
  if (!created) {
    return created.error();
  }
  return userid;
}

platform::Result<UserInfo> UserRepository::GetCreatedUser(int64_t userid) {
  return read_user(db, kCreatedUserSql, userid);
}

platform::Status UserRepository::UpdateStaff(const User& user) {
  // Fields at zero or empty are left out of the update, so this method cannot clear a column.
  return Status::of(db.update_nonzero(user, "userid = ?", user.Userid));
}

platform::Status UserRepository::DeleteUser(int64_t userid) {
  return Status::of(db.exec("DELETE FROM app_users WHERE userid = ?", userid));
}

}  // namespace app
