// What the metrics add to one request, without the noise of a shared machine's load: two threads
// (the I/O threads) run the counting of a request a million times each on one registry, as the
// server does with the admin listener on.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/ops/metrics.hpp"

int main() {
  std::vector<std::pair<std::string, std::string>> routes;
  for (int i = 0; i < 124; ++i) {
    routes.emplace_back("GET", "/live/api/route" + std::to_string(i));
  }
  platform::metrics::Registry registry(routes, 8);
  constexpr int kRequests = 1000000;
  auto one_thread = [&](int seed) {
    for (int i = 0; i < kRequests; ++i) {
      auto started = std::chrono::steady_clock::now();
      registry.handler_queued(false);
      registry.handler_started(std::chrono::steady_clock::now() - started);
      registry.record((i + seed) % 124, 200, std::chrono::steady_clock::now() - started);
    }
  };
  auto start = std::chrono::steady_clock::now();
  std::thread a(one_thread, 0), b(one_thread, 7);
  a.join();
  b.join();
  double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.0f ns of wall time per request counted (2 threads, %d requests each)\n", ns / kRequests,
              kRequests);
  auto render_start = std::chrono::steady_clock::now();
  std::string page = registry.render();
  double render_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - render_start).count();
  std::printf("one scrape: %.2f ms, %zu bytes\n", render_ms, page.size());
}
