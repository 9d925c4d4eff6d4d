#pragma once
// The object graph: for each domain a repository over the shared handle, a service over the
// repository and a controller over the service. Built once at start-up, never changed after.
#include <memory>

#include "controllers/customerController.hpp"
#include "controllers/deliveriesController.hpp"
#include "controllers/orderController.hpp"
#include "controllers/partnerController.hpp"
#include "controllers/productController.hpp"
#include "controllers/stockrequestController.hpp"
#include "controllers/tenantController.hpp"
#include "controllers/userController.hpp"
#include "controllers/utilsController.hpp"
#include "platform/db.hpp"

namespace app {

struct Facade {
  std::unique_ptr<app::UserController> UserController;
  std::unique_ptr<app::ProductController> ProductController;
  std::unique_ptr<app::OrderController> OrderController;
  std::unique_ptr<app::DeliveriesController> DeliveriesController;
  std::unique_ptr<app::UtilsController> UtilsController;
  std::unique_ptr<app::TenantController> TenantController;
  std::unique_ptr<app::PartnerController> PartnerController;
  std::unique_ptr<app::CustomerController> CustomerController;
  std::unique_ptr<app::StockRequestController> StockRequestController;

  // Owns the repositories and services the controllers refer to.
  struct Parts;
  std::shared_ptr<Parts> parts;
};

Facade NewFacade(platform::db::Db& db);

}  // namespace app
