#pragma once
// A background task of the database layer's users: a thread of its own that runs a step every
// interval until destruction, holding a database connection only while the step runs (between
// steps the handlers hold all of them).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/db/db.hpp"

namespace platform::db {

class Periodic {
 public:
  Periodic() = default;
  ~Periodic();
  Periodic(const Periodic&) = delete;
  Periodic& operator=(const Periodic&) = delete;

  // Runs `step` every `every` from now on, the first time after one interval.
  void start(Db& db, std::chrono::milliseconds every, std::function<void()> step);
  // Whether destruction has begun: a long step may stop early.
  bool stopping() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform::db
