/*
 * Builds the stock request service, which has no operations and only keeps references to a
 * repository and to the product service.
 */
#include "services/stockrequestService.hpp"

namespace app {
namespace {

class stockRequestService final : public StockRequestService {
 public:
  stockRequestService(StockRequestRepository& repo, ProductService& productService)
      : repo(repo), productService(productService) {}

 private:
  // Neither this nor the product service is owned, so both must outlive this object.
  [[maybe_unused]] StockRequestRepository& repo;
  [[maybe_unused]] ProductService& productService;
};

}  // namespace

std::unique_ptr<StockRequestService> NewStockRequestService(StockRequestRepository& repo,
                                                            ProductService& productService) {
  return std::make_unique<stockRequestService>(repo, productService);
}

}  // namespace app
