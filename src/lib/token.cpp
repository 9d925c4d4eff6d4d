/*
 * Issues and checks signed tokens of the form keyid.claims.mac, where the last two parts are
 * base64url and the MAC covers the first two exactly as written. sign builds the text; verify
 * looks the key up by its id, checks the MAC, and only then decodes the claims and tests the
 * expiry. A KeySet is read from a setting or made at random, and both ways start libsodium first.
 * It can hold several keys, so tokens signed with an older key verify for as long as that key
 * stays in the set.
 */
#include "lib/token.hpp"

#include <sodium.h>

#include <array>
#include <cctype>
#include <charconv>

namespace app::token {
namespace {

// First field of the claims; changing it makes decode_claims refuse the tokens issued before.
constexpr std::string_view kVersion = "1";
constexpr size_t kMaxToken = 1024;  // far above any token we issue

std::string to_base64(std::string_view bin) {
  // The computed length includes the NUL: a 32-byte MAC takes 44 characters here and 43 after the
  // resize.
  std::string out(sodium_base64_encoded_len(bin.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bin.data()), bin.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> from_base64(std::string_view text, int variant) {
  std::string out(text.size(), '\0');
  size_t len = 0;
  const char* end = nullptr;
  // libsodium stops at the first character outside the alphabet and can still report success, so
  // `end` must have reached the end of the text. Decoded data is never longer than its base64, so
  // text.size() bytes are enough.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &len, &end, variant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

// Reads crypto_auth_KEYBYTES bytes of the secret whatever its size; parse and random both make
// secrets of that length.
std::array<unsigned char, crypto_auth_BYTES> mac_of(std::string_view signed_part, const Key& key) {
  std::array<unsigned char, crypto_auth_BYTES> mac{};
  crypto_auth(mac.data(), reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(),
              reinterpret_cast<const unsigned char*>(key.secret.data()));
  return mac;
}

bool read_int(std::string_view s, int64_t& out) {
  // The largest int64_t has 19 digits. A 19-digit number beyond it is caught by from_chars, "12x"
  // by the end check and "-5" by the sign check.
  if (s.empty() || s.size() > 19) {
    return false;
  }
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && p == s.data() + s.size() && out >= 0;
}

// Splits `s` at `sep` into exactly `n` fields.
template <size_t N>
bool split(std::string_view s, char sep, std::array<std::string_view, N>& out) {
  for (size_t i = 0; i < N; ++i) {
    size_t at = s.find(sep);
    // A separator must follow every field but the last and must not follow that one: for three
    // fields, "a.b" and "a.b.c.d" both fail. Empty fields pass, and the views point into the
    // caller's text.
    if ((at == std::string_view::npos) != (i == N - 1)) {
      return false;
    }
    out[i] = s.substr(0, at);
    s = at == std::string_view::npos ? std::string_view{} : s.substr(at + 1);
  }
  return true;
}

bool known_role(std::string_view role) {
  for (std::string_view r : {"operator", "owner", "store", "rider", "customer"}) {
    if (r == role) {
      return true;
    }
  }
  return false;
}

}  // namespace

// An empty setting gives an empty set and leaves `problem` untouched; a bad entry also gives an
// empty set, dropping the keys read before it, but says why.
KeySet KeySet::parse(std::string_view setting, std::string* problem) {
  if (sodium_init() < 0) {
    if (problem != nullptr) {
      *problem = "libsodium could not start";
    }
    return {};
  }
  KeySet set;
  auto fail = [&](std::string why) {
    if (problem != nullptr) {
      *problem = std::move(why);
    }
    return KeySet{};
  };
  while (!setting.empty()) {
    size_t comma = setting.find(',');
    std::string_view entry = setting.substr(0, comma);
    // A comma at the very end is accepted, as nothing remains to read; an empty entry between two
    // commas fails for want of a colon.
    setting = comma == std::string_view::npos ? std::string_view{} : setting.substr(comma + 1);
    size_t colon = entry.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
      return fail("a key is written id:base64secret");
    }
    std::string_view id = entry.substr(0, colon);
    // A '.' in an id would break the three-part split in verify.
    for (char c : id) {
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) {
        return fail("a key id is letters, digits, '-' and '_'");
      }
    }
    std::string_view text = entry.substr(colon + 1);
    // Standard padded base64 is tried first, then the unpadded URL form.
    auto secret = from_base64(text, sodium_base64_VARIANT_ORIGINAL);
    if (!secret) {
      secret = from_base64(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    }
    if (!secret || secret->size() < crypto_auth_KEYBYTES) {
      return fail("key " + std::string(id) + ": the secret must be base64 of 32 bytes or more");
    }
    if (set.find(id) != nullptr) {
      return fail("key " + std::string(id) + " is given twice");
    }
    Key k{std::string(id), std::string(crypto_auth_KEYBYTES, '\0')};
    // Condenses a secret of any accepted length to the exact key size, so all bytes of a longer
    // one count. A 32-byte secret is hashed as well, so the key in use differs from the configured
    // bytes.
    crypto_generichash(reinterpret_cast<unsigned char*>(k.secret.data()), k.secret.size(),
                       reinterpret_cast<const unsigned char*>(secret->data()), secret->size(), nullptr, 0);
    sodium_memzero(secret->data(), secret->size());
    set.keys_.push_back(std::move(k));
  }
  return set;
}

KeySet KeySet::random() {
  KeySet set;
  if (sodium_init() < 0) {
    return set;
  }
  // The key exists only in this set, so tokens signed with it cannot be verified by a set made in
  // another run.
  Key k{"local", std::string(crypto_auth_KEYBYTES, '\0')};
  crypto_auth_keygen(reinterpret_cast<unsigned char*>(k.secret.data()));
  set.keys_.push_back(std::move(k));
  return set;
}

// The pointer refers into the set and is valid only while the set lives unchanged.
const Key* KeySet::find(std::string_view id) const {
  for (const Key& k : keys_) {
    if (k.id == id) {
      return &k;
    }
  }
  return nullptr;
}

std::string sign(const Claims& c, const Key& key) {
  // The order must match the indexes in decode_claims. Role and account must hold no '|', since
  // exactly eleven fields are expected there. A user's claims begin like "1|u|42|owner|3".
  std::string claims = std::string(kVersion) + "|" + (c.customer ? "c" : "u") + "|" +
                       std::to_string(c.subject) + "|" + c.role + "|" + std::to_string(c.configid) + "|" +
                       std::to_string(c.tenantid) + "|" + std::to_string(c.locationid) + "|" +
                       std::to_string(c.partnerid) + "|" + std::to_string(c.issued_ms) + "|" +
                       std::to_string(c.expires) + "|" + c.account;
  std::string out = key.id + "." + to_base64(claims);
  // `out` is "id.claims" at this point, so the key id is covered by the MAC too.
  auto mac = mac_of(out, key);
  out += '.';
  out += to_base64(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
  return out;
}

std::optional<Claims> decode_claims(std::string_view encoded) {
  auto text = from_base64(encoded, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  if (!text) {
    return std::nullopt;
  }
  std::array<std::string_view, 11> f;
  if (!split(*text, '|', f) || f[0] != kVersion || (f[1] != "u" && f[1] != "c") || !known_role(f[3])) {
    return std::nullopt;
  }
  Claims c;
  c.customer = f[1] == "c";
  c.role = std::string(f[3]);
  c.account = std::string(f[10]);
  // The last test ties the two markers together: "c" goes only with the role "customer", and "u"
  // with the other roles.
  if (!read_int(f[2], c.subject) || !read_int(f[4], c.configid) || !read_int(f[5], c.tenantid) ||
      !read_int(f[6], c.locationid) || !read_int(f[7], c.partnerid) || !read_int(f[8], c.issued_ms) ||
      !read_int(f[9], c.expires) || c.customer != (c.role == "customer")) {
    return std::nullopt;
  }
  return c;
}

Verified verify(std::string_view text, const KeySet& keys, int64_t now) {
  Verified v;
  std::array<std::string_view, 3> parts;
  // The length is tested before any searching, decoding or hashing.
  if (text.size() > kMaxToken || !split(text, '.', parts)) {
    v.refusal = Refusal::malformed;
    return v;
  }
  const Key* key = keys.find(parts[0]);
  if (key == nullptr) {
    v.refusal = Refusal::unknown_key;
    return v;
  }
  auto given = from_base64(parts[2], sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // crypto_auth_verify reads a fixed number of bytes, so a shorter MAC must be turned away first.
  if (!given || given->size() != crypto_auth_BYTES) {
    v.refusal = Refusal::malformed;
    return v;
  }
  // For "k1.abc.mac" this is 2 + 1 + 3 = 6 characters, "k1.abc", the same text that sign passed to
  // mac_of.
  std::string_view signed_part = text.substr(0, parts[0].size() + 1 + parts[1].size());
  if (crypto_auth_verify(reinterpret_cast<const unsigned char*>(given->data()),
                         reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(),
                         reinterpret_cast<const unsigned char*>(key->secret.data())) != 0) {
    v.refusal = Refusal::bad_signature;
    return v;
  }
  auto claims = decode_claims(parts[1]);
  if (!claims) {
    v.refusal = Refusal::malformed;
    return v;
  }
  // `now` must be in the same unit as `expires`; a token is already expired at the instant the two
  // are equal.
  if (claims->expires <= now) {
    v.refusal = Refusal::expired;
    return v;
  }
  v.claims = std::move(*claims);
  return v;
}

std::string_view bearer(std::string_view header) {
  // Kept in lower case because header characters are lowered before comparing. "Bearer  abc "
  // gives "abc", another scheme gives an empty view, and the result points into `header`.
  constexpr std::string_view kScheme = "bearer ";
  if (header.size() <= kScheme.size()) {
    return {};
  }
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) {
      return {};
    }
  }
  std::string_view rest = header.substr(kScheme.size());
  while (!rest.empty() && rest.front() == ' ') {
    rest.remove_prefix(1);
  }
  while (!rest.empty() && rest.back() == ' ') {
    rest.remove_suffix(1);
  }
  return rest;
}

}  // namespace app::token
