/*
 * Answers each lookup of app types, subcategories, areas, categories and configuration with the
 * platform's not-implemented response. Neither the request nor the repository is touched, so the
 * answer is the same for any id or tag.
 */
#include "controllers/utilsController.hpp"

namespace app {

using platform::http::Request;
using platform::http::Response;

Response UtilsController::GetAppTypes(const Request&) {
  return platform::http::not_implemented();
}

Response UtilsController::GetSubcategories(const Request&) {
  return platform::http::not_implemented();
}

Response UtilsController::GetApplocations(const Request&) {
  return platform::http::not_implemented();
}

Response UtilsController::GetAppCategory(const Request&) {
  return platform::http::not_implemented();
}

Response UtilsController::GetApplocationConfig(const Request&) {
  return platform::http::not_implemented();
}

Response UtilsController::GetAppConfig(const Request&) {
  return platform::http::not_implemented();
}

}  // namespace app
