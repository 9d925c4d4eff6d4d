#include "services/password.hpp"

#include <sodium.h>

#include <cstdlib>
#include <string>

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

// Length of the white-space character at the start of `s` (Unicode White_Space in UTF-8), or 0.
size_t space_at(std::string_view s) {
  auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned b0 = byte(0);
  if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) {
    return 1;
  }
  if (b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) {
    return 2;  // U+0085, U+00A0
  }
  if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) {
    return 3;  // U+1680
  }
  if (b0 == 0xE2 && byte(1) == 0x80 &&
      ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF)) {
    return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
  }
  if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) {
    return 3;  // U+205F
  }
  if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) {
    return 3;  // U+3000
  }
  return 0;
}

}  // namespace

bool is_blank(std::string_view value) {
  while (!value.empty()) {
    size_t n = space_at(value);
    if (n == 0) {
      return false;
    }
    value.remove_prefix(n);
  }
  return true;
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
  if (crypto_pwhash_str(out, given.data(), given.size(), kOpsLimit, kMemLimit) != 0) {
    return platform::make_error("password hashing failed: out of memory");
  }
  return std::string(out);
}

bool matches(std::string_view stored, std::string_view given) {
  ensure_sodium();
  if (is_hash(stored)) {
    std::string hash(stored);  // the hash is read as a NUL-terminated string
    return crypto_pwhash_str_verify(hash.c_str(), given.data(), given.size()) == 0;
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
