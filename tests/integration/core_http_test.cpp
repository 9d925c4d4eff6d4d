// The HTTP server itself: keep-alive, limits, many connections at once, and clients that go
// away mid-answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "raw_socket.hpp"
#include "support/harness.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing_support::ServerTest;
using testing_support::TestServer;

// Drives a running server over raw TCP sockets and checks what comes back, so that framing,
// time-outs and closing can be tested in ways an ordinary HTTP client would hide. Most tests share
// the fixture's server through server(); those that need short time-outs or a shutdown signal
// start a TestServer of their own on the fixture's database. Expected answers for the working
// route are mostly asked of the server itself, so the tests do not depend on what that route
// returns. The order of sends and reads matters, since each read takes the next answer on its
// connection.
constexpr const char* kRoute = "/live/api/v1/web/utils/getapptypes";

class CoreHttpTest : public ServerTest {};

TEST_F(CoreHttpTest, ConnectionsAreKeptAliveAndPipelinedRequestsAnsweredInOrder) {
  raw_socket s(server().port());
  ASSERT_TRUE(s.connected());
  s.send_raw(get_request(kRoute));
  auto first = s.read_response();
  EXPECT_NE(first.first, 0);
  // All three requests go out in one send, before any answer is read. The two unknown paths
  // differ, so answers in the wrong order would show in the body text.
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
  // The limit is only bracketed: a head with 3000 bytes of padding must pass and one with 5000
  // must not.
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
  // Only the head is sent, announcing the 14 bytes of the body above. The body is held back until
  // the invitation has been read, as a waiting client would do.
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
  // The announced 5000000 bytes never follow, so the refusal has to come from the length alone.
  // The first answer read must already be the 413, which rules out a 100 before it.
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
  // Asked while the 300 answers are still unread, so clients that are slow to read must not hold
  // up a new request.
  auto expected = server().get(kRoute).status;
  int answered = 0;
  for (auto& c : clients) {
    // Adds 1 or 0, so a single check at the end reports how many were answered.
    answered += c->read_response().first == expected;
  }
  EXPECT_EQ(answered, kClients);
}

TEST_F(CoreHttpTest, ClientsThatVanishDoNotHurtTheServer) {
  for (int i = 0; i < 20; ++i) {
    raw_socket s(server().port());
    std::string many;
    // Sends 64 pipelined requests and resets without reading an answer, so the server can find its
    // peer gone while it still has answers to write.
    for (int k = 0; k < 64; ++k) {
      many += get_request(kRoute);
    }
    s.send_raw(many);
    s.reset();
  }
  raw_socket half(server().port());
  // Ten body bytes are announced and three follow, so the reset comes while the request is still
  // seven bytes short.
  half.send_raw("GET " + std::string(kRoute) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc");
  half.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(server().get(kRoute).status, 0);
  EXPECT_NE(server().get(kRoute).status, 0);
}

TEST_F(CoreHttpTest, MalformedFramingAnswers400AndCloses) {
  const std::string head = "GET " + std::string(kRoute) + " HTTP/1.1\r\nHost: x\r\n";
  // Each case breaks the request's syntax or framing in one way; the name is printed on failure.
  // With two lengths, or a length beside chunked coding, there is no single agreed end of the
  // request, so it must be refused rather than interpreted.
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
    // After a framing error nobody can tell where the next request would start, so the connection
    // must not be reused.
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
  // The bound is below the socket's own five seconds, so a wait ended by that limit would not pass
  // as a close by the server.
  EXPECT_LT(steady_clock::now() - start, milliseconds(4500));

  // A head or a body a byte at a time: each byte comes in time, the whole does not.
  const std::string body(40, 'a');
  // The first string goes out whole, the second byte by byte: the first case dribbles the head
  // from its first byte, the second sends a complete head and dribbles the body.
  const std::vector<std::pair<std::string, std::string>> slow = {
      {"", get_request(kRoute, "X-Pad: " + std::string(40, 'p') + "\r\n")},
      {"GET " + std::string(kRoute) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n", body},
  };
  for (const auto& [prefix, dribble] : slow) {
    raw_socket c(s.port());
    c.send_raw(prefix);
    // At 150 ms a byte the 40-byte body needs 40 x 0.15 = 6 seconds against a bound of one. A
    // time-out that started afresh with each byte would let it through.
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
  // Two of the four body bytes are sent, so the request has begun but is not complete when the
  // signal arrives.
  c.send_raw("GET " + std::string(kRoute) + " HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nab");
  s.signal(SIGTERM);
  std::this_thread::sleep_for(milliseconds(2600));  // the two-second pause is over
  c.send_raw("cd");
  // The last two bytes came about 600 ms after the pause ended. The answer must still be whole and
  // equal to the one before the signal, and only then may the connection close and the process
  // exit with 0.
  EXPECT_EQ(c.read_response(), std::make_pair(expected.status, expected.body));
  EXPECT_TRUE(c.closed_by_peer());
  EXPECT_EQ(s.wait(), 0);
}

}  // namespace
