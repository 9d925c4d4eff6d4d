/*
 * Serves reference data and app configuration from the repository. The two area lookups share one
 * template that checks the id and shapes the answer, so they differ only in the read they pass in.
 * A flag taken from the environment at construction decides whether configuration answers carry
 * the server keys.
 */
#include "controllers/utils_controller.hpp"

#include "platform/json/text.hpp"
#include "platform/ops/config.hpp"

namespace app {

using platform::http::envelope;
using platform::http::failure;
using platform::http::Request;
using platform::http::Response;

namespace {

// Case does not matter, so TRUE and Yes both count as on. Blanks are not trimmed, and any other
// text, such as 0 or enabled, means off.
bool setting_on(const char* name) {
  std::string v = platform::ascii_lower(platform::config::env_or(name, ""));
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

// Service areas by `applocationid`, which must be given as an integer (0 lists them all).
template <class Read>
Response areas_answer(const Request& req, Read read) {
  auto applocationid = req.query_int("applocationid");
  if (!applocationid.ok) {
    return failure(400, "Invalid applocationid");
  }
  auto areas = read(applocationid.value);
  if (!areas) {
    return failure(500, areas.error().text());
  }
  return envelope({.message = "Successful"}, *areas);
}

}  // namespace

// The setting is read once, so changing the variable later has no effect on a controller already
// built.
UtilsController::UtilsController(UtilsRepository& utils)
    : utils(utils), hide_server_keys(setting_on("APPCONFIG_HIDE_SERVER_KEYS")) {}

Response UtilsController::GetAppTypes(const Request& req) {
  return platform::http::answer(utils.GetApptypes(req.query("tag")));
}

Response UtilsController::GetSubcategories(const Request& req) {
  return platform::http::answer(
      utils.GetSubcategories(req.query_int("moduleid"), req.query_int("categoryid")));
}

Response UtilsController::GetApplocations(const Request& req) {
  // The lambda runs before areas_answer returns, so capturing by reference is enough.
  return areas_answer(req, [&](int64_t id) { return utils.GetApplocations(id); });
}

Response UtilsController::GetAppCategory(const Request&) {
  auto categories = utils.GetAppCategory();
  if (!categories) {
    return failure(500, "Failed to fetch app categories");
  }
  return envelope({.message = "Success"}, *categories);
}

Response UtilsController::GetApplocationConfig(const Request& req) {
  return areas_answer(req, [&](int64_t id) { return utils.GetApplocationConfig(id); });
}

Response UtilsController::GetAppConfig(const Request& req) {
  auto config = utils.GetAppConfig(req.query_int("configid"));
  if (!config) {
    return failure(500, "Failed to fetch app config");
  }
  // The keys are emptied in the fetched result before the envelope is built from it; clearing them
  // afterwards would be too late.
  if (hide_server_keys) {
    config->Fcmkey.clear();
    config->Providerkey.clear();
  }
  return envelope({.message = "Success"}, *config);
}

}  // namespace app
