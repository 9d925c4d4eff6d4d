// The bounds on connections: the cap on open connections, and the cap the descriptor limit sets
// so that the database connections always find a descriptor.
#include <sys/resource.h>

#include <unistd.h>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "raw_socket.hpp"
#include "support/harness.hpp"

namespace {

using std::chrono::milliseconds;
using testing_support::ServerTest;
using testing_support::TestServer;

constexpr const char* kRoute = "/live/api/v1/web/utils/getapptypes";

// User plus system CPU time of a process, in seconds.
double cpu_seconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) {
    fields >> skip;
  }
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::vector<std::unique_ptr<raw_socket>> open_many(int port, int n) {
  std::vector<std::unique_ptr<raw_socket>> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(std::make_unique<raw_socket>(port));
  }
  return out;
}

class CoreLimitsTest : public ServerTest {};

TEST_F(CoreLimitsTest, ConnectionsBeyondTheCapAreClosedWhileTheOthersAreServed) {
  TestServer s(db().name(), {{"HTTP_MAX_CONNECTIONS", "4"}});
  ASSERT_TRUE(s.running());
  auto expected = s.get(kRoute);
  ASSERT_EQ(expected.status, 200);

  // A connection counts from its accept until its session has closed it, a moment after the
  // client closed (the request above, the harness's start-up check): until then a fourth one
  // may still be over the cap.
  std::vector<std::unique_ptr<raw_socket>> held;
  bool all_served = false;
  for (int i = 0; i < 40 && !all_served; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
    held = open_many(s.port(), 4);
    all_served = true;
    for (auto& c : held) {
      c->send_raw(get_request(kRoute));
      all_served = c->read_response() == std::make_pair(200, expected.body) && all_served;
    }
  }
  ASSERT_TRUE(all_served);
  raw_socket extra(s.port());
  ASSERT_TRUE(extra.connected());  // the kernel accepts; the server closes at once
  EXPECT_TRUE(extra.closed_by_peer());
  for (auto& c : held) {
    c->send_raw(get_request(kRoute));
    EXPECT_EQ(c->read_response(), std::make_pair(200, expected.body));
  }

  // Once one goes, a new one is served (its session ends a moment after the client closes).
  held.pop_back();
  int status = 0;
  for (int i = 0; i < 20 && status == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
    raw_socket next(s.port());
    next.send_raw(get_request(kRoute));
    status = next.read_response().first;
  }
  EXPECT_EQ(status, 200);
}

TEST_F(CoreLimitsTest, UnderALowDescriptorLimitAcceptedConnectionsAreServedAndTheRestClosedAtOnce) {
  // The server inherits a low descriptor limit from this process at fork. Eight workers, none of
  // which has opened its database connection yet when the clients crowd in.
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  auto s = std::make_unique<TestServer>(
      db().name(), std::map<std::string, std::string>{{"DB_POOL_SIZE", "8"}, {"HTTP_HEADER_TIMEOUT", "60"}});
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_TRUE(s->running());

  auto kept = open_many(s->port(), 8);
  kept[0]->send_raw(get_request(kRoute));
  auto expected = kept[0]->read_response();
  ASSERT_EQ(expected.first, 200);

  auto held = open_many(s->port(), 400);  // more than the limit leaves room for
  std::this_thread::sleep_for(milliseconds(500));
  double before = cpu_seconds(s->pid());
  std::this_thread::sleep_for(milliseconds(2000));
  double spent = cpu_seconds(s->pid()) - before;
  EXPECT_LT(spent, 0.3) << "CPU seconds over two seconds at the descriptor limit";

  // Every connection the server kept gets its answer, all at once, so that every worker opens
  // its database connection now; those beyond the cap were closed at once.
  std::vector<raw_socket*> open;
  size_t closed = 0;
  for (auto& c : held) {
    if (c->closed_within(milliseconds(0))) {
      ++closed;
    } else {
      open.push_back(c.get());
    }
  }
  for (auto& c : kept) {
    open.push_back(c.get());
  }
  for (raw_socket* c : open) {
    c->send_raw(get_request(kRoute));
  }
  size_t served = 0;
  for (raw_socket* c : open) {
    auto res = c->read_response();
    EXPECT_EQ(res, expected);
    served += res == expected ? 1 : 0;
  }
  EXPECT_GE(closed, 400u + 8u - 256u) << "connections beyond the limit must be closed";
  EXPECT_GE(served, 100u) << "the limit leaves room for most of its descriptors";
  // The cap is printed at start-up; the connections served are those it admitted (one of them
  // may have gone to the harness's start-up check, whose session ends a moment after it).
  std::string out = s->stdout_text();
  auto line = out.find("Client connections: at most ");
  ASSERT_NE(line, std::string::npos) << out;
  size_t cap = std::stoul(out.substr(line + 28));
  EXPECT_NE(out.find(" (descriptor limit 256, ", line), std::string::npos) << out;
  EXPECT_LE(served, cap);
  EXPECT_GE(served + 1, cap);
  EXPECT_EQ(s->stdout_text().find("Too many open files"), std::string::npos) << s->stdout_text();

  // Once some go, a new one is served (their sessions end a moment after the clients close).
  held.clear();
  int status = 0;
  for (int i = 0; i < 20 && status == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
    raw_socket next(s->port());
    next.send_raw(get_request(kRoute));
    status = next.read_response().first;
  }
  EXPECT_EQ(status, 200);
}

}  // namespace
