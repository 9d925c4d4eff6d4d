#pragma once
#include <string>

#include "models/tenant.hpp"
#include "models/user.hpp"
#include "platform/db/db.hpp"
#include "repositories/customer_repository.hpp"
#include "repositories/order_repository.hpp"
#include "repositories/tenant_repository.hpp"
#include "repositories/user_repository.hpp"

namespace app {

// Tenant registration: one rule over tenants, stores, order numbering, accounts and customers.
class TenantService {
 public:
  TenantService(platform::db::Db& db, TenantRepository& tenants, UserRepository& users,
                CustomerRepository& customers, OrderRepository& orders)
      : db(db), tenants(tenants), users(users), customers(customers), orders(orders) {}

  // The error a registration with a contact number that a tenant already has fails with (a
  // conflict).
  static constexpr const char* kTenantExists = "Tenant Already Exists";

  // Registers the tenant in one transaction: tenant, first store, numbering row, owner account
  // (without a password, so the first web sign-in asks for one), the owner's customer record and
  // its link to the store. The owner as answered; "Tenant Already Exists" (a conflict) or the
  // failed step's text otherwise.
  platform::Result<UserInfo> CreateTenantUser(Tenants tenant);

 private:
  platform::db::Db& db;
  TenantRepository& tenants;
  UserRepository& users;
  CustomerRepository& customers;
  OrderRepository& orders;
};

}  // namespace app
