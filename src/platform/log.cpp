/*
 * Writes the service's diagnostics to standard output and standard error. Each call builds its
 * whole text first and passes it to one write under a shared mutex, so texts from different
 * threads do not mix.
 */
#include "platform/log.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/timefmt.hpp"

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
}  // namespace

void console(std::string_view text) {
  std::string s(text);
  s += '\n';
  write(stdout, s);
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

// _Exit runs no destructors or exit handlers.
void fatal(std::string_view text) {
  line(text);
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace platform::log
