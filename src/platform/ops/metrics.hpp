#pragma once
// Counters for the admin listener's Prometheus page: requests by route and status, latency per
// route, the worker pool and its database connections. Counting is a few relaxed atomic adds on
// the request path; the text is put together only when it is scraped.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::metrics {

// Database figures, counted by the database layer whether or not anything reads them.
struct DbCounters {
  std::atomic<int64_t> open{0};                  // connections open now
  std::atomic<uint64_t> errors{0};               // statements (and connection attempts) that failed
  std::atomic<int64_t> lanes_busy{0};            // connection lanes running statements or held
  std::atomic<uint64_t> round_trips{0};          // shared round trips
  std::atomic<uint64_t> round_trip_requests{0};  // requests whose statements went in them
};
DbCounters& db();

// Events counted where they happen (worker pool, readiness probe, read replica, standard output),
// whether or not anything reads them; the alert rules in monitoring/ watch them.
struct OpsCounters {
  std::atomic<uint64_t> worker_wait_timeouts{0};  // requests that found no free worker in time
  std::atomic<uint64_t> ready_checks{0};          // readiness probes answered
  std::atomic<uint64_t> ready_failures{0};        // ... of them 503
  std::atomic<int> replica_in_use{-1};            // 1 reads go to the replica, 0 to the primary; -1 none
  std::atomic<int64_t> replica_lag_ms{-1};        // replay lag at the last check; -1 not measured
  std::atomic<uint64_t> log_lines_dropped{0};     // standard output lines dropped (output too slow)
};
OpsCounters& ops();

// Latency bucket bounds in seconds (the +Inf bucket comes on top).
inline constexpr std::array<double, 14> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                    0.1,    0.25,  0.5,    1,     2.5,  5,     10};

class Registry {
 public:
  // `routes`: (method, path pattern) in the router's order; `workers`: the database connections
  // (DB_POOL_SIZE).
  Registry(std::vector<std::pair<std::string, std::string>> routes, int workers);
  ~Registry();

  // An answered request: `route` is its index in `routes`, -1 when none matched.
  void record(int route, unsigned status, std::chrono::nanoseconds elapsed);

  // A handler about to start (`waits`: it found no connection lane idle and waits for one), and
  // starting after `queued`.
  void handler_queued(bool waits);
  void handler_started(std::chrono::nanoseconds queued);

  // The requests being read, handled or answered now (read from the server at scrape time).
  void in_flight_source(std::function<size_t()> f) { in_flight_ = std::move(f); }

  // The text exposition format (version 0.0.4).
  std::string render() const;

 private:
  struct Route;
  std::vector<std::pair<std::string, std::string>> routes_;
  std::unique_ptr<Route[]> stats_;  // one per route, then one for requests no route matched
  int workers_;
  std::function<size_t()> in_flight_;
  std::atomic<int64_t> queued_{0};    // handlers waiting to start
  std::atomic<uint64_t> waits_{0};    // handlers that found every connection lane busy
  std::atomic<uint64_t> wait_ns_{0};  // time handlers spent waiting to start
};

}  // namespace platform::metrics
