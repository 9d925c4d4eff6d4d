#include "lib/password.hpp"

#include <sodium.h>

#include <cstdlib>
#include <string>

#include "platform/json/text.hpp"
#include "platform/suspend.hpp"

namespace app::password {
namespace {

// Argon2id at t=2 with 19 MiB: the common minimum for interactive sign-in. libsodium's own
// interactive limits (64 MiB) cost several hundred milliseconds per sign-in on small hosts and
// 64 MiB per concurrent sign-in on every worker thread.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = size_t{19} << 20;
constexpr std::string_view kPrefix = "$argon2id$";

void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) {
    std::abort();
  }
}

}  // namespace

bool is_blank(std::string_view value) {
  return platform::is_blank(value);
}

bool is_hash(std::string_view stored) {
  return stored.substr(0, kPrefix.size()) == kPrefix;
}

platform::Result<std::string> for_storage(std::string_view given) {
  if (is_blank(given)) {
    return std::string(given);
  }
  ensure_sodium();
  char out[crypto_pwhash_STRBYTES];
  int made = 0;
  // Tens of milliseconds of CPU and 19 MiB: apart from the I/O threads.
  platform::run_apart(
      [&] { made = crypto_pwhash_str(out, given.data(), given.size(), kOpsLimit, kMemLimit); });
  if (made != 0) {
    return platform::make_error("password hashing failed: out of memory");
  }
  return std::string(out);
}

bool matches(std::string_view stored, std::string_view given) {
  ensure_sodium();
  if (is_hash(stored)) {
    std::string hash(stored);  // the hash is read as a NUL-terminated string
    int verified = -1;
    platform::run_apart(
        [&] { verified = crypto_pwhash_str_verify(hash.c_str(), given.data(), given.size()); });
    return verified == 0;
  }
  return stored.size() == given.size() && sodium_memcmp(stored.data(), given.data(), given.size()) == 0;
}

bool needs_rehash(std::string_view stored) {
  if (!is_hash(stored)) {
    return true;
  }
  ensure_sodium();
  std::string hash(stored);
  return crypto_pwhash_str_needs_rehash(hash.c_str(), kOpsLimit, kMemLimit) != 0;
}

}  // namespace app::password
