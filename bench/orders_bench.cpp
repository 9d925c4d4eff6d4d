// Load for the order endpoints over loopback: N client threads, each on its own keep-alive
// connection, send the same request for a fixed number of seconds; prints throughput and
// latency percentiles. bench/orders.sh prepares the database and the server.
//
//   orders_bench PORT SECONDS CLIENTS METHOD TARGET [BODY]
// "@C" in the body is replaced by the client's number (1..CLIENTS), so each client can act for
// a tenant of its own. With IDEMPOTENCY_KEYS=1 every request carries an Idempotency-Key of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace {

using Clock = std::chrono::steady_clock;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// One client's keep-alive connection, opened again after a failed exchange.
class connection {
 public:
  explicit connection(int port)
      : endpoint_(boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)) {}

  // True when connected, connecting first when needed.
  bool open() {
    if (stream_) {
      return true;
    }
    beast::error_code ec;
    stream_.emplace(io_);
    stream_->connect(endpoint_, ec);
    if (ec) {
      stream_.reset();
      return false;
    }
    stream_->socket().set_option(tcp::no_delay(true), ec);  // best effort
    buffer_.clear();
    return true;
  }

  // Sends the request and reads the response; returns the status, 0 when the connection failed
  // (it is closed then, for open() to connect again).
  int exchange(const http::request<http::string_body>& request) {
    beast::error_code ec;
    http::write(*stream_, request, ec);
    http::response<http::string_body> response;
    if (!ec) {
      http::read(*stream_, buffer_, response, ec);
    }
    if (ec) {
      stream_.reset();
      return 0;
    }
    return static_cast<int>(response.result_int());
  }

 private:
  boost::asio::io_context io_;
  tcp::endpoint endpoint_;
  std::optional<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s PORT SECONDS CLIENTS METHOD TARGET [BODY]\n", argv[0]);
    return 2;
  }
  int port = std::atoi(argv[1]);
  double seconds = std::atof(argv[2]);
  int clients = std::max(1, std::atoi(argv[3]));
  std::string method = argv[4], target = argv[5], body = argc > 6 ? argv[6] : "";
  auto request_of = [&](int client) {
    std::string b = body;
    for (auto p = b.find("@C"); p != std::string::npos; p = b.find("@C")) {
      b.replace(p, 2, std::to_string(client + 1));
    }
    http::request<http::string_body> r;
    r.method_string(method);
    r.target(target);
    r.version(11);
    r.set(http::field::host, "127.0.0.1");
    if (!b.empty()) {
      r.set(http::field::content_type, "application/json");
      r.content_length(b.size());
      r.body() = std::move(b);
    }
    return r;
  };

  auto stop_at =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
  std::atomic<long> failures{0};
  const char* keys = std::getenv("IDEMPOTENCY_KEYS");
  bool keyed = keys != nullptr && std::string(keys) == "1";
  std::string run_id = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      auto request = request_of(c);
      connection conn(port);
      long sent = 0;
      while (conn.open() && Clock::now() < stop_at) {
        if (keyed) {
          request.set("Idempotency-Key", run_id + "-" + std::to_string(c) + "-" + std::to_string(sent++));
        }
        auto t0 = Clock::now();
        int status = conn.exchange(request);
        auto t1 = Clock::now();
        if (status == 0) {
          ++failures;
          continue;
        }
        if (status != 200) {
          ++failures;
        }
        latencies[static_cast<size_t>(c)].push_back(
            std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  std::vector<double> all;
  for (auto& l : latencies) {
    all.insert(all.end(), l.begin(), l.end());
  }
  std::sort(all.begin(), all.end());
  auto pct = [&](double p) {
    return all.empty() ? 0.0 : all[static_cast<size_t>(p * double(all.size() - 1))];
  };
  std::printf(
      "%s %s: %zu requests in %.1f s with %d clients = %.0f req/s; latency ms p50 %.2f p95 %.2f p99 %.2f; "
      "non-200 %ld\n",
      method.c_str(), target.c_str(), all.size(), seconds, clients, double(all.size()) / seconds, pct(0.50),
      pct(0.95), pct(0.99), failures.load());
  return failures.load() == 0 ? 0 : 1;
}
