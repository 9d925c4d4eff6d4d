/*
 * Lets callers obtain and destroy a stock request service through an interface without other
 * operations; building one requires an existing product service.
 */
#pragma once
#include <memory>

#include "repositories/stockrequestRepository.hpp"
#include "services/productService.hpp"

namespace app {

class StockRequestService {
 public:
  virtual ~StockRequestService() = default;
};

std::unique_ptr<StockRequestService> NewStockRequestService(StockRequestRepository& repo,
                                                            ProductService& productService);

}  // namespace app
