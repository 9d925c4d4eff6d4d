#include "wiring/facade.hpp"

namespace app {

Facade::Facade(platform::db::Db& db)
    : userRepository(db),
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
      UserController(userService, userRepository),
      ProductController(productRepository),
      OrderController(orderRepository),
      DeliveryController(deliveryRepository),
      UtilsController(utilsRepository),
      TenantController(tenantRepository, customerRepository),
      PartnerController(partnerRepository),
      CustomerController(customerRepository),
      StockRequestController(stockRequestRepository, stockService) {}

std::unique_ptr<Facade> NewFacade(platform::db::Db& db) {
  return std::make_unique<Facade>(db);
}

}  // namespace app
