#pragma once
// The object graph: for each domain a repository over the shared handle and a controller over
// it, with a service in between where the domain has rules of its own (sign-in, tenant
// registration, order numbering, stock booking), and the clients of outside services.
// Built once at start-up, never changed after, shared by every request.
#include <memory>

#include "controllers/auth_controller.hpp"
#include "controllers/customer_controller.hpp"
#include "controllers/delivery_controller.hpp"
#include "controllers/order_controller.hpp"
#include "controllers/partner_controller.hpp"
#include "controllers/product_controller.hpp"
#include "controllers/stock_request_controller.hpp"
#include "controllers/tenant_controller.hpp"
#include "controllers/user_controller.hpp"
#include "controllers/utils_controller.hpp"
#include "lib/push_client.hpp"
#include "platform/db/db.hpp"
#include "services/access.hpp"
#include "services/auth_service.hpp"
#include "services/order_service.hpp"
#include "services/otp_service.hpp"
#include "services/stock_service.hpp"
#include "services/tenant_service.hpp"
#include "services/user_service.hpp"

namespace app {

// Members are built in declaration order: outside clients, repositories, services, controllers.
struct Facade {
  explicit Facade(platform::db::Db& db);
  Facade(const Facade&) = delete;
  Facade& operator=(const Facade&) = delete;

  // Push notifications to devices; its settings come from the environment. Nothing sends one yet.
  push::Client pushClient;
  // Access control and its token keys (AUTH); nothing checks it while AUTH=off.
  Access access;

  UserRepository userRepository;
  ProductRepository productRepository;
  OrderRepository orderRepository;
  DeliveryRepository deliveryRepository;
  UtilsRepository utilsRepository;
  TenantRepository tenantRepository;
  PartnerRepository partnerRepository;
  CustomerRepository customerRepository;
  StockRequestRepository stockRequestRepository;
  AuthRepository authRepository;

  UserService userService;
  StockService stockService;
  TenantService tenantService;
  OrderService orderService;
  // Customers' one-time sign-in codes; its table exists only once AUTH=on has started a server.
  OtpService otpService;
  AuthService authService;

  app::UserController UserController;
  app::ProductController ProductController;
  app::OrderController OrderController;
  app::DeliveryController DeliveryController;
  app::UtilsController UtilsController;
  app::TenantController TenantController;
  app::PartnerController PartnerController;
  app::CustomerController CustomerController;
  app::StockRequestController StockRequestController;
  app::AuthController AuthController;
};

std::unique_ptr<Facade> NewFacade(platform::db::Db& db);

}  // namespace app
