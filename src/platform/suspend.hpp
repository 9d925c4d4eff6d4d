#pragma once
// Code running for one request, whichever thread runs it. A request's handler runs as a stackful
// coroutine on the I/O threads (platform/http/server.cpp): a wait on a socket (the database's)
// suspends the coroutine and lets the thread serve others, and work that would hold a thread for
// long runs on a small pool of its own, while the handler's code reads as plain sequential calls.
// Outside a request (start-up, background threads, tests) the same calls wait on the calling thread.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace platform {

namespace db {
class Lane;
class Pool;
}  // namespace db

// How a request's coroutine waits without holding its thread; given by the server.
class Suspender {
 public:
  virtual ~Suspender() = default;
  // Until `fd` is ready for reading (and, with `write`, for writing: whichever comes first) or the
  // deadline passes; false when it passed.
  virtual bool wait_fd(int fd, bool read, bool write, std::chrono::steady_clock::time_point deadline) = 0;
  // Runs `work` on the pool for long work and returns when it is done (its exception, rethrown).
  virtual void apart(const std::function<void()>& work) = 0;
  // Until wake() is called or the deadline passes (none for the largest time point). A wake()
  // given while not parked is kept for the next park(), which then returns at once.
  virtual void park(std::chrono::steady_clock::time_point deadline) = 0;
  // Ends the coroutine's park(); called on its own thread, from another of its coroutines or the loop.
  virtual void wake() = 0;
};

// What the code running for one request uses.
struct RequestContext {
  Suspender* suspender = nullptr;
  // The connections of its thread it shares with the thread's other requests (none outside the
  // server: the thread's own), and the lane of them it holds to itself while a transaction or a
  // listing's cursor is open.
  db::Pool* pool = nullptr;
  db::Lane* lane = nullptr;
  // When it began waiting for the database: its wait to start and its first statement's wait for
  // a lane share one bound. None once a statement of it has been given a lane.
  std::optional<std::chrono::steady_clock::time_point> waiting_since;
  std::optional<std::string> refusal;  // when set, every statement fails at once with this text
};

// The calling code's request, or null outside one.
RequestContext* current_request();

// Makes `c` the calling code's request until the scope ends. Scopes do not nest.
class RequestScope {
 public:
  explicit RequestScope(RequestContext& c);
  ~RequestScope();
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;
};

// Replaces the calling code's request, returning the one it had (for the code that suspends and
// resumes a request's coroutine).
RequestContext* swap_request(RequestContext* c);

// Waits as poll(2) would for POLLIN and/or POLLOUT on `fd` until `deadline` (none for the largest
// time point): through the request's coroutine when called from one, else with poll. True when
// ready (or the socket failed, which its next read or write reports), false when the deadline passed.
bool wait_fd(int fd, bool read, bool write, std::chrono::steady_clock::time_point deadline);

// Runs `work` where it holds no I/O thread: on the pool for long work when called from a request's
// coroutine, else right here. For work that needs no database (hashing, an outside HTTP call).
void run_apart(const std::function<void()>& work);

}  // namespace platform
