#include "wiring/facade.hpp"

namespace app {

Facade::Facade(platform::db::Db& db)
    : pushClient(push::settings_from_env()),
      userRepository(db),
      productRepository(db),
      orderRepository(db),
      deliveryRepository(db),
      utilsRepository(db),
      tenantRepository(db),
      partnerRepository(db),
      customerRepository(db),
      stockRequestRepository(db),
      userService(userRepository),
      stockService(db, productRepository, stockRequestRepository),
      tenantService(db, tenantRepository, userRepository, customerRepository, orderRepository),
      orderService(db, orderRepository),
      otpService(db, utilsRepository, customerRepository, otp_settings_from_env()),
      UserController(userService, userRepository),
      ProductController(productRepository),
      OrderController(orderRepository, orderService),
      DeliveryController(deliveryRepository),
      UtilsController(utilsRepository),
      TenantController(tenantRepository, tenantService),
      PartnerController(partnerRepository),
      CustomerController(customerRepository, otpService),
      StockRequestController(stockRequestRepository, stockService) {}

std::unique_ptr<Facade> NewFacade(platform::db::Db& db) {
  return std::make_unique<Facade>(db);
}

}  // namespace app
