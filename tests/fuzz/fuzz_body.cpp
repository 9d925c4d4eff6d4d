// The JSON reader into the records that request bodies are read into. The first byte picks the
// record; a document that reads is written back out, which must not fail either.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "models/customer.hpp"
#include "models/delivery.hpp"
#include "models/order.hpp"
#include "models/product.hpp"
#include "models/stock.hpp"
#include "models/stock_request.hpp"
#include "models/tenant.hpp"
#include "models/tenant_location.hpp"
#include "models/user.hpp"
#include "platform/json/json.hpp"

namespace {

template <class T>
void read_into(std::string_view text) {
  T value{};
  if (platform::decode(text, value) == platform::Decoded::ok) {
    (void)platform::json::encode(value);
  }
}

using Reader = void (*)(std::string_view);
constexpr Reader kReaders[] = {
    read_into<app::Orders>,
    read_into<app::OrderWrapper>,
    read_into<app::Customers>,
    read_into<app::Customerlocations>,
    read_into<app::CustomerRequest>,
    read_into<std::vector<app::Deliveries>>,
    read_into<app::UpdateDeliveryStatus>,
    read_into<app::Products>,
    read_into<app::Productvariant>,
    read_into<app::Productlocations>,
    read_into<std::vector<app::Productlocations>>,
    read_into<std::vector<app::Productstock>>,
    read_into<app::StockRequest>,
    read_into<app::StockRequestUpdate>,
    read_into<app::Tenants>,
    read_into<app::Tenantlocations>,
    read_into<app::CreateTenantCustomerRequest>,
    read_into<app::User>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  kReaders[data[0] % std::size(kReaders)](text);
  return 0;
}
