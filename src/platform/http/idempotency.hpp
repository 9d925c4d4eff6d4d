#pragma once
// Safe retries of the creating routes: a request that carries an `Idempotency-Key` header runs
// once per key; its successful answer is stored with the key in the same transaction as the rows
// it writes, and a repeat is answered from the store. Requests without the header run as before.
//
// The store is a table of the database (`idempotency_keys`), so every instance shares it, and
// everything a keyed request does runs in one transaction on its worker's connection, which a
// pooler in transaction mode keeps on one server session.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/db/db.hpp"
#include "platform/db/periodic.hpp"
#include "platform/http/http.hpp"

namespace platform::http {

inline constexpr std::string_view kIdempotencyKey = "Idempotency-Key";
// Set on an answer served from the store.
inline constexpr std::string_view kReplayed = "Idempotent-Replayed";

struct IdempotencySettings {
  // A key is forgotten this long after its first request (IDEMPOTENCY_TTL).
  std::chrono::seconds ttl{24 * 3600};
  // How long a repeat waits for the first request of its key to finish before answering 409.
  std::chrono::milliseconds wait{30000};
};

// What a key is unique within: the route and the ids the request names (tenant, customer, user,
// partner) in its query and the top level of its JSON body.
std::string idempotency_scope(const Request& req, std::string_view route);

class Idempotency {
 public:
  Idempotency(db::Db& db, IdempotencySettings s);
  Idempotency(const Idempotency&) = delete;
  Idempotency& operator=(const Idempotency&) = delete;

  // Creates the table when it is missing (start-up, on the calling thread).
  Status prepare();

  // Runs `run` (the route's handler) for a request of an idempotent route. Without the header it
  // just runs. With it: 400 for a key that is not 1 to 255 visible characters; the stored answer
  // (with `Idempotent-Replayed: true`) when the key was used before with the same request; 422
  // when it was used with another; 409 when its first request is still running after the wait.
  // Otherwise the handler runs inside one transaction with the key, and a 2xx answer is stored
  // when that transaction commits; any other answer is not stored, so a retry runs again.
  Response handle(const Request& req, std::string_view route, const std::function<Response()>& run);

  // Removes expired keys in small batches from a thread of its own, until destruction.
  void start_sweeping();
  // One sweep: expired keys removed, in batches of `batch`; returns how many.
  Result<int64_t> sweep(int64_t batch = 500);

 private:
  db::Db& db_;
  IdempotencySettings settings_;
  db::Periodic sweeper_;  // last: stopped before the members its sweeps use
};

}  // namespace platform::http
