/*
 * Lets callers obtain and destroy a product service through an interface that has no other
 * operations.
 */
#pragma once
#include <memory>

#include "repositories/productRepository.hpp"

namespace app {

class ProductService {
 public:
  virtual ~ProductService() = default;
};

std::unique_ptr<ProductService> NewProductService(ProductRepository& repo);

}  // namespace app
