#include "platform/http/server.hpp"

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "platform/db/db.hpp"
#include "platform/http/idempotency.hpp"
#include "platform/http/request_reader.hpp"
#include "platform/json/json.hpp"
#include "platform/ops/access_log.hpp"
#include "platform/ops/log.hpp"
#include "platform/ops/metrics.hpp"
#include "platform/suspend.hpp"

namespace platform::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

// Coroutine stacks, kept for the next request once a handler is done: each has a guard page below
// it, so a handler that overflows its stack ends the process instead of writing past it.
class StackPool {
 public:
  explicit StackPool(size_t size) : make_(size) {}
  ~StackPool() {
    for (auto& s : free_) {
      make_.deallocate(s);
    }
  }
  boost::context::stack_context take() {
    {
      std::lock_guard lock(mu_);
      if (!free_.empty()) {
        auto s = free_.back();
        free_.pop_back();
        return s;
      }
    }
    return make_.allocate();
  }
  void give(boost::context::stack_context& s) {
    std::lock_guard lock(mu_);
    free_.push_back(s);
  }

 private:
  boost::context::protected_fixedsize_stack make_;
  std::mutex mu_;
  std::vector<boost::context::stack_context> free_;
};

// A handler on a stack of its own (a Boost.Context fiber), switched to and from on its session's
// event loop (one thread): a wait on a socket or for work on the pool suspends it, and the
// completion of that wait (a handler on the same loop) resumes it. Every
// switch is here, so each is announced to AddressSanitizer in the sanitized builds.
class HandlerFiber final : public Suspender, public std::enable_shared_from_this<HandlerFiber> {
 public:
  HandlerFiber(asio::any_io_executor loop, asio::thread_pool& apart, StackPool& stacks)
      : loop_(loop),
        apart_(apart),
        stacks_(stacks),
        finished_(loop, asio::steady_timer::time_point::max()),
        parking_(loop) {}

  ~HandlerFiber() override {
    if (fiber_) {
      // Only when the server is destroyed with this handler suspended (the process is ending):
      // unwinding its stack would run the handler's code on; it is left as it is.
      new boost::context::fiber(std::move(fiber_));
    }
  }

  // Runs `body` to its end on the fiber; the calling coroutine is suspended meanwhile.
  asio::awaitable<Response> run(std::function<Response()> body) {
    body_ = std::move(body);
    fiber_ =
        boost::context::fiber(std::allocator_arg, Allocator{this},
                              [this](boost::context::fiber&& caller) { return main(std::move(caller)); });
    resume();
    while (!done_) {
      co_await finished_.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    if (failed_) {
      std::rethrow_exception(failed_);
    }
    co_return std::move(result_);
  }

  bool wait_fd(int fd, bool read, bool write, std::chrono::steady_clock::time_point deadline) override {
    asio::posix::stream_descriptor socket(loop_, fd);
    asio::steady_timer bound(loop_, deadline);
    bool ready = false, ended = false;
    int pending = 0;
    // Each completion runs on the loop while the fiber is suspended; the first one ends the
    // others, and the last one resumes the fiber.
    auto completed = [&](bool by_socket, boost::system::error_code ec) {
      --pending;
      if (!ec && by_socket) {
        ready = true;
      }
      if (!ended) {
        ended = true;
        boost::system::error_code ignored;
        socket.cancel(ignored);
        bound.cancel();
      }
      if (pending == 0) {
        resume();
      }
    };
    using descriptor = asio::posix::descriptor_base;
    if (read) {
      ++pending;
      socket.async_wait(descriptor::wait_read, asio::bind_executor(loop_, [&](boost::system::error_code ec) {
                          completed(true, ec);
                        }));
    }
    if (write) {
      ++pending;
      socket.async_wait(descriptor::wait_write, asio::bind_executor(loop_, [&](boost::system::error_code ec) {
                          completed(true, ec);
                        }));
    }
    if (deadline != asio::steady_timer::time_point::max()) {
      ++pending;
      bound.async_wait(
          asio::bind_executor(loop_, [&](boost::system::error_code ec) { completed(false, ec); }));
    }
    suspend();
    socket.release();  // the descriptor stays libpq's
    return ready;
  }

  // On the fiber: starts an asynchronous operation, giving `start` its completion handler (bound to
  // the loop), and suspends until it completes; its error.
  template <class Start>
  boost::system::error_code await(Start&& start) {
    boost::system::error_code result;
    start(asio::bind_executor(loop_, [&](boost::system::error_code ec, size_t) {
      result = ec;
      resume();
    }));
    suspend();
    return result;
  }

  void park(std::chrono::steady_clock::time_point deadline) override {
    if (std::exchange(woken_, false)) {
      return;
    }
    parking_.expires_at(deadline);
    parked_ = true;
    parking_.async_wait(asio::bind_executor(loop_, [this](boost::system::error_code) {
      parked_ = false;
      resume();
    }));
    suspend();
    woken_ = false;
  }

  void wake() override {
    if (parked_) {
      parking_.cancel();  // its completion resumes the fiber, once
    } else {
      woken_ = true;
    }
  }

  void apart(const std::function<void()>& work) override {
    std::exception_ptr failed;
    asio::post(apart_, [&, self = shared_from_this()] {
      try {
        work();
      } catch (...) {
        failed = std::current_exception();
      }
      asio::post(loop_, [this, self] { resume(); });
    });
    suspend();
    if (failed) {
      std::rethrow_exception(failed);
    }
  }

 private:
  // Takes the fiber's stack from the pool, noting where it lies for the sanitizer.
  struct Allocator {
    HandlerFiber* owner;
    boost::context::stack_context allocate() {
      boost::context::stack_context s = owner->stacks_.take();
      owner->stack_bottom_ = static_cast<char*>(s.sp) - s.size;
      owner->stack_size_ = s.size;
      return s;
    }
    void deallocate(boost::context::stack_context& s) { owner->stacks_.give(s); }
  };

  boost::context::fiber main(boost::context::fiber&& caller) {
    caller_ = std::move(caller);
    arrived();
    try {
      result_ = body_();
    } catch (...) {
      failed_ = std::current_exception();
    }
    done_ = true;
    leaving(true);
    return std::move(caller_);
  }

  // From the loop, off the fiber: runs it until it suspends or ends.
  void resume() {
    void* fake = nullptr;
    start_switch(&fake, stack_bottom_, stack_size_);
    fiber_ = std::move(fiber_).resume();
    finish_switch(fake, nullptr, nullptr);
    if (done_) {
      finished_.cancel();
    }
  }

  // On the fiber: back to whoever resumed it, until resumed again. The request's thread-local
  // state (its context, answer stream and drain) leaves the thread with it and comes back with it,
  // so the loop's other handlers never see it.
  void suspend() {
    RequestContext* request = swap_request(nullptr);
    AnswerStream* stream = swap_answer_stream(nullptr);
    json::Drain* drain = json::swap_drain(nullptr);
    leaving(false);
    caller_ = std::move(caller_).resume();
    arrived();
    swap_request(request);
    swap_answer_stream(stream);
    json::swap_drain(drain);
  }

  // The sanitizer's view of the switches (nothing in other builds).
  void arrived() { finish_switch(fake_, &caller_bottom_, &caller_size_); }
  void leaving(bool for_good) { start_switch(for_good ? nullptr : &fake_, caller_bottom_, caller_size_); }
#if defined(__SANITIZE_ADDRESS__)
  static void start_switch(void** fake, const void* bottom, size_t size) {
    __sanitizer_start_switch_fiber(fake, bottom, size);
  }
  static void finish_switch(void* fake, const void** bottom, size_t* size) {
    __sanitizer_finish_switch_fiber(fake, bottom, size);
  }
#else
  static void start_switch(void**, const void*, size_t) {}
  static void finish_switch(void*, const void**, size_t*) {}
#endif

  asio::any_io_executor loop_;
  asio::thread_pool& apart_;
  StackPool& stacks_;
  asio::steady_timer finished_;  // the waiting coroutine is woken through it
  asio::steady_timer parking_;   // park() waits on it; wake() cancels it
  bool parked_ = false;
  bool woken_ = false;
  std::function<Response()> body_;
  boost::context::fiber fiber_;   // off the fiber: the fiber to resume
  boost::context::fiber caller_;  // on the fiber: the context to go back to
  const void* stack_bottom_ = nullptr;
  size_t stack_size_ = 0;
  const void* caller_bottom_ = nullptr;
  size_t caller_size_ = 0;
  void* fake_ = nullptr;
  bool done_ = false;
  Response result_;
  std::exception_ptr failed_;
};

// A long answer the handler sends while it writes it (AnswerStream): each part goes to the
// connection from the handler's fiber, which is suspended until the client has taken it. Once a
// write fails or outlasts the body bound, the answer is cut: that part and every later one fail,
// and the connection is closed. To a HEAD request the parts are only counted, for the length.
struct FiberAnswer final : AnswerStream {
  FiberAnswer(HandlerFiber& f, beast::tcp_stream& s, unsigned v, bool k, bool head,
              std::chrono::milliseconds bound)
      : fiber(f), stream(s), version(v), keep(k), count_only(head), write_bound(bound) {}

  void send(const Response& h, std::string& bytes) override {
    if (count_only) {
      counted += bytes.size();
      bytes.clear();
      return;
    }
    if (!cut && !head_sent) {
      Response first = h;
      Dispatcher::finish(first);
      bhttp::response<bhttp::empty_body> msg{static_cast<bhttp::status>(first.status), version};
      for (auto& [k, v] : first.headers) {
        msg.insert(k, v);
      }
      msg.set(bhttp::field::content_type, first.content_type);
      msg.keep_alive(keep && version >= 11);
      msg.chunked(version >= 11);
      bhttp::response_serializer<bhttp::empty_body> sr{msg};
      head_sent = true;
      stream.expires_after(write_bound);
      cut = static_cast<bool>(
          fiber.await([&](auto done) { bhttp::async_write_header(stream, sr, std::move(done)); }));
    }
    if (!cut) {
      stream.expires_after(write_bound);
      cut = static_cast<bool>(fiber.await([&](auto done) {
        if (version >= 11) {
          asio::async_write(stream, bhttp::make_chunk(asio::buffer(bytes)), std::move(done));
        } else {
          asio::async_write(stream, asio::buffer(bytes), std::move(done));
        }
      }));
    }
    if (cut) {
      throw json::WriteFailed("the client no longer takes the answer");
    }
    bytes.clear();
  }

  HandlerFiber& fiber;
  beast::tcp_stream& stream;
  unsigned version;
  bool keep;
  bool count_only;
  std::chrono::milliseconds write_bound;
  size_t counted = 0;
  bool head_sent = false;
  bool cut = false;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kHandlerStack = 4 * 1024 * 1024;  // the sanitizer's frames are several times larger
#else
constexpr size_t kHandlerStack = 512 * 1024;
#endif

struct Server::Impl {
  Impl(const Router& r, int workers, int io, ServerLimits l)
      : router(r),
        dispatcher(r),
        apart_pool(2),
        io_threads(io),
        limits(l),
        loops(make_loops(std::min(std::max(1, io), std::max(1, workers)))),
        acceptor(*loops[0]) {
    // DB_POOL_SIZE connection lanes shared out over the loops, each loop's for its own requests.
    size_t n = loops.size();
    size_t total = static_cast<size_t>(std::max(1, workers));
    for (size_t i = 0; i < n; ++i) {
      size_t lanes = total / n + (i < total % n ? 1 : 0);
      asio::io_context& loop = *loops[i];
      shards.push_back(std::make_unique<Shard>(
          loop, lanes, [&loop](std::function<void()> fn) { asio::post(loop, std::move(fn)); },
          limits.worker_wait));
      Shard& shard = *shards.back();
      shard.pool.when_free([&shard](size_t idle) { shard.let_in(idle); });
    }
  }

  static constexpr const char* kLateText = "timed out waiting for a free database connection";

  // A request waiting to start: let in once a lane of its loop is idle, or turned away once the
  // wait bound has passed.
  struct Admission {
    explicit Admission(asio::any_io_executor ex) : wake(std::move(ex)) {}
    asio::steady_timer wake;
    bool let_in = false;
  };
  // One loop's share of the connections and the requests waiting to start on it; used on that
  // loop's thread only.
  struct Shard {
    Shard(asio::io_context& l, size_t lanes, db::Pool::Post post, std::chrono::milliseconds wait)
        : loop(l), pool(lanes, std::move(post), wait, kLateText) {}
    asio::io_context& loop;
    db::Pool pool;
    std::deque<std::shared_ptr<Admission>> waiting;

    // A lane came free: the requests waiting to start, up to as many as a round trip per idle
    // lane carries, start now; their statements go out together at the end of this turn.
    void let_in(size_t idle) {
      for (size_t n = idle * kLetInPerLane; n > 0 && !waiting.empty() && pool.idle() > 0; --n) {
        auto next = std::move(waiting.front());
        waiting.pop_front();
        next->let_in = true;
        next->wake.cancel();
      }
    }

    // True when the request may start now or within the wait bound (in the order asked).
    asio::awaitable<bool> admit(std::chrono::milliseconds bound) {
      if (waiting.empty() && pool.idle() > 0) {
        co_return true;
      }
      auto wait = std::make_shared<Admission>(co_await asio::this_coro::executor);
      waiting.push_back(wait);
      wait->wake.expires_after(bound);
      co_await wait->wake.async_wait(asio::as_tuple(asio::use_awaitable));
      if (!wait->let_in) {
        std::erase(waiting, wait);
      }
      co_return wait->let_in;
    }
  };
  static constexpr size_t kLetInPerLane = 16;

  const Router& router;
  Dispatcher dispatcher;
  // Work that would hold an I/O thread for long (hashing, outside HTTP calls).
  asio::thread_pool apart_pool;
  StackPool stacks{kHandlerStack};
  int io_threads;
  ServerLimits limits;
  // One event loop per I/O thread: a connection stays on the loop that accepted it, so its
  // request, its handler and every wait of the handler run on one thread, without a lock or a hop.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  size_t next_loop = 0;
  static std::vector<std::unique_ptr<asio::io_context>> make_loops(int n) {
    std::vector<std::unique_ptr<asio::io_context>> out;
    for (int i = 0; i < std::max(1, n); ++i) {
      out.push_back(std::make_unique<asio::io_context>(1));
    }
    return out;
  }
  // Each loop's connections (declared after the loops, so destroyed before them).
  std::vector<std::unique_ptr<Shard>> shards;
  tcp::acceptor acceptor;
  std::vector<std::thread> threads;

  static bhttp::response<bhttp::string_body> to_message(Response&& res, bool head, unsigned version,
                                                        bool keep) {
    bhttp::response<bhttp::string_body> msg{static_cast<bhttp::status>(res.status), version};
    for (auto& [k, v] : res.headers) {
      msg.insert(k, v);
    }
    if (!res.content_type.empty()) {
      msg.set(bhttp::field::content_type, res.content_type);
    }
    msg.keep_alive(keep);
    size_t length = res.body.size() + res.counted;
    if (head) {
      msg.set(bhttp::field::content_length, std::to_string(length));
    } else {
      msg.body() = std::move(res.body);
      msg.prepare_payload();
    }
    return msg;
  }

  // Counts one open connection or one request in flight for as long as it lives. A connection
  // is counted from its accept on; its session takes over that count (`std::adopt_lock`).
  struct counted {
    explicit counted(std::atomic<size_t>& c) : count(c) { ++count; }
    counted(std::atomic<size_t>& c, std::adopt_lock_t) : count(c) {}
    ~counted() { --count; }
    counted(const counted&) = delete;
    counted& operator=(const counted&) = delete;
    std::atomic<size_t>& count;
  };

  // True when the client has closed its side or reset the connection. Any bytes still unread
  // (a pipelined request) mean it is still there.
  static bool peer_gone(int fd) {
    char c;
    ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }

  // A part of a streamed answer from the session (its end): a chunk, or to an HTTP/1.0 client,
  // which has no chunks, the bytes of a body that ends when the connection closes.
  static asio::awaitable<beast::error_code> write_part(beast::tcp_stream& stream, const std::string& part,
                                                       unsigned version) {
    auto [ec, n] = version >= 11 ? co_await asio::async_write(stream, bhttp::make_chunk(asio::buffer(part)),
                                                              asio::as_tuple(asio::use_awaitable))
                                 : co_await asio::async_write(stream, asio::buffer(part),
                                                              asio::as_tuple(asio::use_awaitable));
    co_return ec;
  }

  // Ends a streamed answer with its last part; false when it could not be ended (the connection is
  // then closed, so the client sees the answer broken off).
  asio::awaitable<bool> end_stream(const FiberAnswer& answer, beast::tcp_stream& stream, const Response& res,
                                   unsigned version) {
    if (res.broken || !answer.head_sent || answer.cut) {
      co_return false;
    }
    beast::error_code ec;
    stream.expires_after(limits.body_timeout);
    if (!res.body.empty()) {
      ec = co_await write_part(stream, res.body, version);
    }
    if (!ec && version >= 11) {
      std::tie(ec, std::ignore) =
          co_await asio::async_write(stream, bhttp::make_chunk_last(), asio::as_tuple(asio::use_awaitable));
    }
    co_return !ec;
  }

  // The handler's answer, or none when the client went away before it started. It runs on this
  // session's loop as a stackful coroutine once a lane of the loop's pool is idle (sharing the
  // loop's connections with its other requests), or, when none was within the wait bound, with
  // none: its statements then fail at once.
  // An answer the handler streams is written from its fiber as it comes (`version`, `keep`: its
  // framing; to a HEAD request it is only counted).
  asio::awaitable<std::optional<Response>> run_handler(Shard& shard, const Handler& h, int route,
                                                       Request& req, beast::tcp_stream& stream, bool head,
                                                       unsigned version, bool keep) {
    int fd = stream.socket().native_handle();
    if (metrics != nullptr) {
      metrics->handler_queued(!shard.waiting.empty() || shard.pool.idle() == 0);
    }
    auto queued_at = std::chrono::steady_clock::now();
    bool admitted = co_await shard.admit(limits.worker_wait);
    RequestContext context;
    context.pool = &shard.pool;
    context.waiting_since = queued_at;
    db::Lane no_connections;
    if (!admitted) {
      metrics::ops().worker_wait_timeouts.fetch_add(1, std::memory_order_relaxed);
      context.refusal = kLateText;
      context.lane = &no_connections;
    }
    if (metrics != nullptr) {
      metrics->handler_started(std::chrono::steady_clock::now() - queued_at);
    }
    std::optional<Response> res;
    if (!peer_gone(fd)) {
      Idempotency* keys = nullptr;
      std::string scope;
      if (idempotency != nullptr && router.docs()[static_cast<size_t>(route)].idempotent) {
        const auto& [method, path] = router.routes()[static_cast<size_t>(route)];
        keys = idempotency;
        scope = method + " " + Router::normalise(path);
      }
      auto fiber = std::make_shared<HandlerFiber>(co_await asio::this_coro::executor, apart_pool, stacks);
      context.suspender = fiber.get();
      FiberAnswer answer(*fiber, stream, version, keep, head, limits.body_timeout);
      res = co_await fiber->run([&]() -> Response {
        RequestScope in_request(context);
        if (keys != nullptr) {
          Response r = keys->handle(req, scope, [&] { return Dispatcher::call(h, req); });
          Dispatcher::finish(r);
          return r;
        }
        ScopedAnswerStream out(&answer);
        return Dispatcher::invoke(h, req);
      });
      if (answer.count_only && res->streamed && !res->broken) {
        res->streamed = false;
        res->counted = answer.counted;
      }
      if (res->streamed || res->broken || answer.head_sent) {
        // An answer other than the stream's end (the handler failed some other way once it had
        // started) cannot follow what went out: the stream is broken off.
        res->broken = res->broken || !res->streamed;
        res->streamed = true;
        res->broken = !co_await end_stream(answer, stream, *res, version);
      }
    }
    if (!shard.waiting.empty() && shard.pool.idle() > 0) {
      // Let in those a lane came free for while this one ran without the database.
      shard.let_in(shard.pool.idle());
    }
    co_return res;
  }

  void observed(const Request& req, int route, unsigned status, std::chrono::nanoseconds elapsed,
                bool replayed = false) const {
    if (metrics != nullptr) {
      metrics->record(route, status, elapsed);
    }
    if (access_log) {
      log::line(access_log::line(req, status, elapsed, replayed));
    }
  }

  // `socket` was counted in `connections` when accepted; the count ends after it is closed.
  asio::awaitable<void> session(tcp::socket socket, Shard& shard) {
    counted open(connections, std::adopt_lock);
    // The peer's address, read once: the sign-in throttle keys on it.
    std::string peer;
    beast::error_code no_peer;
    if (auto remote = socket.remote_endpoint(no_peer); !no_peer) {
      peer = remote.address().to_string();
    }
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    auto first_wait = limits.header_timeout;
    for (;;) {
      // Waiting for the next request is bounded by the idle time; once its first byte is in,
      // the head, the body and the answer each have their own bound.
      if (buffer.size() == 0) {
        stream.expires_after(first_wait);
        auto [ec, n] =
            co_await stream.async_read_some(buffer.prepare(4096), asio::as_tuple(asio::use_awaitable));
        if (ec) {
          break;
        }
        buffer.commit(n);
      }
      first_wait = limits.idle_timeout;
      counted busy(in_flight);
      auto reading = std::chrono::steady_clock::now();
      request_parser parser;
      limit(parser, limits);
      stream.expires_after(limits.header_timeout);
      auto [ec, n] =
          co_await bhttp::async_read_header(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
      if (!ec) {
        ec = check_version(parser);
      }
      stream.expires_after(limits.body_timeout);
      // A client that announces its body with "Expect: 100-continue" waits for this before sending it.
      if (!ec && !parser.is_done() && beast::iequals(parser.get()[bhttp::field::expect], "100-continue")) {
        bhttp::response<bhttp::empty_body> invite{bhttp::status::continue_, parser.get().version()};
        std::tie(ec, n) = co_await bhttp::async_write(stream, invite, asio::as_tuple(asio::use_awaitable));
      }
      if (!ec && !parser.is_done()) {
        std::tie(ec, n) =
            co_await bhttp::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
      }
      if (ec) {
        if (auto r = refusal(ec)) {
          unsigned status = r->status;
          auto msg = to_message(std::move(*r), false, 11, false);
          stream.expires_after(limits.body_timeout);
          co_await bhttp::async_write(stream, msg, asio::as_tuple(asio::use_awaitable));
          if (metrics != nullptr || access_log) {
            // Counted with the requests no route took; method and path only when the head was read
            // whole (a body over the limit is refused right after it).
            bool head_read = parser.is_header_done() || ec == bhttp::error::body_limit;
            Request refused = head_read ? head_of(parser.get()) : Request{};
            observed(refused, -1, status, std::chrono::steady_clock::now() - reading);
          }
        }
        break;
      }
      auto& msg = parser.get();
      Request req = to_request(msg);
      req.peer = peer;
      bool head = msg.method() == bhttp::verb::head;
      unsigned version = msg.version();

      stream.expires_never();
      auto started = std::chrono::steady_clock::now();
      Dispatcher::Step step = dispatcher.begin(req);
      Response res;
      if (step.answer) {
        res = std::move(*step.answer);
      } else {
        auto done = co_await run_handler(shard, *step.handler, step.route, req, stream, head, version,
                                         msg.keep_alive() && !draining);
        if (!done) {
          break;
        }
        res = std::move(*done);
      }
      unsigned status = res.status;
      if (res.streamed) {
        // Written as it was made; a broken one ends the connection.
        if (metrics != nullptr || access_log) {
          observed(req, step.route, status, std::chrono::steady_clock::now() - started);
        }
        if (res.broken || !msg.keep_alive() || draining || version < 11) {
          break;
        }
        continue;
      }
      bool replayed = std::any_of(res.headers.begin(), res.headers.end(),
                                  [](const auto& h) { return h.first == kReplayed; });
      bool keep = msg.keep_alive() && !draining;
      auto out = to_message(std::move(res), head, version, keep);
      stream.expires_after(limits.body_timeout);
      auto [wec, wn] = co_await bhttp::async_write(stream, out, asio::as_tuple(asio::use_awaitable));
      if (metrics != nullptr || access_log) {
        observed(req, step.route, status, std::chrono::steady_clock::now() - started, replayed);
      }
      if (wec || !keep) {
        break;
      }
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  asio::awaitable<void> accept_loop() {
    asio::steady_timer backoff(*loops[0]);
    for (;;) {
      asio::io_context& loop = *loops[next_loop];
      Shard& shard = *shards[next_loop];
      auto [ec, socket] = co_await acceptor.async_accept(loop, asio::as_tuple(asio::use_awaitable));
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
        co_return;
      }
      if (ec == asio::error::no_descriptors ||
          ec == beast::error_code(ENFILE, boost::system::system_category()) ||
          ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
        // Out of descriptors or memory: wait for some to be freed, serving the others meanwhile.
        backoff.expires_after(std::chrono::milliseconds(100));
        co_await backoff.async_wait(asio::as_tuple(asio::use_awaitable));
        continue;
      }
      if (ec || connections.load() >= limits.max_connections) {
        continue;  // a refused connection is closed as `socket` goes
      }
      // Counted here, before its session starts, so that a burst of connections cannot pass the
      // cap: the cap is what keeps descriptors free for the database connections.
      ++connections;
      socket.set_option(tcp::no_delay(true), ec);
      // The loops take the connections in turn.
      next_loop = (next_loop + 1) % loops.size();
      asio::co_spawn(loop, session(std::move(socket), shard), asio::detached);
    }
  }

  // The accept loop and the close that ends it never run at once.
  asio::strand<asio::io_context::executor_type> accept_strand = asio::make_strand(*loops[0]);
  std::atomic<size_t> connections{0};
  std::atomic<size_t> in_flight{0};
  std::atomic<bool> draining{false};
  metrics::Registry* metrics = nullptr;
  bool access_log = false;
  Idempotency* idempotency = nullptr;
};

ConnectionBudget connection_budget(size_t configured, size_t reserved) {
  ConnectionBudget b;
  b.connections = configured;
  b.reserved = reserved;
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) {
    return b;
  }
  b.limit = static_cast<size_t>(lim.rlim_cur);
  // At least one, so that a limit too low for the rest still serves someone.
  size_t room = b.limit > reserved + 1 ? b.limit - reserved : 1;
  if (room < configured) {
    b.connections = room;
    b.by_limit = true;
  }
  return b;
}

Server::Server(const Router& router, int workers, int io_threads, ServerLimits limits)
    : impl_(std::make_unique<Impl>(router, workers, io_threads, limits)) {}

Server::~Server() {
  for (auto& loop : impl_->loops) {
    loop->stop();
  }
  for (auto& t : impl_->threads) {
    t.join();
  }
}

std::optional<std::string> Server::listen(uint16_t port, const std::string& address) {
  beast::error_code ec;
  tcp::endpoint ep(asio::ip::address_v4::any(), port);
  if (!address.empty()) {
    ep.address(asio::ip::make_address(address, ec));
  }
  if (!ec) {
    impl_->acceptor.open(ep.protocol(), ec);
  }
  if (!ec) {
    impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  }
  if (!ec) {
    impl_->acceptor.bind(ep, ec);
  }
  if (!ec) {
    impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  }
  if (ec) {
    return "listen tcp4 " + address + ":" + std::to_string(port) + ": " + ec.message();
  }
  return std::nullopt;
}

void Server::observe(metrics::Registry* metrics, bool access_log) {
  impl_->metrics = metrics;
  impl_->access_log = access_log;
}

void Server::take_idempotency_keys(Idempotency& store) {
  impl_->idempotency = &store;
}

void Server::throttle_signins(SigninThrottle& throttle) {
  impl_->dispatcher.throttle_signins(&throttle);
}

size_t Server::in_flight() const {
  return impl_->in_flight.load();
}

void Server::start() {
  asio::co_spawn(impl_->accept_strand, impl_->accept_loop(), asio::detached);
  for (auto& loop : impl_->loops) {
    impl_->keep_running.push_back(asio::make_work_guard(*loop));
    impl_->threads.emplace_back([&loop = *loop] { loop.run(); });
  }
}

bool Server::drain(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  impl_->draining = true;
  auto closed = std::make_shared<std::promise<void>>();
  auto done = closed->get_future();
  asio::post(impl_->accept_strand, [this, closed] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    closed->set_value();
  });
  done.wait_until(deadline);
  while (impl_->in_flight.load() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace platform::http
