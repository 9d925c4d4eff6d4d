/*
 * Runs a second HTTP server beside the API's, with a router of its own, and ties both to one
 * metrics registry. from_env reads the port first: without a usable one it only sets up the access
 * log on the API server and returns null; otherwise it builds the Admin, hands its registry to the
 * API server, then binds and starts. The handlers capture `this` and the in-flight callback holds
 * the API server by reference, so the API server has to outlive the scrapes.
 */
#include "platform/ops/admin.hpp"

#include "platform/json/text.hpp"
#include "platform/ops/config.hpp"
#include "platform/ops/log.hpp"

namespace platform::admin {
namespace {
constexpr int kWorkers = 2;  // kDescriptors counts a readiness check on each

http::Response plain(unsigned status, std::string body,
                     std::string content_type = "text/plain; charset=utf-8") {
  http::Response r;
  r.status = status;
  r.content_type = std::move(content_type);
  r.body = std::move(body);
  return r;
}

}  // namespace

Admin::Admin(const http::Router& api, http::Server& server, db::Db& db, int workers,
             std::chrono::milliseconds ready_deadline, std::string api_description,
             std::string_view reference_page)
    : registry_(api.routes(), workers),
      db_(db),
      ready_deadline_(ready_deadline),
      api_description_(std::move(api_description)),
      reference_page_(reference_page) {
  registry_.in_flight_source([&server] { return server.in_flight(); });
  router_.add("GET", "/livez", [](const http::Request&) { return plain(200, "ok\n"); });
  router_.add("GET", "/readyz", [this](const http::Request&) {
    // Tested before the database is asked, so a probe during shutdown fails without opening or
    // waiting for anything. It still counts as both a check and a failure.
    if (stopping_) {
      metrics::ops().ready_checks.fetch_add(1, std::memory_order_relaxed);
      metrics::ops().ready_failures.fetch_add(1, std::memory_order_relaxed);
      return plain(503, "not ready: shutting down\n");
    }
    Status st = db_.check(ready_deadline_);
    metrics::ops().ready_checks.fetch_add(1, std::memory_order_relaxed);
    if (!st) {
      metrics::ops().ready_failures.fetch_add(1, std::memory_order_relaxed);
    }
    return st ? plain(200, "ready\n") : plain(503, "not ready: " + st.error().message + "\n");
  });
  router_.add("GET", "/metrics", [this](const http::Request&) {
    return plain(200, registry_.render(), "text/plain; version=0.0.4; charset=utf-8");
  });
  // An empty description or page adds no route at all, rather than one that answers an empty body.
  if (!api_description_.empty()) {
    router_.add("GET", "/openapi.json",
                [this](const http::Request&) { return plain(200, api_description_, "application/json"); });
  }
  if (!reference_page_.empty()) {
    router_.add("GET", "/docs", [this](const http::Request&) {
      auto r = plain(200, std::string(reference_page_), "text/html; charset=utf-8");
      // The page's script is inlined; what it would still fetch from elsewhere (the renderer's
      // attribution logo) the browser is told not to, so viewing it reaches no other host.
      r.headers.emplace_back("Content-Security-Policy", "img-src 'self' data:; connect-src 'self'");
      return r;
    });
  }
  // The cap is the same constant kDescriptors is built from: 16 connections + 2 checks + 4 = 22
  // descriptors.
  http::ServerLimits limits;
  limits.max_connections = kConnections;
  server_ = std::make_unique<http::Server>(router_, kWorkers, 1, limits);
}

Admin::~Admin() = default;

std::optional<std::string> Admin::listen(uint16_t port, const std::string& address) {
  return server_->listen(port, address);
}

void Admin::start() {
  server_->start();
}

size_t descriptors_from_env() {
  auto port = config::env_int("ADMIN_PORT", 0);
  // Must accept the same range as from_env, so that descriptors are counted exactly when the
  // listener is built; 70000 gives 0 here and null there.
  return port > 0 && port <= 65535 ? kDescriptors : 0;
}

std::unique_ptr<Admin> from_env(const http::Router& api, http::Server& server, db::Db& db, int workers,
                                std::string api_description, std::string_view reference_page) {
  bool access_log = config::env_flag("ACCESS_LOG", false);
  auto port = config::env_int("ADMIN_PORT", 0);
  if (port <= 0 || port > 65535) {
    server.observe(nullptr, access_log);
    return nullptr;
  }
  auto deadline = std::chrono::milliseconds(config::env_int("READY_TIMEOUT_MS", 1000));
  auto admin =
      std::make_unique<Admin>(api, server, db, workers, deadline, std::move(api_description), reference_page);
  // The server receives a pointer into the Admin, so the returned object must live as long as the
  // server may record through it.
  server.observe(&admin->registry(), access_log);
  // An engaged result is the error. The range test above keeps the cast from truncating the port.
  if (auto err = admin->listen(static_cast<uint16_t>(port), config::env_or("ADMIN_ADDRESS", "127.0.0.1"))) {
    log::fatal("Admin listener failed to start:" + *err);
  }
  admin->start();
  return admin;
}

}  // namespace platform::admin
