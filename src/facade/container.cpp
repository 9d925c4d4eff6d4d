/*
 * Wires the application together: for each domain it builds a repository over the database handle,
 * a service over the repository and a controller over the service. Each layer is handed a
 * reference to the one below, so that order is required within a domain. The repositories and
 * services live in one shared block, which the returned facade keeps alive beside its controllers.
 * The database handle is borrowed and must outlive them all.
 */
#include "facade/container.hpp"

namespace app {

// Members are destroyed in reverse order of declaration, so each service goes before the
// repository it was built on, and the stock request service before the product service. Keep that
// order when adding a domain.
struct Facade::Parts {
  std::unique_ptr<UserRepository> userRepository;
  std::unique_ptr<UserService> userService;
  std::unique_ptr<ProductRepository> productRepository;
  std::unique_ptr<ProductService> productService;
  std::unique_ptr<OrderRepository> orderRepository;
  std::unique_ptr<OrderService> orderService;
  std::unique_ptr<DeliveriesRepository> deliveriesRepository;
  std::unique_ptr<DeliveriesService> deliveriesService;
  std::unique_ptr<UtilsRepository> utilsRepository;
  std::unique_ptr<UtilsService> utilsService;
  std::unique_ptr<TenantRepository> tenantRepository;
  std::unique_ptr<TenantService> tenantService;
  std::unique_ptr<PartnerRepository> partnerRepository;
  std::unique_ptr<PartnerService> partnerService;
  std::unique_ptr<CustomerRepository> customerRepository;
  std::unique_ptr<CustomerService> customerService;
  std::unique_ptr<StockRequestRepository> stockRequestRepository;
  std::unique_ptr<StockRequestService> stockRequestService;
};

Facade NewFacade(platform::db::Db& db) {
  // The parts sit on the heap, so the references taken below stay valid when the pointer is moved.
  auto p = std::make_shared<Facade::Parts>();
  Facade f;

  p->userRepository = NewUserRepository(db);
  p->userService = NewUserService(*p->userRepository);
  f.UserController = NewUserController(*p->userService);

  p->productRepository = NewProductRepository(db);
  p->productService = NewProductService(*p->productRepository);
  f.ProductController = NewProductController(*p->productService);

  p->orderRepository = NewOrderRepository(db);
  p->orderService = NewOrderService(*p->orderRepository);
  f.OrderController = NewOrderController(*p->orderService);

  p->deliveriesRepository = NewDeliveriesRepository(db);
  p->deliveriesService = NewDeliveriesService(*p->deliveriesRepository);
  f.DeliveriesController = NewDeliveriesController(*p->deliveriesService);

  p->utilsRepository = NewUtilsRepository(db);
  p->utilsService = NewUtilsService(*p->utilsRepository);
  f.UtilsController = NewUtilsController(*p->utilsService);

  p->tenantRepository = NewTenantRepository(db);
  p->tenantService = NewTenantService(*p->tenantRepository);
  f.TenantController = NewTenantController(*p->tenantService);

  p->partnerRepository = NewPartnerRepository(db);
  p->partnerService = NewPartnerService(*p->partnerRepository);
  f.PartnerController = NewPartnerController(*p->partnerService);

  p->customerRepository = NewCustomerRepository(db);
  p->customerService = NewCustomerService(*p->customerRepository);
  f.CustomerController = NewCustomerController(*p->customerService);

  // The stock request service books received stock through the products domain's service.
  p->stockRequestRepository = NewStockRequestRepository(db);
  // Needs the product service as well as its own repository, so this block must come after the
  // products block; earlier, the pointer would still be null.
  p->stockRequestService = NewStockRequestService(*p->stockRequestRepository, *p->productService);
  f.StockRequestController = NewStockRequestController(*p->stockRequestService);

  // Without this the parts would be destroyed on return, and the controllers would be left with
  // dangling references, as UserController keeps one to its service.
  f.parts = std::move(p);
  return f;
}

}  // namespace app
