/*
 * Keeps a per-thread pointer to the running request and chooses from it how to wait. With a
 * suspender, socket waits and long work go through the coroutine; otherwise they block the caller.
 * Both paths hold the pointer in a local and store it again after resuming, perhaps on another
 * thread.
 */
#include "platform/suspend.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace platform {
namespace {
thread_local RequestContext* t_request = nullptr;
}

RequestContext* current_request() {
  return t_request;
}

RequestContext* swap_request(RequestContext* c) {
  return std::exchange(t_request, c);
}

RequestScope::RequestScope(RequestContext& c) {
  t_request = &c;
}

RequestScope::~RequestScope() {
  t_request = nullptr;
}

bool wait_fd(int fd, bool read, bool write, std::chrono::steady_clock::time_point deadline) {
  short events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
  // Ready now: no need to suspend.
  pollfd now{fd, events, 0};
  // Any nonzero result counts, errors included, so a ready socket gives true even past the
  // deadline.
  if (::poll(&now, 1, 0) != 0) {
    return true;
  }
  if (RequestContext* mine = t_request; mine != nullptr && mine->suspender != nullptr) {
    // The coroutine may resume on another I/O thread, which serves other requests meanwhile.
    bool ready = mine->suspender->wait_fd(fd, read, write, deadline);
    t_request = mine;
    return ready;
  }
  for (;;) {
    int timeout = -1;
    if (deadline != std::chrono::steady_clock::time_point::max()) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      // The cast drops fractions: 0.9 ms left becomes 0 and counts as passed.
      if (left <= 0) {
        return false;
      }
      timeout = static_cast<int>(std::min<int64_t>(left, INT_MAX));
    }
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, timeout);
    // A timeout or interrupting signal goes round again, with the time left computed afresh.
    if (n > 0 || (n < 0 && errno != EINTR)) {
      return true;
    }
  }
}

void run_apart(const std::function<void()>& work) {
  if (RequestContext* mine = t_request; mine != nullptr && mine->suspender != nullptr) {
    mine->suspender->apart(work);
    t_request = mine;
    return;
  }
  work();
}

}  // namespace platform
