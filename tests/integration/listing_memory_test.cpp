// Long listings through the real server: answered while they are read (chunked), byte for byte as
// the whole answer, in bounded memory, broken off when the read fails half-way, and capped by
// MAX_PAGE_SIZE.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <fstream>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.hpp"

using testing_support::ServerTest;
using testing_support::TestServer;
namespace bj = boost::json;
namespace beast = boost::beast;
namespace bhttp = beast::http;

namespace {

constexpr int kOrders = 100000;
const std::string kListing = "/live/api/v1/web/orders/getorders";

// One exchange, answered in full or not; kept out of the recorded answers (a 100,000-row body
// is not worth validating a hundred times: the short pages of the other suites are).
struct Fetched {
  int status = 0;
  std::string body;
  std::string transfer_encoding, content_length;
  bool complete = false;
};

Fetched fetch(int port, const std::string& target, unsigned version = 11,
              bhttp::verb verb = bhttp::verb::get) {
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  bhttp::request<bhttp::empty_body> req{verb, target, version};
  req.set(bhttp::field::host, "127.0.0.1");
  req.keep_alive(false);
  bhttp::write(stream, req);
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  parser.skip(verb == bhttp::verb::head);
  beast::error_code ec;
  bhttp::read(stream, buffer, parser, ec);
  Fetched f;
  if (parser.is_header_done()) {
    f.status = static_cast<int>(parser.get().result_int());
    f.transfer_encoding = std::string(parser.get()[bhttp::field::transfer_encoding]);
    f.content_length = std::string(parser.get()[bhttp::field::content_length]);
  }
  f.complete = !ec && parser.is_done();
  f.body = std::move(parser.get().body());
  return f;
}

// A figure of the server's /proc/<pid>/status in MB.
int64_t server_mb(int pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  int64_t kb = 0;
  while (in >> name) {
    if (name == key + ":") {
      in >> kb;
      return kb / 1024;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

// Starts the server's peak (VmHWM) again from its present size.
void reset_peak(int pid) {
  std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

int64_t ids_of(const bj::value& answer, std::vector<int64_t>* ids) {
  const bj::array& rows = answer.at("details").as_array();
  for (const bj::value& r : rows) {
    ids->push_back(r.at("orderheaderid").as_int64());
  }
  return static_cast<int64_t>(rows.size());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

class ListingMemoryTest : public ServerTest {
 protected:
  static void SetUpTestSuite() {
    db().exec(
        "INSERT INTO app_location (applocationid, locationname) VALUES (1, 'Central');"
        "INSERT INTO app_locationconfig (applocationid, userid, status) VALUES (1, 50, 'Active');"
        "INSERT INTO tenants (tenantid, tenantname, primarycontact)"
        "  SELECT t, 'Tenant <' || t || '>', '90000' || t FROM generate_series(1, 100) t;"
        "INSERT INTO tenantlocations (locationid, tenantid, locationname)"
        "  SELECT t, t, 'Store \"' || t || '\"' FROM generate_series(1, 100) t;"
        "INSERT INTO orders (tenantid, locationid, applocationid, partnerid, customerid, orderid, orderdate,"
        "                    deliverytime, orderstatus, pickupcustomer, deliverycustomer, orderamount, "
        "itemcount)"
        "  SELECT i % 100 + 1, i % 100 + 1, 1, i % 7 + 1, i % 1000 + 1, (i % 100 + 1) || '-' || i,"
        "         timestamp '2024-01-01' + (i % 366) * interval '1 day',"
        "         timestamp '2024-01-01' + (i % 366) * interval '1 day' + interval '2 hours',"
        "         (ARRAY['pending','processing','ready','delivered'])[i % 4 + 1],"
        "         'Pickup ' || (i % 500), 'Customer ' || (i % 1000) || ' ünïcode', 100 + i % 50 + 0.25, 3"
        "  FROM generate_series(1, " +
        std::to_string(kOrders) + ") i;ANALYZE;");
  }
};

// Past the first chunks the answer goes out chunked while it is read; HTTP/1.0, which has no
// chunks, gets it as a body that ends when the connection closes. Both carry the same bytes, and
// a short page keeps its length as before.
TEST_F(ListingMemoryTest, StreamedAnswerIsTheWholeAnswerByteForByte) {
  Fetched streamed = fetch(server().port(), kListing + "?pagesize=20000");
  Fetched old = fetch(server().port(), kListing + "?pagesize=20000", 10);
  ASSERT_TRUE(streamed.complete);
  ASSERT_TRUE(old.complete);
  EXPECT_EQ(streamed.status, 200);
  EXPECT_EQ(streamed.transfer_encoding, "chunked");
  EXPECT_EQ(old.status, 200);
  EXPECT_EQ(old.transfer_encoding, "");
  EXPECT_EQ(old.content_length, "");
  EXPECT_EQ(streamed.body, old.body);
  // HEAD is told the length without the body being kept.
  Fetched head = fetch(server().port(), kListing + "?pagesize=20000", 11, bhttp::verb::head);
  EXPECT_EQ(head.content_length, std::to_string(streamed.body.size()));
  EXPECT_EQ(head.transfer_encoding, "");

  std::vector<int64_t> ids;
  ASSERT_EQ(ids_of(bj::parse(streamed.body), &ids), 20000);
  EXPECT_EQ(ids.front(), kOrders);
  EXPECT_EQ(ids.back(), kOrders - 19999);
  for (size_t i = 1; i < ids.size(); ++i) {
    ASSERT_EQ(ids[i], ids[i - 1] - 1) << "row " << i;
  }

  // The recorded client (harness) takes the short page as it always did.
  auto small = server().get(kListing + "?pagesize=10");
  EXPECT_EQ(small.header("transfer-encoding"), "");
  EXPECT_EQ(small.header("content-length"), std::to_string(small.body.size()));
  EXPECT_EQ(streamed.body.substr(0, 200), small.body.substr(0, 200));

  // A page past the end is still the first page again, not an empty stream.
  Fetched past = fetch(server().port(), kListing + "?pagesize=20000&pageno=99");
  EXPECT_EQ(past.body, streamed.body);
}

// Streamed answers whose handlers take turns on one I/O thread (each suspended while its client or
// the database is behind) keep their own stream: every one is the same bytes as the page alone.
TEST_F(ListingMemoryTest, StreamsSharingOneThreadKeepTheirOwnAnswers) {
  TestServer one_thread(db().name(), {{"HTTP_THREADS", "1"}});
  const std::string page = kListing + "?pagesize=20000&pageno=2";
  Fetched alone = fetch(one_thread.port(), page);
  ASSERT_TRUE(alone.complete);
  ASSERT_EQ(alone.transfer_encoding, "chunked");
  std::vector<std::future<Fetched>> three;
  for (int i = 0; i < 3; ++i) {
    three.push_back(std::async(std::launch::async, [&] { return fetch(one_thread.port(), page); }));
  }
  for (auto& f : three) {
    Fetched got = f.get();
    EXPECT_TRUE(got.complete);
    EXPECT_TRUE(got.body == alone.body) << got.body.size() << " bytes against " << alone.body.size();
  }
}

// Every row of a 100,000-order page, with the server's memory bounded while it answers and given
// back afterwards; then four such pages at once, one of them to an HTTP/1.0 client.
TEST_F(ListingMemoryTest, HundredThousandRowsInBoundedMemory) {
  // AddressSanitizer keeps freed blocks aside (256 MB by default) before it reuses them, which
  // alone would pass the bounds: this server keeps 8 MB aside.
  std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  TestServer measured(db().name(),
                      {{"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "quarantine_size_mb=8"}});
  int pid = measured.pid();
  int port = measured.port();
  ASSERT_TRUE(fetch(port, kListing + "?pagesize=10").complete);  // warmed up
  reset_peak(pid);
  int64_t idle_peak = server_mb(pid, "VmHWM");

  Fetched one = fetch(port, kListing + "?pagesize=1000000");
  ASSERT_TRUE(one.complete);
  EXPECT_EQ(one.transfer_encoding, "chunked");
  std::vector<int64_t> ids;
  EXPECT_EQ(ids_of(bj::parse(one.body), &ids), kOrders);
  one = {};
  int64_t peak_one = server_mb(pid, "VmHWM");
  int64_t after_one = server_mb(pid, "VmRSS");
  reset_peak(pid);

  std::vector<std::future<Fetched>> four;
  for (int i = 0; i < 4; ++i) {
    four.push_back(std::async(std::launch::async, [port, version = i == 0 ? 10u : 11u] {
      return fetch(port, kListing + "?pagesize=1000000", version);
    }));
  }
  for (auto& f : four) {
    Fetched got = f.get();
    ASSERT_TRUE(got.complete);
    EXPECT_GT(got.body.size(), size_t{100} << 20);
  }
  int64_t peak_four = server_mb(pid, "VmHWM");
  std::cout << "server memory (MB): idle peak " << idle_peak << ", peak after one " << peak_one
            << ", rss after one " << after_one << ", peak after four " << peak_four << "\n";
  EXPECT_LT(peak_one - idle_peak, 150);
  EXPECT_LT(after_one - idle_peak, 100);
  EXPECT_LT(peak_four - idle_peak, 400);
  if (!kSanitized) {
    // Under AddressSanitizer the server starts at several hundred MB of shadow memory, so only the
    // growth above is bounded there.
    EXPECT_LT(after_one, 100);
    EXPECT_LT(peak_four, 400);
  }
}

// A read that fails after the answer started going out breaks the answer off: the client never
// sees the last chunk, so it cannot take a short list for a whole one. The server serves on.
TEST_F(ListingMemoryTest, FailureHalfWayBreaksTheAnswerOff) {
  boost::asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server().port())});
  bhttp::request<bhttp::empty_body> req{bhttp::verb::get, kListing + "?pagesize=1000000", 11};
  req.set(bhttp::field::host, "127.0.0.1");
  bhttp::write(stream, req);
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  bhttp::read_header(stream, buffer, parser);
  ASSERT_EQ(parser.get().result_int(), 200u);
  // The server is held up by this client while its cursor is open; its session is ended under it
  // (and its idle ones: each waits until the session is gone, so that its goodbye is there to be
  // read before the next request).
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  db().exec(
      "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = current_database() "
      "AND pid <> pg_backend_pid()");
  beast::error_code ec;
  bhttp::read(stream, buffer, parser, ec);
  EXPECT_FALSE(parser.is_done());
  EXPECT_EQ(ec, bhttp::error::partial_message) << ec.message();
  EXPECT_LT(parser.get().body().size(), size_t{100} << 20);

  auto after = server().get(kListing + "?pagesize=1");
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(bj::parse(after.body).at("details").as_array().size(), 1u);
}

// MAX_PAGE_SIZE takes a larger page as its own size, the page's offset included.
TEST_F(ListingMemoryTest, MaxPageSizeCapsThePage) {
  TestServer capped(db().name(), {{"MAX_PAGE_SIZE", "50"}});
  struct Case {
    std::string query;
    int64_t rows, first;
  };
  for (const Case& c : {Case{"pagesize=1000", 50, kOrders}, Case{"pagesize=1000&pageno=3", 50, kOrders - 100},
                        Case{"pagesize=20", 20, kOrders}, Case{"pagesize=20&pageno=2", 20, kOrders - 20}}) {
    auto r = capped.get(kListing + "?" + c.query);
    ASSERT_EQ(r.status, 200) << c.query;
    std::vector<int64_t> ids;
    EXPECT_EQ(ids_of(r.json(), &ids), c.rows) << c.query;
    EXPECT_EQ(ids.front(), c.first) << c.query;
  }
}

// A row that cannot be written (a non-finite amount) breaks the streamed answer off too, where a
// short page with it is the plain-text 500 it always was.
TEST_F(ListingMemoryTest, AnUnwritableRowHalfWayBreaksTheAnswerOff) {
  db().exec("UPDATE orders SET orderamount = 'NaN' WHERE orderheaderid = 1");
  Fetched streamed = fetch(server().port(), kListing + "?pagesize=1000000");
  Fetched short_page = fetch(server().port(), kListing + "?pagesize=1&pageno=" + std::to_string(kOrders));
  db().exec("UPDATE orders SET orderamount = 100 WHERE orderheaderid = 1");
  EXPECT_EQ(streamed.status, 200);
  EXPECT_FALSE(streamed.complete);
  EXPECT_EQ(short_page.status, 500);
  EXPECT_TRUE(short_page.complete);
}
