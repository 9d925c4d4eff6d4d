#pragma once
// The admin listener: liveness, readiness and Prometheus metrics (and the API description) on a
// port of their own, off unless ADMIN_PORT is set, bound to ADMIN_ADDRESS (127.0.0.1 by
// default). It has its own I/O thread and two workers, so probes never wait for, or hold, a
// worker of the API.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/db.hpp"
#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/ops/metrics.hpp"

namespace platform::admin {

// Connections the admin listener serves at once; more are closed at once.
constexpr size_t kConnections = 16;
// Descriptors the admin listener holds at most: its connections, a readiness check's database
// connection per worker, its listening socket and event loop.
constexpr size_t kDescriptors = kConnections + 2 + 4;

// kDescriptors when ADMIN_PORT asks for the admin listener, else 0.
size_t descriptors_from_env();

class Admin {
 public:
  // `api`: the routes whose requests the metrics count; `workers`: the API's worker threads;
  // `api_description` and `reference_page` (which must outlive the listener) are served at
  // /openapi.json and /docs when not empty.
  Admin(const http::Router& api, http::Server& server, db::Db& db, int workers,
        std::chrono::milliseconds ready_deadline, std::string api_description,
        std::string_view reference_page = {});
  ~Admin();

  std::optional<std::string> listen(uint16_t port, const std::string& address);
  void start();

  metrics::Registry& registry() { return registry_; }
  // From now on the readiness probe answers 503 "not ready: shutting down".
  void shutting_down() { stopping_ = true; }

 private:
  metrics::Registry registry_;
  db::Db& db_;
  std::chrono::milliseconds ready_deadline_;
  std::atomic<bool> stopping_{false};
  std::string api_description_;
  std::string_view reference_page_;
  http::Router router_;
  std::unique_ptr<http::Server> server_;
};

// Reads ADMIN_PORT, ADMIN_ADDRESS, READY_TIMEOUT_MS and ACCESS_LOG, hooks the counters and the
// access log into `server` (call before it starts) and starts the admin listener when a port is
// set (null otherwise). A port that cannot be bound ends the process.
std::unique_ptr<Admin> from_env(const http::Router& api, http::Server& server, db::Db& db, int workers,
                                std::string api_description, std::string_view reference_page = {});

}  // namespace platform::admin
