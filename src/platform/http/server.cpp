#include "platform/http/server.hpp"

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/db/db.hpp"
#include "platform/http/idempotency.hpp"
#include "platform/http/request_reader.hpp"
#include "platform/json/json.hpp"
#include "platform/ops/access_log.hpp"
#include "platform/ops/log.hpp"
#include "platform/ops/metrics.hpp"

namespace platform::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

struct Server::Impl {
  Impl(const Router& r, int workers, int io, ServerLimits l)
      : router(r),
        dispatcher(r),
        worker_pool(static_cast<size_t>(workers)),
        late_pool(1),
        io_threads(io),
        limits(l),
        acceptor(ioc) {
    asio::post(late_pool, [] { db::refuse_statements_on_this_thread(kLateText); });
  }

  static constexpr const char* kLateText = "timed out waiting for a free database connection";

  const Router& router;
  Dispatcher dispatcher;
  asio::thread_pool worker_pool;
  // Runs the requests that waited too long for a worker; their statements fail at once.
  asio::thread_pool late_pool;
  int io_threads;
  ServerLimits limits;
  asio::io_context ioc;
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

  // One request on its way through the worker pool. It runs at most once: on a worker, or, when
  // none took it within the wait bound, on the spare thread. A request whose client has gone by
  // then is not run at all.
  //
  // A long answer the handler sends while it writes it (AnswerStream) passes through `parts`: the
  // worker adds each part and waits while more than kQueuedBytes are unsent; the session
  // writes them as chunks. Once a write fails, or the worker waited `write_bound` for room, the
  // answer is cut: the worker's next part fails, and the connection is closed.
  struct Job : AnswerStream, std::enable_shared_from_this<Job> {
    enum State { queued, taken, late };
    static constexpr size_t kQueuedBytes = size_t{2} << 20;
    Job(asio::any_io_executor session, Request r, const Handler& h, int socket, metrics::Registry* m)
        : wake(std::move(session)), req(std::move(r)), handler(h), fd(socket), counts(m) {
      if (counts != nullptr) {
        counts->handler_queued();
      }
    }

    void run() {
      if (counts != nullptr) {
        counts->handler_started(std::chrono::steady_clock::now() - queued_at);
      }
      if (!peer_gone(fd)) {
        if (keys != nullptr) {
          res = keys->handle(req, route, [this] { return Dispatcher::call(handler, req); });
          Dispatcher::finish(*res);
        } else {
          ScopedAnswerStream out(may_stream || count_only ? this : nullptr);
          res = Dispatcher::invoke(handler, req);
        }
      }
      if (counts != nullptr) {
        counts->handler_done();
      }
      // Back on the session's strand, where `finished` is read.
      asio::post(wake.get_executor(), [self = shared_from_this()] {
        self->finished = true;
        self->wake.cancel();
      });
    }
    void run_if_queued() {
      int expected = queued;
      if (state.compare_exchange_strong(expected, taken)) {
        run();
      }
    }

    asio::steady_timer wake;
    Request req;
    const Handler& handler;
    int fd;
    metrics::Registry* counts;    // none when metrics are off
    Idempotency* keys = nullptr;  // set for a route that takes an Idempotency-Key
    std::string route;            // "POST /path", the keys' scope
    std::chrono::steady_clock::time_point queued_at = std::chrono::steady_clock::now();
    std::atomic<int> state{queued};
    std::optional<Response> res;  // none when the client had gone
    bool finished = false;

    void send(const Response& h, std::string& bytes) override {
      if (count_only) {
        counted += bytes.size();
        bytes.clear();
        return;
      }
      std::unique_lock lock(out_mu);
      if (!cut && !head) {
        head = h;
        Dispatcher::finish(*head);
      }
      if (!cut) {
        unsent += bytes.size();
        parts.push_back(std::exchange(bytes, std::string()));
        bytes.reserve(parts.back().size());
        asio::post(wake.get_executor(), [self = shared_from_this()] { self->wake.cancel(); });
        if (!room.wait_for(lock, write_bound, [this] { return cut || unsent <= kQueuedBytes; })) {
          cut = true;
        }
      }
      if (cut) {
        throw json::WriteFailed("the client no longer takes the answer");
      }
    }
    // The next part to write (with the head on the first one), or none.
    std::optional<std::string> next_part(std::optional<Response>& head_now) {
      std::lock_guard lock(out_mu);
      if (cut || parts.empty()) {
        return std::nullopt;
      }
      if (!head_sent) {
        head_sent = true;
        head_now = head;
      }
      std::string part = std::move(parts.front());
      parts.pop_front();
      return part;
    }
    void part_written(size_t bytes, bool ok) {
      {
        std::lock_guard lock(out_mu);
        unsent -= bytes;
        if (!ok) {
          cut = true;
          parts.clear();
        }
      }
      room.notify_all();
    }
    bool streaming() {
      std::lock_guard lock(out_mu);
      return head_sent;
    }

    bool may_stream = false;  // not HEAD
    bool count_only = false;  // HEAD: the answer's length is all that is sent of its body
    size_t counted = 0;
    std::chrono::milliseconds write_bound{0};
    std::mutex out_mu;
    std::condition_variable room;
    std::optional<Response> head;
    std::deque<std::string> parts;
    size_t unsent = 0;
    bool head_sent = false;
    bool cut = false;
  };

  // A part of a streamed answer: a chunk, or to an HTTP/1.0 client, which has no chunks, the bytes
  // of a body that ends when the connection closes.
  static asio::awaitable<beast::error_code> write_part(beast::tcp_stream& stream, const std::string& part,
                                                       unsigned version) {
    auto [ec, n] = version >= 11 ? co_await asio::async_write(stream, bhttp::make_chunk(asio::buffer(part)),
                                                              asio::as_tuple(asio::use_awaitable))
                                 : co_await asio::async_write(stream, asio::buffer(part),
                                                              asio::as_tuple(asio::use_awaitable));
    co_return ec;
  }

  // Writes the parts of a streamed answer the worker has added so far; false once a write failed.
  asio::awaitable<bool> write_parts(Job& job, beast::tcp_stream& stream, unsigned version, bool keep) {
    for (;;) {
      std::optional<Response> head;
      auto part = job.next_part(head);
      if (!part) {
        co_return true;
      }
      beast::error_code ec;
      stream.expires_after(limits.body_timeout);
      if (head) {
        bhttp::response<bhttp::empty_body> msg{static_cast<bhttp::status>(head->status), version};
        for (auto& [k, v] : head->headers) {
          msg.insert(k, v);
        }
        msg.set(bhttp::field::content_type, head->content_type);
        msg.keep_alive(keep && version >= 11);
        msg.chunked(version >= 11);
        bhttp::response_serializer<bhttp::empty_body> sr{msg};
        std::tie(ec, std::ignore) =
            co_await bhttp::async_write_header(stream, sr, asio::as_tuple(asio::use_awaitable));
      }
      if (!ec) {
        ec = co_await write_part(stream, *part, version);
      }
      job.part_written(part->size(), !ec);
      if (ec) {
        co_return false;
      }
    }
  }

  // Ends a streamed answer with its last part; false when it could not be ended (the connection is
  // then closed, so the client sees the answer broken off).
  asio::awaitable<bool> end_stream(Job& job, beast::tcp_stream& stream, const Response& res,
                                   unsigned version) {
    if (res.broken || !job.streaming()) {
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

  // The handler's answer, or none when the client went away before it started. The request is
  // the job's while it waits or runs, and given back once it is done.
  // An answer the handler streams is written here as it comes (`version`, `keep`: its framing).
  asio::awaitable<std::optional<Response>> run_handler(const Handler& h, int route, Request& req,
                                                       beast::tcp_stream& stream, bool head, unsigned version,
                                                       bool keep) {
    int fd = stream.socket().native_handle();
    auto job = std::make_shared<Job>(co_await asio::this_coro::executor, std::move(req), h, fd, metrics);
    job->may_stream = !head;
    job->count_only = head;
    job->write_bound = limits.body_timeout;
    if (idempotency != nullptr && router.docs()[static_cast<size_t>(route)].idempotent) {
      const auto& [method, path] = router.routes()[static_cast<size_t>(route)];
      job->keys = idempotency;
      job->route = method + " " + Router::normalise(path);
    }
    job->wake.expires_after(limits.worker_wait);
    asio::post(worker_pool, [job] { job->run_if_queued(); });
    for (;;) {
      co_await job->wake.async_wait(asio::as_tuple(asio::use_awaitable));
      if (!co_await write_parts(*job, stream, version, keep)) {
        job->wake.expires_at(asio::steady_timer::time_point::max());
        continue;  // cut: the worker stops at its next part
      }
      if (job->finished) {
        req = std::move(job->req);
        if (job->count_only && job->res && job->res->streamed && !job->res->broken) {
          job->res->streamed = false;
          job->res->counted = job->counted;
        }
        if (job->res && (job->res->streamed || job->res->broken || job->streaming())) {
          // An answer other than the stream's end (the handler failed some other way once it had
          // started) cannot follow what went out: the stream is broken off.
          job->res->broken = job->res->broken || !job->res->streamed;
          job->res->streamed = true;
          job->res->broken = !co_await end_stream(*job, stream, *job->res, version);
        }
        co_return std::move(job->res);
      }
      int expected = Job::queued;
      if (job->state.compare_exchange_strong(expected, Job::late)) {
        metrics::ops().worker_wait_timeouts.fetch_add(1, std::memory_order_relaxed);
        asio::post(late_pool, [job] { job->run(); });
      }
      job->wake.expires_at(asio::steady_timer::time_point::max());
    }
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
  asio::awaitable<void> session(tcp::socket socket) {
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
        auto done = co_await run_handler(*step.handler, step.route, req, stream, head, version,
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
    asio::steady_timer backoff(ioc);
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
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
      // Each session on a strand of its own: a worker's hand-back never runs alongside it.
      asio::co_spawn(asio::make_strand(ioc), session(std::move(socket)), asio::detached);
    }
  }

  // The accept loop and the close that ends it never run at once.
  asio::strand<asio::io_context::executor_type> accept_strand = asio::make_strand(ioc);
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
  impl_->ioc.stop();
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
  for (int i = 0; i < impl_->io_threads; ++i) {
    impl_->threads.emplace_back([this] { impl_->ioc.run(); });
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
