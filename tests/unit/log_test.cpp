// Standard output through the buffered path: a reader that does not keep up never stalls the
// writer; lines are dropped whole and counted, and everything accepted arrives in order.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>

#include "platform/ops/log.hpp"
#include "platform/ops/metrics.hpp"

extern char** environ;

namespace {

constexpr int kLines = 30000;  // about 6 MB: more than the pipe and the buffer hold together

std::string numbered(int i) {
  char head[16];
  std::snprintf(head, sizeof head, "line %05d ", i);
  return head + std::string(190, 'x');
}

std::string read_until(int fd, const std::string& end) {
  std::string out;
  char buf[65536];
  while (end.empty() || out.find(end) == std::string::npos) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) {
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

// Runs only as the child of the test below, with standard output on a pipe nobody reads yet.
TEST(LogChild, FloodsStandardOutput) {
  if (!std::getenv("LOG_TEST_CHILD")) {
    GTEST_SKIP() << "runs as the child of BufferedOutput.SlowReaderNeverStallsTheWriter";
  }
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLines; ++i) {
    platform::log::console(numbered(i));
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The lines dropped so far, as the metrics page counts them.
  std::string said = "flooded " + std::to_string(ms.count()) + " counted " +
                     std::to_string(platform::metrics::ops().log_lines_dropped.load()) + "\n";
  ASSERT_EQ(::write(STDERR_FILENO, said.data(), said.size()), static_cast<ssize_t>(said.size()));
  platform::log::flush();  // the parent reads from now on
  platform::log::write_line("after");
}

TEST(BufferedOutput, SlowReaderNeverStallsTheWriter) {
  int out[2], err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&fa, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  ::setenv("LOG_TEST_CHILD", "1", 1);
  char self[] = "/proc/self/exe";
  char filter[] = "--gtest_filter=LogChild.FloodsStandardOutput";
  char* argv[] = {self, filter, nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, self, &fa, nullptr, argv, environ);
  ::unsetenv("LOG_TEST_CHILD");
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  ::close(err[1]);
  ASSERT_EQ(spawned, 0);

  // Nothing reads standard output until the child has written every line; a writer that waits
  // for the reader would never get there.
  pollfd ready{err[0], POLLIN, 0};
  if (::poll(&ready, 1, 20000) != 1) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    FAIL() << "the writer is stalled by a reader that does not read";
  }
  std::string said = read_until(err[0], "\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(said, m, std::regex("flooded (\\d+) counted (\\d+)"))) << said;
  EXPECT_LT(std::stoi(m[1]), 2000) << "the writer waited for the reader";
  int counted = std::stoi(m[2]);

  std::string text = read_until(out[0], "");
  read_until(err[0], "");
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;

  // Lines arrive whole, in order, a gap only where lines were dropped; the count is told once the
  // output keeps up again, and the last line is there at exit.
  std::regex dropped("log: standard output too slow, (\\d+) lines dropped\n");
  ASSERT_TRUE(std::regex_search(text, m, dropped)) << text.substr(0, 200);
  int lost = std::stoi(m[1]);
  size_t notice = static_cast<size_t>(m.position(0));
  int next = 0, kept = 0;
  for (size_t pos = text.find("line "); pos != std::string::npos; pos = text.find("line ", pos + 1)) {
    int i = std::stoi(text.substr(pos + 5, 5));
    ASSERT_GE(i, next);
    std::string whole = numbered(i) + "\n";
    ASSERT_EQ(text.compare(pos, whole.size(), whole), 0) << "line " << i << " is cut";
    ASSERT_LT(pos, notice);
    next = i + 1;
    ++kept;
  }
  EXPECT_GT(lost, 0);
  EXPECT_EQ(kept + lost, kLines);
  EXPECT_EQ(counted, lost);
  EXPECT_EQ(text.find("after\n"), notice + m.length(0));
}
