#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/utils.hpp"
#include "platform/db/db.hpp"

namespace app {

class UtilsRepository {
 public:
  explicit UtilsRepository(platform::db::Db& db) : db(db) {}

  // Active app types with exactly this tag.
  platform::Result<std::vector<Apptypes>> GetApptypes(const std::string& tag);
  // Subcategories, once per module of their category; null when none.
  platform::Result<std::optional<std::vector<Appsubcategories>>> GetSubcategories(int64_t moduleid,
                                                                                  int64_t categoryid);
  // Active service areas (all when the id is 0); null when none. No administrators.
  platform::Result<std::optional<std::vector<Applocations>>> GetApplocations(int64_t applocationid);
  // As GetApplocations, each area with the users notified for it (null when none).
  platform::Result<std::optional<std::vector<Applocations>>> GetApplocationConfig(int64_t applocationid);
  // The configuration `configid`, or the one with the lowest id when it is 0; zero when none.
  platform::Result<Appconfig> GetAppConfig(int64_t configid);
  // Active categories by sort order; null when none.
  platform::Result<std::optional<std::vector<AppCategory>>> GetAppCategory();

 private:
  platform::db::Db& db;
};

}  // namespace app
