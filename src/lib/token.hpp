#pragma once
// Bearer tokens: a principal and its expiry, signed with HMAC-SHA-512-256 (libsodium's
// crypto_auth) under a named key. Text form: "<key id>.<claims>.<mac>", the last two in
// unpadded URL-safe base64; the mac covers "<key id>.<claims>". The first key of a key set signs,
// every key of it verifies, so a new key can be put in front while tokens of the old one run out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::token {

struct Claims {
  bool customer = false;  // the subject is a customer id, else an app user id
  int64_t subject = 0;
  std::string role;  // "operator", "owner", "store", "rider", "customer"
  int64_t configid = 0;
  int64_t tenantid = 0;
  int64_t locationid = 0;
  int64_t partnerid = 0;
  int64_t issued_ms = 0;  // Unix time in milliseconds
  int64_t expires = 0;    // Unix time in seconds
  // A digest of the account's password and status when the token was issued: a refresh of a
  // token whose account has changed since is refused.
  std::string account;
};

struct Key {
  std::string id;
  std::string secret;  // crypto_auth_KEYBYTES bytes
};

class KeySet {
 public:
  // From "id:base64secret,id2:base64secret" (standard or URL-safe base64, 32 bytes or more;
  // longer secrets are hashed down). Empty with a reason in `problem` when malformed.
  static KeySet parse(std::string_view setting, std::string* problem);
  // One random key of this process (id "local"): its tokens verify nowhere else.
  static KeySet random();

  bool empty() const { return keys_.empty(); }
  const Key& signing() const { return keys_.front(); }
  const Key* find(std::string_view id) const;

 private:
  std::vector<Key> keys_;
};

std::string sign(const Claims& claims, const Key& key);

enum class Refusal { none, malformed, unknown_key, bad_signature, expired };

struct Verified {
  Refusal refusal = Refusal::none;
  Claims claims;  // set when refusal is none
};
// Checks form, key, signature and expiry (`now` in Unix seconds), in that order.
Verified verify(std::string_view text, const KeySet& keys, int64_t now);

// The claims part's text decoded, without any check of its signature; nullopt when malformed.
std::optional<Claims> decode_claims(std::string_view encoded);

// The token of an "Authorization: Bearer <token>" header value; empty when it is not one.
std::string_view bearer(std::string_view header);

}  // namespace app::token
