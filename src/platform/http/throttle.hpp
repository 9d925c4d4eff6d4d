#pragma once
// Sign-in throttling: repeated refused sign-ins for one account name (per route family) or from
// one client address lock that name or address out for a while, the lock growing with each
// further refusal; a locked-out attempt is answered 429 with Retry-After before its handler runs.
// A successful sign-in clears its account's count.
//
// The counts live in this process, in two tables of fixed capacity (accounts, addresses), so
// names or addresses rotated by a caller evict old entries instead of growing memory. Behind
// several instances each keeps its own counts (docs/OPERATIONS.md).
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/http/http.hpp"

namespace platform::http {

// An IPv4 or IPv6 network: an address and the number of leading bits that must match.
struct Network {
  std::vector<unsigned char> bytes;  // 4 or 16
  unsigned prefix = 0;
};
// "10.0.0.0/8", "192.168.1.7", "::1", "fd00::/8"; none for text that is neither.
std::optional<Network> parse_network(std::string_view text);
// The networks of a list separated by commas or blanks; entries that do not parse are skipped.
std::vector<Network> parse_networks(std::string_view list);
// True when `address` (textual; an IPv4-mapped IPv6 address counts as IPv4) lies in one of them.
bool in_networks(std::string_view address, const std::vector<Network>& networks);

// The address a request comes from: the peer's, unless the peer is a trusted proxy; then the
// rightmost X-Forwarded-For hop that is not itself trusted (the leftmost when all are).
std::string client_address(const Request& req, const std::vector<Network>& trusted);

// The rules of one table.
struct ThrottleRules {
  int free_failures = 5;  // refusals allowed before the first lock
  std::chrono::seconds first_lock{1};
  std::chrono::seconds max_lock{900};  // each further refusal doubles the lock, up to this
  // An entry's count is forgotten once this long has passed since its last refusal and its lock is over.
  std::chrono::seconds forget_after{900};
  size_t capacity = 10000;  // entries kept; the least recently used unlocked one makes room
};

// Refusal counts by key, in a table that never holds more than `capacity` entries.
class FailureTable {
 public:
  using Clock = std::chrono::steady_clock;
  explicit FailureTable(ThrottleRules rules) : rules_(rules) {}

  // How long `key` is still locked out (zero: it may try). An attempt let through is counted as
  // pending until settled, so that concurrent attempts cannot all pass the last free one.
  std::chrono::seconds begin(const std::string& key, Clock::time_point now);
  // The outcome of an attempt that begin() let through.
  void failed(const std::string& key, Clock::time_point now);
  void succeeded(const std::string& key, bool reset);

  size_t size() const;
  size_t capacity() const { return rules_.capacity; }

 private:
  struct Entry {
    std::string key;
    int failures = 0;
    int pending = 0;
    Clock::time_point began{};  // the last attempt let through
    Clock::time_point last{};   // the last refusal
    Clock::time_point locked_until{};
  };
  using Lru = std::list<Entry>;  // most recently used first

  Entry& touch(const std::string& key, Clock::time_point now);
  void forget_if_stale(Entry& e, Clock::time_point now) const;

  ThrottleRules rules_;
  mutable std::mutex mu_;
  Lru lru_;
  std::unordered_map<std::string_view, Lru::iterator> index_;
};

struct ThrottleSettings {
  bool on = false;
  std::vector<Network> trusted_proxies;
  ThrottleRules accounts{};
  ThrottleRules addresses{.free_failures = 20};
};
// SIGNIN_THROTTLE (on by default when AUTH=on), TRUSTED_PROXIES, SIGNIN_THROTTLE_CAPACITY,
// SIGNIN_ACCOUNT_FAILURES, SIGNIN_ADDRESS_FAILURES, SIGNIN_MAX_LOCK.
ThrottleSettings throttle_settings_from_env();

// True for a sign-in's answer that refuses: HTTP status 400 or above, or a JSON envelope whose
// `status` is false or whose `code` is not 200.
bool refused_signin(const Response& res);

class SigninThrottle {
 public:
  explicit SigninThrottle(const ThrottleSettings& s);

  // For a request of a sign-in route: the 429 answer when its account or address is locked out;
  // otherwise none, and the request carries what settle() needs.
  std::optional<Response> check(Request& req);
  // Counts the sign-in's outcome.
  void settle(const SigninAttempt& attempt, const Response& res);

  const FailureTable& accounts() const { return accounts_; }
  const FailureTable& addresses() const { return addresses_; }

 private:
  std::vector<Network> trusted_;
  FailureTable accounts_;
  FailureTable addresses_;
};

}  // namespace platform::http
