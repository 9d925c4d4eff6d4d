// Load for the order endpoints over loopback: N client threads, each on its own keep-alive
// connection, send the same request for a fixed number of seconds; prints throughput and
// latency percentiles. bench/orders.sh prepares the database and the server.
//
//   orders_bench PORT SECONDS CLIENTS METHOD TARGET [BODY]
// "@C" in the body is replaced by the client's number (1..CLIENTS), so each client can act for
// a tenant of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connect_to(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Sends one request and reads one response; returns the status, 0 when the connection failed.
int exchange(int s, const std::string& request, std::string& buf) {
  size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = ::send(s, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return 0;
    }
    sent += static_cast<size_t>(n);
  }
  buf.clear();
  size_t header_end = std::string::npos;
  size_t length = 0;
  char chunk[16384];
  for (;;) {
    if (header_end == std::string::npos) {
      header_end = buf.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        std::string head = buf.substr(0, header_end);
        for (char& c : head) {
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        auto p = head.find("content-length:");
        length = p == std::string::npos ? 0 : std::strtoul(head.c_str() + p + 15, nullptr, 10);
      }
    }
    if (header_end != std::string::npos && buf.size() >= header_end + 4 + length) {
      return std::atoi(buf.c_str() + 9);
    }
    ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
    if (n <= 0) {
      return 0;
    }
    buf.append(chunk, static_cast<size_t>(n));
  }
}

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
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!b.empty()) {
      r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(b.size()) + "\r\n";
    }
    return r + "\r\n" + b;
  };

  auto stop_at =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
  std::atomic<long> failures{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      std::string buf, request = request_of(c);
      int s = connect_to(port);
      while (s >= 0 && Clock::now() < stop_at) {
        auto t0 = Clock::now();
        int status = exchange(s, request, buf);
        auto t1 = Clock::now();
        if (status == 0) {
          ::close(s);
          s = connect_to(port);
          ++failures;
          continue;
        }
        if (status != 200) {
          ++failures;
        }
        latencies[static_cast<size_t>(c)].push_back(
            std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
      if (s >= 0) {
        ::close(s);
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
