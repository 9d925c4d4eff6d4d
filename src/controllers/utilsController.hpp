#pragma once
#include <memory>

#include "platform/http.hpp"
#include "services/utilsService.hpp"

namespace app {

class UtilsController {
 public:
  using Request = platform::http::Request;
  using Response = platform::http::Response;

  explicit UtilsController(UtilsService& service) : utilsService(service) {}

  Response GetAppTypes(const Request& req);
  Response GetSubcategories(const Request& req);
  Response GetApplocations(const Request& req);
  Response GetAppCategory(const Request& req);
  Response GetApplocationConfig(const Request& req);
  Response GetAppConfig(const Request& req);

 private:
  [[maybe_unused]] UtilsService& utilsService;
};

std::unique_ptr<UtilsController> NewUtilsController(UtilsService& service);

}  // namespace app
