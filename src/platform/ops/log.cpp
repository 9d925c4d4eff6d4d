#include "platform/ops/log.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/json/timefmt.hpp"
#include "platform/ops/metrics.hpp"

namespace platform::log {
namespace {
std::mutex& output_mutex() {
  static std::mutex m;
  return m;
}

void write(std::FILE* f, std::string_view text) {
  std::lock_guard lock(output_mutex());
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
}

// Writes all of `text` to `fd`, waiting as long as it takes; gives up on an error (a closed pipe).
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// Standard output. A line is written by the caller when nothing is queued and the output can take
// it without waiting (a regular file always can; a pipe, socket or terminal when poll() reports
// room and the line fits in one atomic pipe write). Otherwise it is queued for the writer thread,
// which sends up to kChunk bytes per write; lines waiting and being sent hold at most kLimit bytes,
// beyond that lines are dropped and counted.
class Output {
 public:
  static constexpr size_t kLimit = 4 << 20;
  static constexpr size_t kChunk = 64 << 10;

  Output() {
    struct stat st {};
    regular_ = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
    std::atexit([] { instance().flush(); });
  }

  static Output& instance() {
    // Never destroyed: lines logged while other objects are torn down still have somewhere to go.
    static Output* out = new Output();
    return *out;
  }

  void put(std::string line) {
    std::unique_lock lock(output_mutex());
    if (dropped_ == 0 && queued_ == 0 && sending_ == 0 && can_take(line.size())) {
      write_all(STDOUT_FILENO, line);
      return;
    }
    if (queued_ + sending_ + line.size() > kLimit) {
      ++dropped_;
      metrics::ops().log_lines_dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    if (dropped_ > 0) {
      enqueue(dropped_notice());
    }
    enqueue(std::move(line));
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
  }

  void flush() {
    std::unique_lock lock(output_mutex());
    idle_.wait(lock, [&] { return queued_ == 0 && sending_ == 0; });
    if (dropped_ > 0) {
      write_all(STDOUT_FILENO, dropped_notice());
    }
  }

 private:
  bool can_take(size_t size) const {
    if (regular_) {
      return true;
    }
    if (size > PIPE_BUF) {
      return false;
    }
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
  }

  std::string dropped_notice() {
    std::string s = "log: standard output too slow, " + std::to_string(dropped_) + " lines dropped\n";
    dropped_ = 0;
    return s;
  }

  void enqueue(std::string line) {
    queued_ += line.size();
    lines_.push_back(std::move(line));
  }

  void run() {
    std::string chunk;
    std::unique_lock lock(output_mutex());
    for (;;) {
      wake_.wait(lock, [&] { return !lines_.empty(); });
      while (!lines_.empty() && chunk.size() < kChunk) {
        chunk += lines_.front();
        queued_ -= lines_.front().size();
        lines_.pop_front();
      }
      sending_ = chunk.size();
      lock.unlock();
      write_all(STDOUT_FILENO, chunk);
      chunk.clear();
      lock.lock();
      sending_ = 0;
      if (lines_.empty()) {
        idle_.notify_all();
      }
    }
  }

  bool regular_ = false;
  std::deque<std::string> lines_;
  size_t queued_ = 0;   // bytes in lines_
  size_t sending_ = 0;  // bytes the writer thread is sending
  size_t dropped_ = 0;
  std::thread thread_;
  std::condition_variable wake_, idle_;
};

}  // namespace

void console(std::string_view text) {
  std::string s;
  s.reserve(text.size() + 1);
  s += text;
  s += '\n';
  Output::instance().put(std::move(s));
}

void write_line(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    Output::instance().put(std::string(text));
  } else {
    console(text);
  }
}

void flush() {
  Output::instance().flush();
}

void line(std::string_view text) {
  std::string s = log_stamp(std::chrono::system_clock::now());
  s += ' ';
  s += text;
  if (s.empty() || s.back() != '\n') {
    s += '\n';
  }
  write(stderr, s);
}

void trace(std::string_view text) {
  write(stderr, text);
}

void fatal(std::string_view text) {
  line(text);
  flush();
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace platform::log
