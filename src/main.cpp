// Process entry: configuration, database, schema step, routes, server, and the shutdown that
// keeps serving for two seconds after SIGINT or SIGTERM, then lets the requests in flight finish.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "models/stock_request.hpp"
#include "platform/http/idempotency.hpp"
#include "platform/http/server.hpp"
#include "platform/ops/admin.hpp"
#include "platform/ops/config.hpp"
#include "platform/ops/log.hpp"
#include "repositories/order_repository.hpp"
#include "services/revocations.hpp"
#include "wiring/connect.hpp"
#include "wiring/facade.hpp"
#include "wiring/routes.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

sigset_t shutdown_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

std::chrono::seconds seconds_setting(const char* name, int64_t fallback) {
  return std::chrono::seconds(platform::config::env_int(name, fallback));
}

[[noreturn]] void gracefulShutdown(platform::http::Server& server, platform::admin::Admin* admin) {
  sigset_t set = shutdown_signals();
  int sig = 0;
  sigwait(&set, &sig);
  if (admin != nullptr) {
    admin->shutting_down();  // readiness fails from now on, so load balancers stop sending
  }
  platform::log::console("");
  platform::log::console("Shutting down gracefully...");
  // Further signals stay blocked and pending: they cannot shorten the pause.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Then no new connections, and the requests in flight get their answers.
  server.drain(seconds_setting("SHUTDOWN_DRAIN_TIMEOUT", 10));
  platform::log::console("Shutdown complete.");
  platform::log::flush();
  std::fflush(stdout);
  std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
  // Sanitized builds: memory no longer reachable is reported (and fails the exit) before the quick exit.
  __lsan_do_leak_check();
#endif
  std::_Exit(0);
}

}  // namespace

int main() {
  platform::config::load_env_file(".env");

  // Every thread inherits these: the signals reach only the sigwait below, and a peer that
  // closes its socket does not end the process.
  sigset_t set = shutdown_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);

  platform::http::Router router;

  platform::log::console("🌐 Connecting to databases...");
  app::Connect();
  platform::log::console("✅ Database connections established!");

  // The tables (and the index) the service keeps in shape itself; a failure here does not stop
  // start-up.
  (void)platform::db::migrate<app::StockRequest>(*app::DB);
  platform::http::Idempotency keys(*app::DB, {.ttl = seconds_setting("IDEMPOTENCY_TTL", 24 * 3600),
                                              .wait = seconds_setting("WORKER_WAIT_TIMEOUT", 30)});
  (void)keys.prepare();
  (void)app::OrderRepository::prepare_listing_index(*app::DB);
  app::DB->release_thread_connection();

  std::unique_ptr<app::Facade> facade = app::NewFacade(*app::DB);
  if (!facade->access.settings().problem.empty()) {
    platform::log::fatal("Access control: " + facade->access.settings().problem);
  }
  if (!facade->access.settings().warning.empty()) {
    platform::log::line(facade->access.settings().warning);
  }
  bool auth = platform::config::env_flag("AUTH", false);
  std::optional<app::Revocations> revocations;
  if (auth) {
    if (auto made = facade->otpService.prepare(); !made) {
      platform::log::line("customer_codes table not prepared: " + made.error().text());
    }
    revocations.emplace(*app::DB, facade->access, app::Revocations::refresh_from_env());
    if (auto made = revocations->prepare(); !made) {
      platform::log::line("token_revocations table not prepared: " + made.error().text());
    }
    app::DB->release_thread_connection();
  }
  app::RegisterRoutes(router, *facade, {.auth = auth});

  auto port = static_cast<uint16_t>(platform::config::env_int("LISTEN_PORT", 1122));
  platform::http::set_max_page_size(platform::config::env_int("MAX_PAGE_SIZE", 0));
  platform::http::ServerLimits limits;
  limits.header_timeout = seconds_setting("HTTP_HEADER_TIMEOUT", 10);
  limits.body_timeout = seconds_setting("HTTP_BODY_TIMEOUT", 30);
  limits.idle_timeout = seconds_setting("HTTP_IDLE_TIMEOUT", 60);
  limits.worker_wait = seconds_setting("WORKER_WAIT_TIMEOUT", 30);
  // The I/O threads, each with an event loop of its own, read and write the connections and run
  // the handlers.
  auto io_threads =
      static_cast<int>(std::clamp<int64_t>(platform::config::env_int("HTTP_THREADS", 2), 1, 256));
  // Every database connection a lane may open, reconnects included, has its descriptor kept
  // aside; client connections get what the descriptor limit leaves, so that no request already
  // accepted fails for want of one.
  size_t reserved = platform::http::kOwnDescriptors + platform::http::loop_descriptors(io_threads) +
                    app::DB->descriptors(static_cast<size_t>(app::PoolSize())) +
                    platform::admin::descriptors_from_env();
  auto budget = platform::http::connection_budget(
      static_cast<size_t>(platform::config::env_int("HTTP_MAX_CONNECTIONS", 10000)), reserved);
  limits.max_connections = budget.connections;
  if (budget.by_limit) {
    platform::log::console("Client connections: at most " + std::to_string(budget.connections) +
                           " (descriptor limit " + std::to_string(budget.limit) + ", " +
                           std::to_string(budget.reserved) +
                           " kept for the server and its database connections)");
  }
  platform::http::Server server(router, app::PoolSize(), io_threads, limits);
  server.take_idempotency_keys(keys);
  platform::http::ThrottleSettings throttling = platform::http::throttle_settings_from_env();
  platform::http::SigninThrottle throttle(throttling);
  if (throttling.on) {
    server.throttle_signins(throttle);
  }
  keys.start_sweeping();
  if (revocations) {
    revocations->start();
  }
  auto admin = platform::admin::from_env(router, server, *app::DB, app::PoolSize(),
                                         platform::http::openapi_document(router, app::ApiDescription()),
                                         app::reference_page());
  if (auto err = server.listen(port)) {
    platform::log::fatal("Server failed to start:" + *err);
  }
  server.start();

  gracefulShutdown(server, admin.get());
}
