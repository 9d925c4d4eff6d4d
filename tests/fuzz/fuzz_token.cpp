// The bearer token reader: any header value is refused or read, never crashes, and every claims
// text it reads signs back into a token that verifies to the same claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/token.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const app::token::KeySet keys = app::token::KeySet::parse(
      "k1:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=,k0:ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj8=", nullptr);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)app::token::bearer(text);
  (void)app::token::verify(text, keys, 1'700'000'000);
  (void)app::token::verify(app::token::bearer(text), keys, 1'700'000'000);
  std::string problem;
  (void)app::token::KeySet::parse(text, &problem);
  // The claims part alone (the middle of "<key>.<claims>.<mac>", or the whole input).
  size_t dot = text.find('.');
  std::string_view middle = dot == std::string_view::npos ? text : text.substr(dot + 1);
  middle = middle.substr(0, middle.find('.'));
  if (auto claims = app::token::decode_claims(middle)) {
    std::string again = app::token::sign(*claims, keys.signing());
    auto v = app::token::verify(again, keys, claims->expires - 1);
    if (claims->expires > 0 && (v.refusal != app::token::Refusal::none || v.claims.subject != claims->subject ||
                                v.claims.role != claims->role || v.claims.account != claims->account)) {
      std::abort();
    }
  }
  return 0;
}
