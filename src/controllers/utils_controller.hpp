#pragma once
#include "platform/http/http.hpp"
#include "repositories/utils_repository.hpp"

namespace app {

class UtilsController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  // Reads APPCONFIG_HIDE_SERVER_KEYS from the environment.
  explicit UtilsController(UtilsRepository& utils);

  Response GetAppTypes(const Request& req);
  Response GetSubcategories(const Request& req);
  Response GetApplocations(const Request& req);
  Response GetAppCategory(const Request& req);
  Response GetApplocationConfig(const Request& req);
  Response GetAppConfig(const Request& req);

 private:
  UtilsRepository& utils;
  // The app configuration answer leaves out the keys only servers use (messaging server key,
  // SMS provider key). Off by default: the answer carries every key as stored.
  bool hide_server_keys;
};

}  // namespace app
