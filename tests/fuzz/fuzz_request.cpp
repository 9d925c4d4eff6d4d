// The bytes a connection receives, read as the server reads them, up to the dispatcher.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::http::Router router;
  static platform::http::Dispatcher dispatcher(router);
  static const platform::http::ServerLimits limits = [] {
    platform::http::ServerLimits l;
    l.body_bytes = 4096;  // small enough for the fuzzer to reach
    return l;
  }();
  auto got = platform::http::receive(std::string_view(reinterpret_cast<const char*>(data), size), limits);
  if (got.request) {
    (void)got.request->header("content-type");
    (void)got.request->is_json();
    (void)got.request->query("a");
    (void)dispatcher.begin(*got.request);
  }
  return 0;
}
