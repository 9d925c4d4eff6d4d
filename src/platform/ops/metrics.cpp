/*
 * Counts requests, latencies and database events in atomics and turns them into Prometheus text
 * when asked. A Registry holds one slot per route plus one for unmatched requests, sized once in
 * its constructor, while db() and ops() are shared by the whole process. Recording takes no lock,
 * and render() reads the same atomics with relaxed loads, so the figures of one scrape may come
 * from slightly different moments.
 */
#include "platform/ops/metrics.hpp"

#include <algorithm>
#include <cstdio>

namespace platform::metrics {
namespace {
constexpr unsigned kFirstStatus = 100;
constexpr unsigned kStatuses = 500;  // 100..599

// Label values are route patterns and methods from the route table, but escape them anyway.
void label(std::string& out, std::string_view v) {
  for (char c : v) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

// Nine significant digits with sign, point and exponent stay well under 32 characters, so `n`
// never exceeds what the buffer holds.
void number(std::string& out, double v) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%.9g", v);
  out.append(buf, static_cast<size_t>(n));
}

void header(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

void sample(std::string& out, const char* name, double v) {
  out += name;
  out += ' ';
  number(out, v);
  out += '\n';
}

void sample(std::string& out, const char* name, int64_t v) {
  out += name;
  out += ' ';
  out += std::to_string(v);
  out += '\n';
}
}  // namespace

// A function-local static is built on first use, under the language's own guard, so code that runs
// during static initialization can count too.
DbCounters& db() {
  static DbCounters counters;
  return counters;
}

OpsCounters& ops() {
  static OpsCounters counters;
  return counters;
}

// Counters of one route. `status` is indexed by status minus 100, and `bucket` has the 14 bounds
// of kBuckets and one slot more for slower requests.
struct Registry::Route {
  std::array<std::atomic<uint64_t>, kStatuses> status{};
  std::array<std::atomic<uint64_t>, kBuckets.size() + 1> bucket{};  // not cumulative; last is +Inf
  std::atomic<uint64_t> sum_ns{0};
};

// routes_ is declared before stats_, so the array is sized from the vector after it was moved in.
// The extra slot at index routes_.size() takes the requests no route matched.
Registry::Registry(std::vector<std::pair<std::string, std::string>> routes, int workers)
    : routes_(std::move(routes)), stats_(new Route[routes_.size() + 1]()), workers_(workers) {}

// Defined here because deleting the Route array needs the complete type, which the header only
// declares.
Registry::~Registry() = default;

void Registry::record(int route, unsigned status, std::chrono::nanoseconds elapsed) {
  // A route of -1, or an index past the table, lands in the last slot instead of outside the
  // array.
  size_t r =
      route >= 0 && static_cast<size_t>(route) < routes_.size() ? static_cast<size_t>(route) : routes_.size();
  Route& s = stats_[r];
  // Statuses outside the table are counted at its ends: 404 goes to index 304, 42 to index 0 and
  // 700 to index 499.
  unsigned code = std::clamp(status, kFirstStatus, kFirstStatus + kStatuses - 1) - kFirstStatus;
  s.status[code].fetch_add(1, std::memory_order_relaxed);
  double seconds = std::chrono::duration<double>(elapsed).count();
  // Finds the first bound not below the time, which matches the inclusive `le` label: 0.003 s goes
  // to index 3 (bound 0.005), and 12 s passes every bound and goes to index 14, the +Inf slot.
  auto b =
      static_cast<size_t>(std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin());
  s.bucket[b].fetch_add(1, std::memory_order_relaxed);
  s.sum_ns.fetch_add(static_cast<uint64_t>(elapsed.count()), std::memory_order_relaxed);
}

// Each call needs one handler_started later, or the waiting gauge stays too high. `waits` only
// adds to the running total of handlers that found no idle lane.
void Registry::handler_queued(bool waits) {
  queued_.fetch_add(1, std::memory_order_relaxed);
  if (waits) {
    waits_.fetch_add(1, std::memory_order_relaxed);
  }
}

void Registry::handler_started(std::chrono::nanoseconds queued) {
  queued_.fetch_sub(1, std::memory_order_relaxed);
  wait_ns_.fetch_add(static_cast<uint64_t>(queued.count()), std::memory_order_relaxed);
}

std::string Registry::render() const {
  std::string out;
  out.reserve(64 * 1024);
  // Leaves the braces open, so that the caller can add `status` or `le` before closing them. The
  // slot past the last route is written with an empty method and the route "unmatched".
  auto labels = [&](size_t r) {
    out += "{method=\"";
    label(out, r < routes_.size() ? routes_[r].first : "");
    out += "\",route=\"";
    label(out, r < routes_.size() ? routes_[r].second : "unmatched");
    out += '"';
  };

  header(out, "http_requests_total", "counter", "Requests answered, by route pattern and status.");
  for (size_t r = 0; r <= routes_.size(); ++r) {
    for (unsigned c = 0; c < kStatuses; ++c) {
      uint64_t n = stats_[r].status[c].load(std::memory_order_relaxed);
      // Only pairs that occurred are written; otherwise each route would add 500 lines to every
      // scrape.
      if (n == 0) {
        continue;
      }
      out += "http_requests_total";
      labels(r);
      out += ",status=\"" + std::to_string(kFirstStatus + c) + "\"} " + std::to_string(n) + '\n';
    }
  }

  header(out, "http_request_duration_seconds", "histogram",
         "Time from a request's arrival to its answer written, by route pattern.");
  for (size_t r = 0; r <= routes_.size(); ++r) {
    const Route& s = stats_[r];
    // The buckets are copied once and the count is derived from the copy, so _count equals the
    // +Inf bucket even while record() runs. The sum is read on its own and may be slightly newer.
    std::array<uint64_t, kBuckets.size() + 1> counts{};
    uint64_t total = 0;
    for (size_t b = 0; b < counts.size(); ++b) {
      counts[b] = s.bucket[b].load(std::memory_order_relaxed);
      total += counts[b];
    }
    if (total == 0) {
      continue;
    }
    uint64_t cumulative = 0;
    for (size_t b = 0; b < counts.size(); ++b) {
      // The format wants each bucket to include the ones below it: stored counts 3, 2, 0 are
      // written as 3, 5, 5.
      cumulative += counts[b];
      out += "http_request_duration_seconds_bucket";
      labels(r);
      out += ",le=\"";
      if (b < kBuckets.size()) {
        number(out, kBuckets[b]);
      } else {
        out += "+Inf";
      }
      out += "\"} " + std::to_string(cumulative) + '\n';
    }
    out += "http_request_duration_seconds_sum";
    labels(r);
    out += "} ";
    number(out, static_cast<double>(s.sum_ns.load(std::memory_order_relaxed)) / 1e9);
    out += "\nhttp_request_duration_seconds_count";
    labels(r);
    out += "} " + std::to_string(cumulative) + '\n';
  }

  header(out, "http_requests_in_flight", "gauge", "Requests being read, handled or answered now.");
  sample(out, "http_requests_in_flight", in_flight_ ? static_cast<int64_t>(in_flight_()) : int64_t{0});

  // Gauges are raised and lowered by other threads, so a negative reading is shown as 0. Use is
  // capped at the open connections, which keeps idle from going negative: 3 open and 5 lanes busy
  // give 3 in use and 0 idle.
  int64_t open = std::max<int64_t>(0, db().open.load(std::memory_order_relaxed));
  int64_t busy = std::max<int64_t>(0, db().lanes_busy.load(std::memory_order_relaxed));
  int64_t in_use = std::min(open, busy);
  header(out, "db_connections_max", "gauge", "Database connections the service may open (DB_POOL_SIZE).");
  sample(out, "db_connections_max", int64_t{workers_});
  header(out, "db_connections_open", "gauge", "Database connections open now.");
  sample(out, "db_connections_open", open);
  header(out, "db_connections_in_use", "gauge",
         "Open database connections running statements or held by a request.");
  sample(out, "db_connections_in_use", in_use);
  header(out, "db_connections_idle", "gauge",
         "Open database connections neither running statements nor held.");
  sample(out, "db_connections_idle", open - in_use);
  header(out, "db_connections_waiting", "gauge",
         "Requests waiting now to start until a connection lane is idle.");
  sample(out, "db_connections_waiting", std::max<int64_t>(0, queued_.load(std::memory_order_relaxed)));
  header(out, "db_connections_waits_total", "counter",
         "Requests that found every connection lane of their thread busy and waited to start.");
  sample(out, "db_connections_waits_total", static_cast<int64_t>(waits_.load(std::memory_order_relaxed)));
  header(out, "db_connections_wait_seconds_total", "counter", "Time requests spent waiting to start.");
  sample(out, "db_connections_wait_seconds_total",
         static_cast<double>(wait_ns_.load(std::memory_order_relaxed)) / 1e9);
  header(out, "db_errors_total", "counter", "Statements and connection attempts that failed.");
  sample(out, "db_errors_total", static_cast<int64_t>(db().errors.load(std::memory_order_relaxed)));
  header(out, "db_round_trips_total", "counter",
         "Round trips that carried the statements of requests outside a transaction.");
  sample(out, "db_round_trips_total", static_cast<int64_t>(db().round_trips.load(std::memory_order_relaxed)));
  header(out, "db_round_trip_requests_total", "counter",
         "Requests' statement groups those round trips carried.");
  sample(out, "db_round_trip_requests_total",
         static_cast<int64_t>(db().round_trip_requests.load(std::memory_order_relaxed)));

  const OpsCounters& o = ops();
  // The cast picks the integer overload of sample(); a uint64_t would be ambiguous between int64_t
  // and double.
  auto count = [](const std::atomic<uint64_t>& c) {
    return static_cast<int64_t>(c.load(std::memory_order_relaxed));
  };
  header(out, "http_worker_wait_timeouts_total", "counter",
         "Requests (or their statements) answered without the database: no lane within WORKER_WAIT_TIMEOUT.");
  sample(out, "http_worker_wait_timeouts_total", count(o.worker_wait_timeouts));
  header(out, "readiness_checks_total", "counter", "Readiness probes answered.");
  sample(out, "readiness_checks_total", count(o.ready_checks));
  header(out, "readiness_failures_total", "counter", "Readiness probes answered 503.");
  sample(out, "readiness_failures_total", count(o.ready_failures));
  // Below zero means there is no replica, and then both series are left out rather than reported
  // as 0. The lag is also left out until it has been measured; 1500 ms is written as 1.5.
  if (int in_use = o.replica_in_use.load(std::memory_order_relaxed); in_use >= 0) {
    header(out, "db_replica_in_use", "gauge",
           "1 while replica reads go to the read replica, 0 to the primary.");
    sample(out, "db_replica_in_use", int64_t{in_use});
    if (int64_t lag = o.replica_lag_ms.load(std::memory_order_relaxed); lag >= 0) {
      header(out, "db_replica_lag_seconds", "gauge",
             "How far the read replica was behind at its last check.");
      sample(out, "db_replica_lag_seconds", static_cast<double>(lag) / 1e3);
    }
  }
  header(out, "log_lines_dropped_total", "counter",
         "Standard output lines dropped because the output was too slow.");
  sample(out, "log_lines_dropped_total", count(o.log_lines_dropped));
  return out;
}

}  // namespace platform::metrics
