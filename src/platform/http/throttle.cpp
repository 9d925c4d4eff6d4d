/*
 * Counts refused sign-ins per client address and per account, and makes further attempts wait once
 * too many have failed. check() works out both keys, opens an attempt in each table, and either
 * answers 429 or leaves the attempt on the request. settle() later judges the response and reports
 * the outcome to the same tables under the same keys, so an attempt let through should be settled
 * exactly once. Each FailureTable locks its own mutex inside each call and keeps its entries in a
 * list, most recently used first, with an index by key.
 */
#include "platform/http/throttle.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/ip/address.hpp>
#include <boost/json.hpp>

#include "platform/json/text.hpp"
#include "platform/json/top_level.hpp"
#include "platform/ops/config.hpp"

namespace platform::http {
namespace {

// Names longer than this are cut: the table's memory stays bounded per entry too.
constexpr size_t kMaxKey = 128;
// How many of the least recently used entries are looked at for one that is not locked out.
constexpr int kEvictionScan = 8;
// Attempts let through this long ago no longer count as in flight: one whose client went away
// before it ran is never settled.
constexpr std::chrono::seconds kInFlightBound{120};
// The members that name the account, first non-empty wins (the user sign-ins read authname
// before contactno; the customer's reads contactno).
constexpr std::array<std::string_view, 2> kAccountNames = {"authname", "contactno"};
// A sign-in body larger than this is not read for its name (the address still counts).
constexpr size_t kMaxReadBody = 64 * 1024;

std::optional<std::vector<unsigned char>> address_bytes(std::string_view text) {
  boost::system::error_code ec;
  auto a = boost::asio::ip::make_address(std::string(text), ec);
  if (ec) {
    return std::nullopt;
  }
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    a = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  }
  if (a.is_v4()) {
    auto b = a.to_v4().to_bytes();
    return std::vector<unsigned char>(b.begin(), b.end());
  }
  auto b = a.to_v6().to_bytes();
  return std::vector<unsigned char>(b.begin(), b.end());
}

// Differing lengths mean differing address families, which never match. Prefix 20 compares two
// whole bytes and then the top four bits of the third (mask 0xf0); prefix 0 matches every address
// of its family.
bool contains(const Network& n, const std::vector<unsigned char>& a) {
  if (a.size() != n.bytes.size()) {
    return false;
  }
  unsigned bits = n.prefix;
  for (size_t i = 0; i < a.size() && bits > 0; ++i) {
    unsigned take = std::min(bits, 8u);
    auto mask = static_cast<unsigned char>(0xff << (8 - take));
    if ((a[i] & mask) != (n.bytes[i] & mask)) {
      return false;
    }
    bits -= take;
  }
  return true;
}

// The comma-separated hops of every X-Forwarded-For header, in order.
std::vector<std::string_view> forwarded_hops(const Request& req) {
  // The views point into the request's headers, so they must not outlive it or a change to them.
  // Empty pieces are dropped: "a, ,b" gives two hops.
  std::vector<std::string_view> hops;
  for (const auto& [name, value] : req.headers) {
    if (!iequals(name, "X-Forwarded-For")) {
      continue;
    }
    std::string_view rest = value;
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      auto hop = trimmed(rest.substr(0, comma), kSpacesAndTabs);
      if (!hop.empty()) {
        hops.push_back(hop);
      }
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  return hops;
}

// "users" for /live/api/v1/web/users/applogin: the domain after the audience.
std::string route_family(std::string_view path) {
  // Lower case makes differently cased spellings of a path share one count. A path without the
  // expected parts is its own family.
  std::string p = ascii_lower(path);
  size_t at = p.find("/v1/");
  if (at == std::string::npos) {
    return p;
  }
  at = p.find('/', at + 4);  // past "web" or "mob"
  if (at == std::string::npos) {
    return p;
  }
  size_t end = p.find('/', at + 1);
  return p.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The account key is the route family, a line break and the name, so the same name under two
// families is counted apart. An empty result means that only the address is counted.
std::string account_of(const Request& req) {
  if (req.body.size() > kMaxReadBody) {
    return {};
  }
  auto values = json::top_level_values(req.body, kAccountNames);
  if (!values) {
    return {};
  }
  for (const auto& v : *values) {
    if (!v.empty()) {
      return route_family(req.path) + "\n" + v.substr(0, kMaxKey);
    }
  }
  return {};
}

// Rounds up, because begin() takes zero to mean "not locked": 200 ms left must give 1, not 0.
std::chrono::seconds whole_seconds_until(FailureTable::Clock::time_point until,
                                         FailureTable::Clock::time_point now) {
  if (until <= now) {
    return std::chrono::seconds(0);
  }
  return std::chrono::ceil<std::chrono::seconds>(until - now);
}

}  // namespace

// A bare address becomes a network of that single address, /32 or /128. A prefix that is no number
// or is longer than the address refuses the whole text.
std::optional<Network> parse_network(std::string_view text) {
  text = trimmed(text, kSpacesAndTabs);
  size_t slash = text.find('/');
  auto bytes = address_bytes(text.substr(0, slash));
  if (!bytes) {
    return std::nullopt;
  }
  Network n{*bytes, static_cast<unsigned>(bytes->size() * 8)};
  if (slash != std::string_view::npos) {
    auto bits = parse_int64(text.substr(slash + 1));
    if (!bits.ok || bits.value < 0 || bits.value > static_cast<int64_t>(n.prefix)) {
      return std::nullopt;
    }
    n.prefix = static_cast<unsigned>(bits.value);
  }
  return n;
}

// Text that doesn't parse is skipped without a report and the rest still counts. This also covers
// the empty piece between the comma and the space in "a, b".
std::vector<Network> parse_networks(std::string_view list) {
  std::vector<Network> out;
  while (!list.empty()) {
    size_t sep = list.find_first_of(", \t");
    if (auto n = parse_network(list.substr(0, sep))) {
      out.push_back(std::move(*n));
    }
    list = sep == std::string_view::npos ? std::string_view{} : list.substr(sep + 1);
  }
  return out;
}

bool in_networks(std::string_view address, const std::vector<Network>& networks) {
  auto bytes = address_bytes(address);
  return bytes &&
         std::any_of(networks.begin(), networks.end(), [&](const Network& n) { return contains(n, *bytes); });
}

std::string client_address(const Request& req, const std::vector<Network>& trusted) {
  if (trusted.empty() || !in_networks(req.peer, trusted)) {
    return req.peer;
  }
  auto hops = forwarded_hops(req);
  for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
    if (!in_networks(*it, trusted)) {
      return std::string(it->substr(0, kMaxKey));
    }
  }
  return hops.empty() ? req.peer : std::string(hops.front().substr(0, kMaxKey));
}

// began is the time of the latest attempt let through, so once it is old enough all pending ones
// are. Failures are kept while a lock still runs, however old the last one is.
void FailureTable::forget_if_stale(Entry& e, Clock::time_point now) const {
  if (e.pending > 0 && now - e.began >= kInFlightBound) {
    e.pending = 0;
  }
  if (e.failures > 0 && e.locked_until <= now && now - e.last >= rules_.forget_after) {
    e.failures = 0;
  }
}

// The caller must hold mu_. Finds or creates the entry and moves it to the front; splice keeps
// list iterators valid, so the index needs no update.
FailureTable::Entry& FailureTable::touch(const std::string& key, Clock::time_point now) {
  auto found = index_.find(key);
  if (found != index_.end()) {
    lru_.splice(lru_.begin(), lru_, found->second);
    forget_if_stale(*found->second, now);
    return *found->second;
  }
  if (lru_.size() >= std::max<size_t>(1, rules_.capacity)) {
    // Room for the new key: the least recently used entry that is neither locked out nor in
    // flight among the last few, else the least recently used one.
    auto victim = std::prev(lru_.end());
    auto it = victim;
    for (int i = 0; i < kEvictionScan; ++i) {
      if (it->locked_until <= now && it->pending == 0) {
        victim = it;
        break;
      }
      if (it == lru_.begin()) {
        break;
      }
      --it;
    }
    // The index entry goes first, because its key is read from the list node that the next line
    // destroys.
    index_.erase(victim->key);
    lru_.erase(victim);
  }
  lru_.push_front(Entry{.key = key});
  index_.emplace(lru_.front().key, lru_.begin());
  return lru_.front();
}

// Zero means the attempt may run and is now counted as in flight, to be ended by failed() or
// succeeded(). Any other result is the time to wait, and nothing was counted.
std::chrono::seconds FailureTable::begin(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mu_);
  Entry& e = touch(key, now);
  if (auto wait = whole_seconds_until(e.locked_until, now); wait.count() > 0) {
    return wait;
  }
  // The attempts in flight may each be refused: together with the refusals counted they may not
  // pass the free ones.
  if (e.pending > 0 && e.failures + e.pending >= rules_.free_failures) {
    // With 5 free failures, 3 counted and 2 in flight, a sixth attempt waits. With none in flight
    // this test is passed over, so after a lock ends one attempt at a time can still run.
    return std::chrono::seconds(1);
  }
  ++e.pending;
  e.began = now;
  return std::chrono::seconds(0);
}

void FailureTable::failed(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mu_);
  Entry& e = touch(key, now);
  // The count may already be zero if the entry was evicted or went stale while the attempt ran.
  e.pending = std::max(0, e.pending - 1);
  ++e.failures;
  e.last = now;
  int over = e.failures - rules_.free_failures;
  if (over >= 0) {
    // The lock doubles with each further failure: with 5 free ones, the 5th gives first_lock, the
    // 6th twice that and the 8th eight times, up to max_lock. Capping the exponent at 30 bounds
    // the shift and the product.
    auto lock_for = rules_.first_lock * (int64_t{1} << std::min(over, 30));
    e.locked_until = now + std::min(lock_for, rules_.max_lock);
  }
}

// Ends one attempt in flight without creating an entry for an unknown key. Only with reset are the
// failures and the lock cleared as well.
void FailureTable::succeeded(const std::string& key, bool reset) {
  std::lock_guard lock(mu_);
  auto found = index_.find(key);
  if (found == index_.end()) {
    return;
  }
  Entry& e = *found->second;
  e.pending = std::max(0, e.pending - 1);
  if (reset) {
    e.failures = 0;
    e.locked_until = {};
  }
}

size_t FailureTable::size() const {
  std::lock_guard lock(mu_);
  return lru_.size();
}

ThrottleSettings throttle_settings_from_env() {
  ThrottleSettings s;
  bool auth = config::env_flag("AUTH", false);
  s.on = config::env_flag("SIGNIN_THROTTLE", auth);
  s.trusted_proxies = parse_networks(config::env_or("TRUSTED_PROXIES", ""));
  auto capacity = static_cast<size_t>(config::env_int("SIGNIN_THROTTLE_CAPACITY", 10000));
  auto max_lock = std::chrono::seconds(config::env_int("SIGNIN_MAX_LOCK", 900));
  s.accounts.capacity = s.addresses.capacity = capacity;
  s.accounts.max_lock = s.addresses.max_lock = max_lock;
  s.accounts.free_failures = static_cast<int>(config::env_int("SIGNIN_ACCOUNT_FAILURES", 5));
  s.addresses.free_failures = static_cast<int>(config::env_int("SIGNIN_ADDRESS_FAILURES", 20));
  return s;
}

// A response below 400 can still be a refusal: a JSON object with "status": false, or with a
// "code" other than the integer 200, counts as one. A body that isn't a JSON object does not.
bool refused_signin(const Response& res) {
  if (res.status >= 400) {
    return true;
  }
  boost::system::error_code ec;
  auto v = boost::json::parse(res.body, ec);
  if (ec || !v.is_object()) {
    return false;
  }
  const auto& o = v.get_object();
  if (auto* st = o.if_contains("status"); st != nullptr && st->is_bool() && !st->get_bool()) {
    return true;
  }
  if (auto* code = o.if_contains("code"); code != nullptr) {
    return !(code->is_int64() && code->get_int64() == 200);
  }
  return false;
}

SigninThrottle::SigninThrottle(const ThrottleSettings& s)
    : trusted_(s.trusted_proxies), accounts_(s.accounts), addresses_(s.addresses) {}

// Returns the 429 to send, or nothing when the attempt may run. The attempt holds a pointer to
// this throttle, which must therefore outlive the request.
std::optional<Response> SigninThrottle::check(Request& req) {
  auto now = FailureTable::Clock::now();
  SigninAttempt attempt{this, account_of(req), client_address(req, trusted_)};
  auto wait = addresses_.begin(attempt.address, now);
  if (wait.count() == 0 && !attempt.account.empty()) {
    wait = accounts_.begin(attempt.account, now);
    if (wait.count() > 0) {
      // Without this the address would keep an attempt in flight that nobody settles, using up its
      // free failures until kInFlightBound passes.
      addresses_.succeeded(attempt.address, false);  // not attempted after all
    }
  }
  if (wait.count() > 0) {
    Response r = failure(429, "Too many failed sign-in attempts. Try again later.");
    r.headers.emplace_back("Retry-After", std::to_string(wait.count()));
    return r;
  }
  req.signin = std::move(attempt);
  return std::nullopt;
}

void SigninThrottle::settle(const SigninAttempt& attempt, const Response& res) {
  bool refused = refused_signin(res);
  auto now = FailureTable::Clock::now();
  if (refused) {
    addresses_.failed(attempt.address, now);
  } else {
    // A success leaves the address's failures standing, so signing in to one account does not wipe
    // out refusals for others from there. The account's own count is cleared below.
    addresses_.succeeded(attempt.address, false);
  }
  if (attempt.account.empty()) {
    return;
  }
  if (refused) {
    accounts_.failed(attempt.account, now);
  } else {
    accounts_.succeeded(attempt.account, true);
  }
}

}  // namespace platform::http
