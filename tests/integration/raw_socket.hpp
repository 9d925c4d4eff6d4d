#pragma once
// A client socket for the tests of the HTTP server itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

// A connection that sends bytes exactly as given (pipelined, cut short or malformed requests),
// which an HTTP client library would not send.
class raw_socket {
 public:
  explicit raw_socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    timeval limit{5, 0};  // a missing answer fails the test instead of hanging it
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~raw_socket() { close(); }
  bool connected() const { return connected_; }

  void send_raw(const std::string& data) const {
    size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) {
        return;
      }
      sent += static_cast<size_t>(n);
    }
  }

  // One response: the status line and headers, then Content-Length bytes of body. The status is
  // 0 when the connection ends first.
  std::pair<int, std::string> read_response() {
    size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) {
        return {0, {}};
      }
    }
    std::string head = buffer_.substr(0, head_end);
    size_t length = 0;
    auto cl = head.find("Content-Length: ");
    if (cl != std::string::npos) {
      length = std::stoul(head.substr(cl + 16));
    }
    while (buffer_.size() < head_end + 4 + length) {
      if (!fill()) {
        return {0, {}};
      }
    }
    std::string body = buffer_.substr(head_end + 4, length);
    buffer_.erase(0, head_end + 4 + length);
    return {std::atoi(head.substr(9, 3).c_str()), body};
  }

  // Sends `data` one byte every `gap`; returns how many bytes went out before the server closed
  // the connection (all of them when it never did).
  size_t trickle(const std::string& data, std::chrono::milliseconds gap) const {
    for (size_t i = 0; i < data.size(); ++i) {
      if (::send(fd_, data.data() + i, 1, MSG_NOSIGNAL) != 1) {
        return i;
      }
      std::this_thread::sleep_for(gap);
    }
    return data.size();
  }

  // True when the server has closed its side.
  bool closed_by_peer() {
    char c;
    return ::recv(fd_, &c, 1, 0) == 0;
  }

  // True when the server closes its side within `wait` (a request already sent is not read).
  bool closed_within(std::chrono::milliseconds wait) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
      return false;
    }
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }

  // Closes as a client that gives up would.
  void close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  // Closes with a reset, as a client that crashed would.
  void reset() {
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close();
  }

 private:
  bool fill() {
    char buf[16384];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      return false;
    }
    buffer_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

// A GET request head, with extra header lines (each ending in CRLF).
inline std::string get_request(const std::string& target, const std::string& extra = {}) {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}
