#pragma once
// The HTTP/1.1 server: one coroutine per connection on a small set of I/O threads; handlers
// run on the worker pool, whose size is also the number of database connections.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/router.hpp"

namespace platform::http {

struct ServerLimits {
  size_t body_bytes = 4 * 1024 * 1024;  // larger bodies answer 413
  size_t header_bytes = 4096;           // larger request heads answer 431
};

class Server {
 public:
  Server(const Router& router, int workers, int io_threads, ServerLimits limits = {});
  ~Server();

  // Binds and listens on every IPv4 interface; the error text on failure.
  std::optional<std::string> listen(uint16_t port);
  // Starts accepting and serving on the I/O threads; returns at once.
  void start();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
