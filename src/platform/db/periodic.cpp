/*
 * A dedicated thread waits out the interval, runs the step and repeats; destruction sets a flag,
 * wakes the thread and joins it, so a step already running finishes first.
 */
#include "platform/db/periodic.hpp"

namespace platform::db {

Periodic::~Periodic() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

bool Periodic::stopping() const {
  std::lock_guard lock(mu_);
  return stopping_;
}

void Periodic::start(Db& db, std::chrono::milliseconds every, std::function<void()> step) {
  thread_ = std::thread([this, &db, every, step = std::move(step)] {
    std::unique_lock lock(mu_);
    while (!stopping_) {
      wake_.wait_for(lock, every, [&] { return stopping_; });
      if (stopping_) {
        break;
      }
      // The step runs unlocked, so it can call stopping() without deadlocking on mu_.
      lock.unlock();
      step();
      db.release_thread_connection();
      lock.lock();
    }
  });
}

}  // namespace platform::db
