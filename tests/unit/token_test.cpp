// Bearer tokens: what verifies, and why the rest does not.
#include "lib/token.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <stdlib.h>

#include <cstring>

#include "services/access.hpp"

namespace {

using app::token::KeySet;
using app::token::Refusal;

// base64 of 32 bytes each.
const std::string kOld = "old:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// An entry is a key id, a colon and the secret; a setting joins several entries with commas.
const std::string kNew = "new:ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=";

// For settings expected to parse. It uses EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
KeySet keys(const std::string& setting) {
  std::string problem;
  KeySet k = KeySet::parse(setting, &problem);
  EXPECT_EQ(problem, "") << setting;
  return k;
}

app::token::Claims owner() {
  app::token::Claims c;
  c.subject = 10;
  c.role = "owner";
  c.configid = 1;
  c.tenantid = 7;
  // Issue time is in milliseconds but expiry is in seconds, so this token lasts 900 s. kNow falls
  // 100 s into that span.
  c.issued_ms = 1'700'000'000'000;
  c.expires = 1'700'000'900;
  c.account = "0123456789abcdef";
  return c;
}

constexpr int64_t kNow = 1'700'000'100;

TEST(Token, CarriesItsPrincipalUntilItExpires) {
  KeySet k = keys(kOld);
  std::string t = app::token::sign(owner(), k.signing());
  auto v = app::token::verify(t, k, kNow);
  ASSERT_EQ(v.refusal, Refusal::none);
  EXPECT_EQ(v.claims.subject, 10);
  EXPECT_EQ(v.claims.role, "owner");
  EXPECT_EQ(v.claims.tenantid, 7);
  EXPECT_EQ(v.claims.account, "0123456789abcdef");
  // The expiry second itself is already too late: a token is good only while now is less than
  // expires.
  EXPECT_EQ(app::token::verify(t, k, owner().expires).refusal, Refusal::expired);
}

TEST(Token, RotationVerifiesTheOldKeyUntilItIsDropped) {
  std::string by_old = app::token::sign(owner(), keys(kOld).signing());
  // Order matters: the first key listed signs new tokens, while the later ones only go on
  // verifying tokens already issued.
  KeySet rotated = keys(kNew + "," + kOld);
  EXPECT_EQ(rotated.signing().id, "new");
  EXPECT_EQ(app::token::verify(by_old, rotated, kNow).refusal, Refusal::none);
  EXPECT_EQ(app::token::verify(by_old, keys(kNew), kNow).refusal, Refusal::unknown_key);
}

TEST(Token, RefusesTamperingAndOtherKeys) {
  KeySet k = keys(kOld);
  std::string t = app::token::sign(owner(), k.signing());
  // A token is key id, claims and signature, joined by dots. The first dot ends the id and the
  // last one starts the signature.
  size_t dot = t.find('.');
  size_t mac = t.rfind('.');
  // Claims of an operator under the owner's signature.
  app::token::Claims op = owner();
  op.role = "operator";
  std::string forged = app::token::sign(op, k.signing());
  // Joins the owner's key id, the operator's claims and the owner's signature. The offset dot fits
  // both tokens because both were signed under the id "old".
  std::string swapped = t.substr(0, dot) + forged.substr(dot, forged.rfind('.') - dot) + t.substr(mac);
  // The same key id with another secret.
  KeySet impostor = keys("old:ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=");
  std::string flipped = t;
  // Changes one character inside the claims; choosing between two letters makes sure that it
  // really differs.
  flipped[dot + 3] = flipped[dot + 3] == 'A' ? 'B' : 'A';
  struct Case {
    std::string token;
    Refusal refusal;
  };
  // A token of the wrong shape is malformed, including one whose signature part is too short. Only
  // a well-formed token under a known key id gets as far as bad_signature.
  for (const Case& c : std::vector<Case>{
           {swapped, Refusal::bad_signature},
           {flipped, Refusal::bad_signature},
           {app::token::sign(owner(), impostor.signing()), Refusal::bad_signature},
           {t.substr(0, mac), Refusal::malformed},
           {t + ".x", Refusal::malformed},
           {t.substr(0, mac + 1) + "AAAA", Refusal::malformed},
           {"", Refusal::malformed},
           {"nokey." + t.substr(dot + 1), Refusal::unknown_key},
           {std::string(2000, 'a'), Refusal::malformed},
       }) {
    EXPECT_EQ(app::token::verify(c.token, k, kNow).refusal, c.refusal) << c.token;
  }
}

TEST(Token, ClaimsThatDoNotReadAreRefused) {
  // Version, kind, role and numbers are each checked; a customer's role goes with its kind.
  for (const char* text :
       {"2|u|10|owner|1|7|0|0|1|2|ab", "1|x|10|owner|1|7|0|0|1|2|ab", "1|u|10|admin|1|7|0|0|1|2|ab",
        "1|u|-10|owner|1|7|0|0|1|2|ab", "1|u|10|owner|1|7|0|0|1|2", "1|u|10|owner|1|7|0|0|1|2|ab|x",
        "1|c|10|owner|1|7|0|0|1|2|ab", "1|u|10|customer|1|7|0|0|1|2|ab", "1|u|1e3|owner|1|7|0|0|1|2|ab"}) {
    // The length from libsodium includes the terminating NUL, which the resize below removes so
    // that decode_claims sees only the base64 text.
    std::string encoded(sodium_base64_encoded_len(strlen(text), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                        '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(text),
                      strlen(text), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    encoded.resize(encoded.size() - 1);
    // Decoding is called directly, with no signature involved, so each text is refused for its
    // content alone.
    EXPECT_FALSE(app::token::decode_claims(encoded)) << text;
  }
}

TEST(Token, KeySettingsThatCannotBeUsed) {
  for (const char* setting :
       {"nocolon", ":AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=", "k:c2hvcnQ=", "k:!!!",
        "a b:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=",
        "k:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=,k:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="}) {
    std::string problem;
    // One unusable entry empties the whole set. In the last setting both entries have a usable
    // secret, but they repeat the id k.
    EXPECT_TRUE(KeySet::parse(setting, &problem).empty()) << setting;
    EXPECT_NE(problem, "") << setting;
  }
}

// The scheme matches in any case and spaces around the token are dropped. Another scheme, or no
// token, gives an empty string.
TEST(Token, BearerHeader) {
  EXPECT_EQ(app::token::bearer("Bearer abc"), "abc");
  EXPECT_EQ(app::token::bearer("bearer  abc "), "abc");
  EXPECT_EQ(app::token::bearer("Basic abc"), "");
  EXPECT_EQ(app::token::bearer("Bearer "), "");
  EXPECT_EQ(app::token::bearer(""), "");
}

TEST(Token, RevocationEndsTheTokensIssuedBeforeIt) {
  app::AccessSettings s;
  s.on = true;
  s.keys = keys(kOld);
  app::Access access(std::move(s));
  int64_t now = 1'700'000'000'000;
  // Captures now by reference, so advancing the variable below moves the clock that access reads.
  access.clock_ms = [&] { return now; };
  std::string before = access.issue(owner());
  app::token::Claims other = owner();
  other.subject = 11;
  std::string someone_else = access.issue(other);
  access.revoke(false, 10);
  // The clock has not moved since the first token was issued, yet that one must be refused and
  // this one accepted. Comparing plain clock readings could not tell them apart; a token issued
  // after a revocation has to count as later.
  std::string same_moment = access.issue(owner());
  now += 1;
  std::string after = access.issue(owner());
  EXPECT_FALSE(access.principal(before));
  EXPECT_TRUE(access.principal(someone_else));
  EXPECT_TRUE(access.principal(same_moment));
  EXPECT_TRUE(access.principal(after));
  // A customer with the same number is another subject.
  app::token::Claims customer;
  customer.customer = true;
  customer.subject = 11;
  customer.role = "customer";
  std::string c = access.issue(customer);
  // The first argument selects customers. The owner token for subject 11 must survive this, so
  // revocations are kept by kind and number together.
  access.revoke(true, 11);
  EXPECT_FALSE(access.principal(c));
  EXPECT_TRUE(access.principal(someone_else));
}

}  // namespace

namespace {

TEST(AccessSettings, WithoutKeysAProcessSignsWithItsOwn) {
  setenv("AUTH", "on", 1);
  unsetenv("AUTH_KEYS");
  app::AccessSettings s = app::AccessSettings::from_env();
  setenv("AUTH_KEYS", "k1:short", 1);
  app::AccessSettings bad = app::AccessSettings::from_env();
  // The environment belongs to the whole process, so it is restored before the checks: a failing
  // ASSERT returns early and would leave the variables set for later tests.
  unsetenv("AUTH");
  unsetenv("AUTH_KEYS");
  EXPECT_EQ(s.problem, "");
  // Missing keys give only a warning and a generated key, whereas a key setting that is present
  // but unusable is reported as a problem.
  EXPECT_NE(s.warning, "");
  ASSERT_FALSE(s.keys.empty());
  // Two random sets have different secrets, so tokens signed with a generated key do not verify in
  // another process that generated its own.
  EXPECT_NE(app::token::KeySet::random().signing().secret, s.keys.signing().secret);
  EXPECT_NE(bad.problem, "");
  EXPECT_FALSE(app::AccessSettings::from_env().on);
}

}  // namespace
