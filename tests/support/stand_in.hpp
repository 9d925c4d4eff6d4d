/*
 * Serves HTTP on a background thread that lives as long as the object: a test points its client at
 * base(), picks the status with answer_with() and inspects seen() afterwards. The test thread and
 * the serving thread share the recorded requests under a mutex, and the status and stop flag as
 * atomics. form_value picks one field out of a form body such as a recorded one.
 */
#pragma once
// A stand-in for an outside HTTP service (the SMS provider): listens on a loopback port of its
// own, records each request and answers it with the status set, one request per connection.
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class StandIn {
 public:
  struct Seen {
    std::string method, target, content_type, body;
  };

  // Port 0 lets the system choose a free port; the acceptor already listens before the thread
  // starts, so base() is usable at once.
  StandIn() : acceptor_(ioc_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { run(); });
  }
  ~StandIn() {
    // Set before the wake-up connection: accept() blocks, and once that connection releases it the
    // loop must find the flag set, or join() would wait on another accept.
    stop_ = true;
    try {
      boost::asio::ip::tcp::socket wake(ioc_);
      wake.connect(acceptor_.local_endpoint());
    } catch (...) {
    }
    thread_.join();
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  std::string base() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  std::vector<Seen> seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }
  void answer_with(unsigned status) { status_ = status; }

 private:
  void run() {
    namespace http = boost::beast::http;
    while (!stop_) {
      boost::asio::ip::tcp::socket socket(ioc_);
      boost::beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stop_) {
        continue;
      }
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> req;
      http::read(socket, buffer, req, ec);
      if (ec) {
        continue;
      }
      {
        // Recorded before the answer is written, so a client that has its response can rely on
        // seen() holding the request.
        std::lock_guard lock(mu_);
        seen_.push_back({std::string(req.method_string()), std::string(req.target()),
                         std::string(req[http::field::content_type]), req.body()});
      }
      http::response<http::string_body> res{static_cast<http::status>(status_.load()), 11};
      res.set(http::field::content_type, "application/json");
      res.set(http::field::connection, "close");
      res.body() = R"({"ok":true})";
      res.prepare_payload();
      http::write(socket, res, ec);
      socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
    }
  }

  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned> status_{200};
  std::mutex mu_;
  std::vector<Seen> seen_;
};

// The value of `name` in a form-encoded body, percent-decoded.
inline std::string form_value(const std::string& body, const std::string& name) {
  size_t at = 0;
  while (at <= body.size()) {
    size_t end = body.find('&', at);
    std::string pair = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Matching at position 0 with the "=" included keeps "to" from matching "token=1".
    if (pair.rfind(name + "=", 0) == 0) {
      std::string raw = pair.substr(name.size() + 1), out;
      for (size_t i = 0; i < raw.size(); ++i) {
        // "%2B1+2" gives "+1 2": a decoded character is not examined again, and an escape cut
        // short at the end is copied as it stands.
        if (raw[i] == '%' && i + 2 < raw.size()) {
          out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          out += raw[i] == '+' ? ' ' : raw[i];
        }
      }
      return out;
    }
    if (end == std::string::npos) {
      break;
    }
    at = end + 1;
  }
  return {};
}

}  // namespace testing_support
