// Where statements run: a thread's own connections outside a request, and in a request the
// connections its I/O thread shares among its requests (Pool): statements outside a transaction
// gathered over one turn of the thread's loop and sent together, several requests' in one
// pipelined round trip per lane; a transaction or a listing's cursor on a lane held to itself.
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/db.hpp"
#include "platform/db/internal.hpp"
#include "platform/ops/metrics.hpp"
#include "platform/suspend.hpp"

namespace platform::db {
namespace {

// The most requests' statements one round trip carries: past it the rest wait for the next lane
// to come free, so that one slow batch does not hold many requests.
constexpr size_t kMostPerTrip = 16;
// A round trip may gather as many requests as the database answers in about this long.
constexpr std::chrono::duration<double, std::micro> kQuickTrip{1000};
// A statement that takes longer than this (a report, one waiting on a lock) goes last in a round
// trip; well above what a first run on a new connection costs.
constexpr std::chrono::duration<double, std::micro> kSlowInTrip{50000};
// How many statement texts' times are kept (more are forgotten all at once).
constexpr size_t kKnownTexts = 4096;

}  // namespace

// A request waiting in its thread's pool: for a round trip of its statements, or (no statements)
// for a lane to itself.
struct PoolWait {
  RequestContext* request = nullptr;
  const void* owner = nullptr;
  const Settings* settings = nullptr;
  Reachability* reach = nullptr;
  const std::vector<Statement>* statements = nullptr;
  size_t text = 0;  // its first statement's text, hashed: how long that took before is kept by it
  enum State { queued, given, done } state = queued;
  Lane* lane = nullptr;          // the lane given: held, or running its batch
  std::vector<PoolWait*> batch;  // the one doing a round trip: every request in it, itself last
  std::optional<Result<std::vector<Rows>>> result;
};

struct Pool::Impl {
  std::vector<std::unique_ptr<Lane>> lanes;
  std::vector<Lane*> idle;  // neither running statements nor held
  std::deque<PoolWait*> queue;
  Post post;
  std::chrono::milliseconds wait;
  std::string late;
  bool flush_posted = false;
  // How long a round trip takes per request in it, as of the last ones (a moving average).
  std::chrono::duration<double, std::micro> per_request{0};
  std::function<void(size_t)> freed;

  void schedule() {
    if (!flush_posted) {
      flush_posted = true;
      post([this] { flush(); });
    }
  }

  // At the end of a turn of the loop: the waiting requests, in the order they came, to the idle
  // lanes; a request waiting for a lane to itself is given the next lane whole.
  void flush() {
    flush_posted = false;
    while (!queue.empty() && !idle.empty()) {
      Lane* lane = take_idle();
      PoolWait* first = queue.front();
      if (first->statements == nullptr) {
        queue.pop_front();
        first->lane = lane;
        first->state = PoolWait::given;
        first->request->suspender->wake();
        continue;
      }
      size_t gathered = 0;
      while (gathered < queue.size() && queue[gathered]->statements != nullptr) {
        ++gathered;
      }
      // Quick statements go out together (the fewer round trips, the less both sides spend on
      // them); slow ones no more than a lane's fair share of what waits, so that the database runs
      // them side by side on the lanes rather than one after another on one.
      size_t fair = (gathered + lanes.size() - 1) / lanes.size();
      size_t quick = per_request.count() > 0 ? static_cast<size_t>(kQuickTrip / per_request) : kMostPerTrip;
      size_t take = std::min({kMostPerTrip, gathered, std::max(fair, quick)});
      std::vector<PoolWait*> batch;
      batch.reserve(take);
      for (size_t i = 0; i < take; ++i) {
        PoolWait* w = queue.front();
        queue.pop_front();
        w->state = PoolWait::given;
        w->lane = lane;
        batch.push_back(w);
      }
      std::stable_partition(batch.begin(), batch.end(), [&](const PoolWait* w) { return !known_slow(*w); });
      // The last one's fiber does the round trip: its rows come last anyway, so no other
      // request waits for more than its own.
      PoolWait* lead = batch.back();
      lead->batch = std::move(batch);
      lead->request->suspender->wake();
    }
  }

  Lane* take_idle() {
    Lane* lane = idle.back();
    idle.pop_back();
    metrics::db().lanes_busy.fetch_add(1, std::memory_order_relaxed);
    return lane;
  }

  void give_back(Lane* lane) {
    metrics::db().lanes_busy.fetch_sub(1, std::memory_order_relaxed);
    idle.push_back(lane);
    if (!queue.empty()) {
      schedule();
    }
    if (freed) {
      post([this] { freed(idle.size()); });
    }
  }

  // On the request's coroutine: until `w` is given its lane, or the wait bound passes (it then
  // leaves the queue and its request fails from here on); false then. A request's first wait
  // counts from when it began waiting to start.
  bool await(PoolWait& w) {
    auto deadline = w.request->waiting_since.value_or(std::chrono::steady_clock::now()) + wait;
    while (w.state == PoolWait::queued) {
      if (std::chrono::steady_clock::now() >= deadline) {
        std::erase(queue, &w);
        metrics::ops().worker_wait_timeouts.fetch_add(1, std::memory_order_relaxed);
        w.request->refusal = late;
        return false;
      }
      w.request->suspender->park(deadline);
    }
    w.request->waiting_since.reset();
    return true;
  }

  // On the coroutine of the batch's last request (`lead`): the batch's round trip on its lane,
  // each request given its own result as soon as it is in (the others' coroutines go on while this
  // one waits for the rest); then the lane is idle again. A request given its result may be gone
  // from then on: it is not touched again.
  void run_batch(PoolWait& lead) {
    Lane* lane = lead.lane;
    std::vector<PoolWait*> batch = std::move(lead.batch);
    std::vector<bool> taken(batch.size(), false), given(batch.size(), false);
    auto give = [&](size_t i, Result<std::vector<Rows>> r) {
      PoolWait* w = batch[i];
      w->result = std::move(r);
      w->state = PoolWait::done;
      given[i] = true;
      if (w != &lead) {
        w->request->suspender->wake();
      }
    };
    auto start = std::chrono::steady_clock::now();
    metrics::db().round_trips.fetch_add(1, std::memory_order_relaxed);
    metrics::db().round_trip_requests.fetch_add(batch.size(), std::memory_order_relaxed);
    try {
      // A batch may mix the primary's and the replica's statements: one round trip per database.
      for (size_t from = 0; from < batch.size(); ++from) {
        if (taken[from]) {
          continue;
        }
        const void* owner = batch[from]->owner;
        std::vector<size_t> same;
        std::vector<const std::vector<Statement>*> groups;
        for (size_t i = from; i < batch.size(); ++i) {
          if (!taken[i] && batch[i]->owner == owner) {
            taken[i] = true;
            same.push_back(i);
            groups.push_back(batch[i]->statements);
          }
        }
        Connection& c = lane_connection(*lane, owner, *batch[from]->settings, *batch[from]->reach);
        auto last = std::chrono::steady_clock::now();
        auto results = run_groups_on(c, groups, [&](size_t g, Result<std::vector<Rows>>& r) {
          auto now = std::chrono::steady_clock::now();
          timed(*batch[same[g]], now - last);
          last = now;
          give(same[g], std::move(r));
        });
        auto now = std::chrono::steady_clock::now();
        for (size_t g = 0; g < same.size(); ++g) {
          if (!given[same[g]]) {
            timed(*batch[same[g]], now - last);  // the whole rest of the round trip: at most that long
            give(same[g], std::move(results[g]));
          }
        }
      }
    } catch (...) {
      for (size_t i = 0; i < batch.size(); ++i) {
        if (!given[i]) {
          give(i, make_error("database connection lost"));
        }
      }
      give_back(lane);
      throw;
    }
    auto took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start) /
                static_cast<double>(batch.size());
    per_request = per_request.count() > 0 ? per_request * 0.8 + took * 0.2 : took;
    give_back(lane);
  }

  // Statements known to be slow (by their text, as of their last runs) go last in a round trip,
  // so the quick ones before them are answered without waiting for them.
  void timed(const PoolWait& w, std::chrono::steady_clock::duration took) {
    if (slow.size() > kKnownTexts) {
      slow.clear();
    }
    auto us = std::chrono::duration<double, std::micro>(took).count();
    auto [at, added] = slow.try_emplace(w.text, us);
    if (!added) {
      at->second = at->second * 0.8 + us * 0.2;
    }
  }
  bool known_slow(const PoolWait& w) const {
    auto at = slow.find(w.text);
    return at != slow.end() && at->second > kSlowInTrip.count();
  }
  std::unordered_map<size_t, double> slow;  // microseconds per run, by statement text
};

Pool::Pool(size_t lanes, Post post, std::chrono::milliseconds wait, std::string late)
    : impl_(std::make_unique<Impl>()) {
  impl_->post = std::move(post);
  impl_->wait = wait;
  impl_->late = std::move(late);
  for (size_t i = 0; i < lanes; ++i) {
    impl_->lanes.push_back(std::make_unique<Lane>());
    impl_->idle.push_back(impl_->lanes.back().get());
  }
}

Pool::~Pool() = default;

size_t Pool::idle() const {
  return impl_->idle.size();
}

void Pool::when_free(std::function<void(size_t)> fn) {
  impl_->freed = std::move(fn);
}

Place place_of(const void* owner, const Settings& s, Reachability& reach) {
  RequestContext* r = current_request();
  if (r != nullptr && r->lane != nullptr) {
    return {&lane_connection(*r->lane, owner, s, reach), nullptr};
  }
  if (r != nullptr && r->pool != nullptr && r->suspender != nullptr) {
    return {nullptr, r->pool};
  }
  return {&own_connection(owner, s, reach), nullptr};
}

Result<std::vector<Rows>> run_free(const void* owner, const Settings& s, Reachability& reach,
                                   const std::vector<Statement>& sts) {
  Place p = place_of(owner, s, reach);
  if (p.held != nullptr) {
    return run_batch_on(*p.held, sts);
  }
  // Refused at once, as a connection would refuse it: nothing to wait for.
  Status now;
  if (const auto* refused = refusal()) {
    now = make_error(**refused);
  } else if (auto why = reach.down()) {
    now = make_error("database unavailable: " + *why);
  }
  RequestContext* request = current_request();
  Pool::Impl& pool = p.pool->impl();
  PoolWait w;
  if (now) {
    w.request = request;
    w.owner = owner;
    w.settings = &s;
    w.reach = &reach;
    w.statements = &sts;
    w.text = sts.empty() ? 0 : std::hash<std::string_view>{}(sts.front().text);
    pool.queue.push_back(&w);
    pool.schedule();
    if (!pool.await(w)) {
      now = make_error(pool.late);
    }
  }
  if (!now) {
    metrics::db().errors.fetch_add(1, std::memory_order_relaxed);
    if (!sts.empty()) {
      log_statement(sts.front(), {}, 0, &now.error().message);
    }
    return now.error();
  }
  if (!w.batch.empty()) {
    pool.run_batch(w);
  }
  while (w.state != PoolWait::done) {
    request->suspender->park(std::chrono::steady_clock::time_point::max());
  }
  return std::move(*w.result);
}

Result<Held> hold(const void* owner, const Settings& s, Reachability& reach) {
  Place p = place_of(owner, s, reach);
  if (p.held != nullptr) {
    return Held{p.held, nullptr, nullptr};
  }
  RequestContext* request = current_request();
  Pool::Impl& pool = p.pool->impl();
  Lane* lane = nullptr;
  if (pool.queue.empty() && !pool.idle.empty()) {
    lane = pool.take_idle();
    request->waiting_since.reset();
  } else {
    PoolWait w;
    w.request = request;
    pool.queue.push_back(&w);
    pool.schedule();
    if (!pool.await(w)) {
      return make_error(pool.late);
    }
    lane = w.lane;
  }
  request->lane = lane;
  return Held{&lane_connection(*lane, owner, s, reach), p.pool, lane};
}

void release(Held& h) {
  if (h.pool == nullptr || h.lane == nullptr) {
    return;
  }
  if (RequestContext* r = current_request(); r != nullptr && r->lane == h.lane) {
    r->lane = nullptr;
  }
  h.pool->impl().give_back(h.lane);
  h.pool = nullptr;
  h.lane = nullptr;
}

}  // namespace platform::db
