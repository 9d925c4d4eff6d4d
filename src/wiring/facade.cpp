/*
 * Builds the whole object graph over one database handle, then sets three callbacks through which
 * parts reach each other after construction. A changed account in the user service revokes that
 * user's tokens, access control looks up a row's owner through the auth repository, and the auth
 * service has one-time codes checked by the OTP service. The callbacks capture `this`, so they
 * hold only while the Facade stays at its address, which the deleted copy and the unique_ptr from
 * NewFacade keep true.
 */
#include "wiring/facade.hpp"

namespace app {

Facade::Facade(platform::db::Db& db)
    : pushClient(push::settings_from_env()),
      access(AccessSettings::from_env()),
      userRepository(db),
      productRepository(db),
      orderRepository(db),
      deliveryRepository(db),
      utilsRepository(db),
      tenantRepository(db),
      partnerRepository(db),
      customerRepository(db),
      stockRequestRepository(db),
      authRepository(db),
      userService(userRepository),
      stockService(db, productRepository, stockRequestRepository),
      tenantService(db, tenantRepository, userRepository, customerRepository, orderRepository),
      orderService(db, orderRepository),
      otpService(db, utilsRepository, customerRepository, otp_settings_from_env()),
      authService(authRepository, access),
      UserController(userService, userRepository),
      ProductController(productRepository),
      OrderController(orderRepository, orderService),
      DeliveryController(deliveryRepository),
      UtilsController(utilsRepository),
      TenantController(tenantRepository, tenantService),
      PartnerController(partnerRepository),
      CustomerController(customerRepository, otpService),
      StockRequestController(stockRequestRepository, stockService),
      AuthController(authService) {
  // A password changed or an account turned "InActive" ends the account's tokens.
  userService.account_changed = [this](int64_t userid) { access.revoke(false, userid); };
  // Whose row an id of the routes reaching rows by their own id is (AUTH=on).
  access.rows = [this](std::string_view kind, int64_t id) -> platform::Result<std::optional<OwnedRow>> {
    auto owner = authRepository.GetRowOwner(kind, id);
    if (!owner) {
      return owner.error();
    }
    // A row that does not exist is an answer, not an error: the caller gets a success holding an
    // empty optional and can tell it from a failed lookup.
    if (!owner->found) {
      return std::optional<OwnedRow>{};
    }
    return std::optional<OwnedRow>(OwnedRow{
        .id = id, .tenantid = owner->tenantid, .customerid = owner->customerid, .roleid = owner->roleid});
  };
  // Customers get a token for a one-time code.
  authService.verify_code = [this](const std::string& contactno, int64_t configid, const std::string& code) {
    return otpService.Verify(contactno, configid, code);
  };
}

std::unique_ptr<Facade> NewFacade(platform::db::Db& db) {
  return std::make_unique<Facade>(db);
}

}  // namespace app
