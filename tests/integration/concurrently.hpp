#pragma once
// Requests sent at the same moment, for the tests of duplicate checks under concurrency.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.hpp"

namespace concurrently {

// Sends the same request `count` times at once, each from a thread of its own; the answers in
// the order of the threads.
inline std::vector<testing_support::HttpResponse> send(int count, int port, const std::string& method,
                                                       const std::string& target, const std::string& body) {
  std::vector<testing_support::HttpResponse> answers(static_cast<size_t>(count));
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      while (!go) {
        std::this_thread::yield();
      }
      answers[static_cast<size_t>(i)] = testing_support::http(port, method, target, body);
    });
  }
  go = true;
  for (auto& t : threads) {
    t.join();
  }
  return answers;
}

}  // namespace concurrently
