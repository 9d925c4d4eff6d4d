// The HTTP server itself: keep-alive, limits, many connections at once, and clients that go
// away mid-answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "support/harness.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing_support::ServerTest;
using testing_support::TestServer;

constexpr const char* kRoute = "/live/api/v1/web/utils/getapptypes";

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
  void close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

  int fd_;
  bool connected_ = false;
  std::string buffer_;
};

std::string get_request(const std::string& target, const std::string& extra = {}) {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

class CoreHttpTest : public ServerTest {};

TEST_F(CoreHttpTest, ConnectionsAreKeptAliveAndPipelinedRequestsAnsweredInOrder) {
  raw_socket s(server().port());
  ASSERT_TRUE(s.connected());
  s.send_raw(get_request(kRoute));
  auto first = s.read_response();
  EXPECT_NE(first.first, 0);
  s.send_raw(get_request("/nowhere/1") + get_request("/nowhere/2") + get_request(kRoute));
  EXPECT_EQ(s.read_response(), std::make_pair(404, std::string("Cannot GET /nowhere/1")));
  EXPECT_EQ(s.read_response(), std::make_pair(404, std::string("Cannot GET /nowhere/2")));
  EXPECT_EQ(s.read_response(), first);
  // "Connection: close" is honoured.
  s.send_raw(get_request(kRoute, "Connection: close\r\n"));
  EXPECT_EQ(s.read_response(), first);
  EXPECT_TRUE(s.closed_by_peer());
}

TEST_F(CoreHttpTest, RequestHeadsBeyondTheLimitAnswer431) {
  raw_socket ok(server().port());
  ok.send_raw(get_request(kRoute, "X-Pad: " + std::string(3000, 'a') + "\r\n"));
  EXPECT_NE(ok.read_response().first, 431);

  raw_socket big(server().port());
  big.send_raw(get_request(kRoute, "X-Pad: " + std::string(5000, 'a') + "\r\n"));
  EXPECT_EQ(big.read_response(), std::make_pair(431, std::string("Request Header Fields Too Large")));
}

TEST_F(CoreHttpTest, ABodyAnnouncedWithExpectContinueIsInvitedAtOnce) {
  // curl and other clients send "Expect: 100-continue" before large bodies and wait up to a
  // second for the invitation.
  raw_socket s(server().port());
  std::string body = R"({"tenantid":1})";
  s.send_raw(
      "POST /live/api/v1/web/orders/createorder HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Expect: 100-continue\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n");
  auto start = std::chrono::steady_clock::now();
  auto invite = s.read_response();
  EXPECT_EQ(invite.first, 100);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  s.send_raw(body);
  auto answer = s.read_response();
  EXPECT_EQ(answer.first, server().post("/live/api/v1/web/orders/createorder", body).status);

  // A body beyond the limit is refused without an invitation.
  raw_socket big(server().port());
  big.send_raw(
      "POST /live/api/v1/web/orders/createorder HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
      "Content-Length: 5000000\r\n\r\n");
  EXPECT_EQ(big.read_response().first, 413);
}

TEST_F(CoreHttpTest, ManyConnectionsAreServedAtOnce) {
  constexpr int kClients = 300;
  std::vector<std::unique_ptr<raw_socket>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<raw_socket>(server().port()));
    ASSERT_TRUE(clients.back()->connected()) << i;
  }
  // Every connection is open before any sends: none may wait for another to finish.
  for (auto& c : clients) {
    c->send_raw(get_request(kRoute));
  }
  auto expected = server().get(kRoute).status;
  int answered = 0;
  for (auto& c : clients) {
    answered += c->read_response().first == expected;
  }
  EXPECT_EQ(answered, kClients);
}

TEST_F(CoreHttpTest, ClientsThatVanishDoNotHurtTheServer) {
  for (int i = 0; i < 20; ++i) {
    raw_socket s(server().port());
    std::string many;
    for (int k = 0; k < 64; ++k) {
      many += get_request(kRoute);
    }
    s.send_raw(many);
    s.reset();
  }
  raw_socket half(server().port());
  half.send_raw("GET " + std::string(kRoute) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
  half.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(server().get(kRoute).status, 0);
  EXPECT_NE(server().get(kRoute).status, 0);
}

TEST_F(CoreHttpTest, MalformedFramingAnswers400AndCloses) {
  const std::string head = "GET " + std::string(kRoute) + " HTTP/1.1\r\nHost: x\r\n";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"bad length", head + "Content-Length: 1x\r\n\r\n"},
      {"negative length", head + "Content-Length: -1\r\n\r\n"},
      {"two lengths", head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
      {"length and chunked", head + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
      {"bad chunk size", head + "Transfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n"},
      {"header without colon", head + "NoColonHere\r\n\r\n"},
      {"bare line feed", "GET " + std::string(kRoute) + " HTTP/1.1\nHost: x\n\n"},
      {"unknown version", "GET " + std::string(kRoute) + " HTTP/2.0\r\nHost: x\r\n\r\n"},
      {"not a version", "GET " + std::string(kRoute) + " HTTQ/1.1\r\nHost: x\r\n\r\n"},
  };
  for (const auto& [name, request] : cases) {
    raw_socket s(server().port());
    s.send_raw(request);
    EXPECT_EQ(s.read_response(), std::make_pair(400, std::string("Bad Request"))) << name;
    EXPECT_TRUE(s.closed_by_peer()) << name;
  }
  // The older answers stand.
  raw_socket method(server().port());
  method.send_raw("G@T / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(method.read_response(), std::make_pair(400, std::string("Invalid http method")));
  raw_socket big(server().port());
  big.send_raw(head + "Content-Length: 5000000\r\n\r\n");
  EXPECT_EQ(big.read_response().first, 413);
}

TEST_F(CoreHttpTest, StalledAndSlowClientsAreDroppedWhileOthersAreServed) {
  TestServer s(db().name(),
               {{"HTTP_HEADER_TIMEOUT", "1"}, {"HTTP_BODY_TIMEOUT", "1"}, {"HTTP_IDLE_TIMEOUT", "1"}});
  ASSERT_TRUE(s.running());
  auto expected = s.get(kRoute);
  ASSERT_NE(expected.status, 0);

  // Silent from the start, or after an answer: closed after about a second (the socket's own
  // receive limit is five).
  raw_socket silent(s.port());
  raw_socket idle(s.port());
  idle.send_raw(get_request(kRoute));
  EXPECT_EQ(idle.read_response().first, expected.status);
  auto start = steady_clock::now();
  EXPECT_EQ(s.get(kRoute).status, expected.status);  // served meanwhile
  EXPECT_TRUE(silent.closed_by_peer());
  EXPECT_TRUE(idle.closed_by_peer());
  EXPECT_LT(steady_clock::now() - start, milliseconds(4500));

  // A head or a body a byte at a time: each byte comes in time, the whole does not.
  const std::string body(40, 'a');
  const std::vector<std::pair<std::string, std::string>> slow = {
      {"", get_request(kRoute, "X-Pad: " + std::string(40, 'p') + "\r\n")},
      {"GET " + std::string(kRoute) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n", body},
  };
  for (const auto& [prefix, dribble] : slow) {
    raw_socket c(s.port());
    c.send_raw(prefix);
    EXPECT_LT(c.trickle(dribble, milliseconds(150)), dribble.size()) << prefix;
  }
  EXPECT_EQ(s.get(kRoute).status, expected.status);
}

TEST_F(CoreHttpTest, ARequestInFlightWhenThePauseEndsGetsItsWholeAnswer) {
  TestServer s(db().name());
  ASSERT_TRUE(s.running());
  auto expected = s.get(kRoute);
  ASSERT_NE(expected.status, 0);

  raw_socket c(s.port());
  c.send_raw("GET " + std::string(kRoute) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nab");
  s.signal(SIGTERM);
  std::this_thread::sleep_for(milliseconds(2600));  // the two-second pause is over
  c.send_raw("cd");
  EXPECT_EQ(c.read_response(), std::make_pair(expected.status, expected.body));
  EXPECT_TRUE(c.closed_by_peer());
  EXPECT_EQ(s.wait(), 0);
}

}  // namespace
