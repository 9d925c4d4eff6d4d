#pragma once
// The object graph: for each domain a repository over the shared handle and a controller over
// it, with a service in between where the domain has rules of its own (users, stock requests).
// Built once at start-up, never changed after, shared by every request.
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
#include "services/stockService.hpp"
#include "services/userService.hpp"

namespace app {

// Members are built in declaration order: repositories, then services, then controllers.
struct Facade {
  explicit Facade(platform::db::Db& db);
  Facade(const Facade&) = delete;
  Facade& operator=(const Facade&) = delete;

  UserRepository userRepository;
  ProductRepository productRepository;
  OrderRepository orderRepository;
  DeliveriesRepository deliveriesRepository;
  UtilsRepository utilsRepository;
  TenantRepository tenantRepository;
  PartnerRepository partnerRepository;
  CustomerRepository customerRepository;
  StockRequestRepository stockRequestRepository;

  UserService userService;
  StockService stockService;

  app::UserController UserController;
  app::ProductController ProductController;
  app::OrderController OrderController;
  app::DeliveriesController DeliveriesController;
  app::UtilsController UtilsController;
  app::TenantController TenantController;
  app::PartnerController PartnerController;
  app::CustomerController CustomerController;
  app::StockRequestController StockRequestController;
};

std::unique_ptr<Facade> NewFacade(platform::db::Db& db);

}  // namespace app
