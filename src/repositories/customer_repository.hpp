#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/customer.hpp"
#include "platform/db/db.hpp"

namespace app {

// Holds a transaction-scoped advisory lock on `key` until the transaction ends. A duplicate test
// and the insert it guards run under the lock of their natural key ("customer:<contactno>"), so
// a second request for the same key waits and then finds the first one's row.
platform::Status hold_lock(platform::db::Executor& tx, const std::string& key);

// The error a registration of a customer already linked to the tenant fails with.
inline constexpr const char* kCustomerAlreadyAvailable = "Customer Already available";

class CustomerRepository {
 public:
  explicit CustomerRepository(platform::db::Db& db) : db(db) {}

  // ---- customer writes shared with tenant registration (they run in the caller's transaction) ----

  // The customer id for a contact number, 0 when there is none. An empty number finds nobody.
  platform::Result<int64_t> CheckCustomer(platform::db::Executor& tx, const std::string& contactno);
  // The customer id when the customer is linked to the tenant, else 0.
  platform::Result<int64_t> CheckTenantCustomer(platform::db::Executor& tx, int64_t customerid,
                                                int64_t tenantid);
  // Inserts the customer row; the new id is stored in the record.
  platform::Result<int64_t> InsertCustomer(platform::db::Executor& tx, Customers& customer);
  // Inserts the customer's address fields as its primary address (status 0).
  platform::Status InsertPrimaryAddress(platform::db::Executor& tx, const Customers& customer);
  // Inserts a link of the customer to the tenant's store (module and status 0).
  platform::Status InsertTenantCustomer(platform::db::Executor& tx, int64_t customerid, int64_t tenantid,
                                        int64_t locationid);
  // Writes the customer's non-zero stored fields into its row.
  platform::Status UpdateCustomerRow(platform::db::Executor& tx, const Customers& customer);
  // Writes the address's non-zero fields into every saved address of its customer.
  platform::Status UpdateAddresses(platform::db::Executor& tx, const Customerlocations& address);
  // The customer's id and address fields as a customer location (primary flag and status 0).
  static Customerlocations AddressOf(const Customers& customer);

  // ---- accounts and sign-in ----

  // Registration: a new customer with its primary address and tenant link, or a link for an
  // existing one; "Customer Already available" when it is linked to the tenant already. The
  // customer id.
  platform::Result<int64_t> CreateCustomer(Customers& customer);
  // The signed-in customer (configuration 2 with a tenant link); a zero record when none.
  platform::Result<Customers> GetCustomerByContactNo(const std::string& contactno);
  // The customer by id, or by contact number when the id is 0; a zero record when none.
  platform::Result<CustomerInfo> GetCustomer(int64_t customerid, const std::string& contactno);
  // The customer row and its primary address, in one transaction.
  platform::Status UpdateCustomer(const Customers& customer);
  platform::Result<std::vector<CustomerInfo>> SearchCustomer(const std::string& keyword, int64_t tenantid);
  platform::Result<platform::db::Listing<CustomerInfo>> GetTenantCustomers(int64_t tenantid,
                                                                           int64_t locationid, int64_t pageno,
                                                                           int64_t pagesize,
                                                                           const std::string& keyword);

  // ---- addresses and requests ----

  platform::Result<std::optional<std::vector<Customerlocations>>> GetCustomerLocations(int64_t customerid);
  // Inserts the address unless the customer has the same one; -1 for a duplicate, else the
  // customer id.
  platform::Result<int64_t> CreateCustomerLocation(Customerlocations& location);
  // Inserts the request; the stored record with its id.
  platform::Result<CustomerRequest> CreateCustomerRequest(CustomerRequest request);
  // One page of requests (newest first) and the number of matching requests; customer 0 = all.
  struct RequestPage {
    platform::db::Listing<CustomerRequest> requests;
    int64_t total = 0;
  };
  platform::Result<RequestPage> GetCustomerRequests(int64_t customerid, int64_t pageno, int64_t pagesize);

 private:
  platform::db::Db& db;
};

}  // namespace app
