#pragma once
// The HTTP/1.1 server: one coroutine per connection on a small set of I/O threads; each handler
// runs on the same threads on a stack of its own, with one of `workers` database connection lanes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/router.hpp"

namespace platform::metrics {
class Registry;
}

namespace platform::http {

class Idempotency;

struct ServerLimits {
  size_t body_bytes = 4 * 1024 * 1024;  // larger bodies answer 413
  size_t header_bytes = 4096;           // larger request heads answer 431
  // A connection is closed when a request head takes longer than this from its first byte (or,
  // for a new connection, from the accept), ...
  std::chrono::milliseconds header_timeout = std::chrono::seconds(10);
  // ... when a body takes longer than this, or an answer takes as long to be taken, ...
  std::chrono::milliseconds body_timeout = std::chrono::seconds(30);
  // ... or when no next request starts this long after an answer.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(60);
  // Connections accepted beyond this many open ones are closed at once.
  size_t max_connections = 10000;
  // A request that waits longer than this for a connection lane runs without one: every
  // statement fails at once, so it gets its route's usual database-error answer.
  std::chrono::milliseconds worker_wait = std::chrono::seconds(30);
};

// Descriptors the process keeps for itself beside its client and database connections: the
// standard streams, event loops and listening sockets, an accepted connection on its way to being
// refused, and files and sockets libraries open for a moment.
constexpr size_t kOwnDescriptors = 32;

// Descriptors the event loops of `io_threads` I/O threads take beyond the two that
// kOwnDescriptors counts (each loop's epoll, wake-up and timer descriptors).
constexpr size_t loop_descriptors(int io_threads) {
  return io_threads > 2 ? 3 * static_cast<size_t>(io_threads - 2) : 0;
}

// The client connections the descriptor limit (RLIMIT_NOFILE) leaves room for once `reserved`
// descriptors are kept aside, and at most `configured`: a connection beyond it is closed at once,
// so that the database connections and the server itself always find a descriptor.
struct ConnectionBudget {
  size_t connections = 0;  // the cap to serve with
  size_t limit = 0;        // the descriptor limit, 0 when there is none
  size_t reserved = 0;
  bool by_limit = false;  // the limit, not `configured`, set the cap
};
ConnectionBudget connection_budget(size_t configured, size_t reserved);

// One request read from the bytes a connection receives, as the server reads it: the request,
// or the answer that refuses its framing, or neither while more bytes are needed. For tests.
struct Received {
  std::optional<Request> request;
  std::optional<Response> refusal;
};
Received receive(std::string_view bytes, const ServerLimits& limits = {});

class Server {
 public:
  Server(const Router& router, int workers, int io_threads, ServerLimits limits = {});
  ~Server();

  // Binds and listens on every IPv4 interface (or on `address` when given); the error text on failure.
  std::optional<std::string> listen(uint16_t port, const std::string& address = {});
  // Before start(): counts every answered request in `metrics` (when not null) and writes the
  // access log line for it (when `access_log`).
  void observe(metrics::Registry* metrics, bool access_log);
  // Before start(): the routes marked `idempotent` take an Idempotency-Key, kept in `store`.
  void take_idempotency_keys(Idempotency& store);
  // Before start(): the routes marked `signin` go through `throttle`.
  void throttle_signins(SigninThrottle& throttle);
  // Requests being read, handled or answered now.
  size_t in_flight() const;
  // Starts accepting and serving on the I/O threads; returns at once.
  void start();
  // Stops accepting, answers every later request with "Connection: close", and waits until no
  // request is in flight or `timeout` has passed. Returns whether every request finished.
  bool drain(std::chrono::milliseconds timeout);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
