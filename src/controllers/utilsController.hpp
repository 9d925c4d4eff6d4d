/*
 * Declares the lookup handlers over a repository held by reference, which must outlive the
 * controller.
 */
#pragma once
#include "platform/http.hpp"
#include "repositories/utilsRepository.hpp"

namespace app {

class UtilsController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit UtilsController(UtilsRepository& utils) : utils(utils) {}

  Response GetAppTypes(const Request& req);
  Response GetSubcategories(const Request& req);
  Response GetApplocations(const Request& req);
  Response GetAppCategory(const Request& req);
  Response GetApplocationConfig(const Request& req);
  Response GetAppConfig(const Request& req);

 private:
  // Marked because no handler reads it, which would otherwise draw a compiler warning.
  [[maybe_unused]] UtilsRepository& utils;
};

}  // namespace app
