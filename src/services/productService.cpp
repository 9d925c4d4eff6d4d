/*
 * Builds the product service, which has no operations and only keeps a reference to its
 * repository.
 */
#include "services/productService.hpp"

namespace app {
namespace {

class productService final : public ProductService {
 public:
  explicit productService(ProductRepository& repo) : repo(repo) {}

 private:
  // Not owned; the repository must outlive the service.
  [[maybe_unused]] ProductRepository& repo;
};

}  // namespace

std::unique_ptr<ProductService> NewProductService(ProductRepository& repo) {
  return std::make_unique<productService>(repo);
}

}  // namespace app
