#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "models/partner.hpp"
#include "platform/db/db.hpp"

namespace app {

class PartnerRepository {
 public:
  explicit PartnerRepository(platform::db::Db& db) : db(db) {}

  // Active partners: the one partner when `partnerid` is given, else those of the service area
  // when it is given, else all. The user is not used.
  platform::Result<std::vector<Partnerinfo>> GetPartners(int64_t applocationid, int64_t partnerid,
                                                         int64_t userid);
  // Riders on duty now: active, on duty in a pool, and their latest log of today has status 0.
  // One filter applies, the first given of service area, partner, tenant; else the service
  // areas where the console user has an active configuration row.
  platform::Result<std::vector<RiderInfo>> GetActiveRiders(int64_t partnerid, int64_t applocationid,
                                                           int64_t userid, int64_t tenantid);
  // A rider's profile; a zero record when the user is no rider.
  platform::Result<RiderInfo> GetRiderInfo(int64_t userid);
  platform::Result<std::vector<Ridershifts>> GetRiderShifts(int64_t applocationid);
  // The service areas where the console user has an active configuration row, once per row.
  // The configuration is not used.
  platform::Result<std::vector<Locationconfigs>> GetLocationConfig(int64_t userid, int64_t configid);
  // One row per attendance log, by log id; today's logs unless both dates are given.
  platform::Result<std::vector<RiderlogDetails>> GetRiderLogs(int64_t partnerid, int64_t applocationid,
                                                              const std::string& fromdate,
                                                              const std::string& todate);
  platform::Result<FleetSummary> GetFleetSummary(int64_t applocationid, int64_t tenantid,
                                                 const std::string& fromdate, const std::string& todate);

 private:
  platform::db::Db& db;
};

}  // namespace app
