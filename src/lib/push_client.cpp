/*
 * Sends a push message in stages: read and check the credentials file, obtain an access token,
 * then post the message for one device. The token comes from the client's one-entry cache or, on a
 * miss, from exchanging a newly signed assertion. The cache entry is tied to a digest of the file
 * text and the token address, so a change to either makes the next send miss. The mutex guards the
 * cache alone and is not held during network calls, so concurrent sends that miss may each fetch a
 * token, and the last one stored stays.
 */
#include "lib/push_client.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <boost/json.hpp>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "lib/http_post.hpp"
#include "platform/json/json.hpp"
#include "platform/ops/config.hpp"

namespace app::push {
namespace {

using platform::Error;
using platform::Result;
using platform::Status;
namespace json = platform::json;

constexpr const char* kScope = "https://www.googleapis.com/auth/firebase.messaging";
constexpr const char* kDefaultTokenUrl = "https://oauth2.googleapis.com/token";
// Added to "iat" to give "exp"; Google's token endpoint accepts assertions of one hour at most.
constexpr long kAssertionSeconds = 3600;
// A token is renewed this long before it expires, so it cannot lapse while a message is on its way.
constexpr std::chrono::seconds kRenewMargin{60};

Error init_error(const std::string& why) {
  return platform::make_error("error initializing Firebase app: " + why);
}
Error client_error(const std::string& why) {
  return platform::make_error("error getting Messaging client: " + why);
}
Error send_error(const std::string& why) {
  return platform::make_error("error sending FCM message: " + why);
}

// ---- credentials ----

struct Credentials {
  std::string project_id;
  std::string client_email;
  std::string private_key_id;
  std::string token_uri;
  // Owns the key, which makes Credentials movable but not copyable.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
};

// A missing member and one that is not a string both give "", so callers test for empty alone:
// {"project_id": 7} reads as no project.
std::string text_member(const boost::json::object& o, const char* name) {
  const boost::json::value* v = o.if_contains(name);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

// A PEM private key; encrypted keys are refused rather than prompting for a pass phrase.
EVP_PKEY* read_private_key(const std::string& pem) {
  // The BIO reads `pem` in place rather than copying it, so the text must outlive the BIO. The key
  // returned belongs to the caller, and null means that no key could be read.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                &BIO_free);
  if (!bio) {
    return nullptr;
  }
  auto no_pass_phrase = [](char*, int, int, void*) { return 0; };
  return PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, nullptr);
}

Result<Credentials> parse_credentials(const std::string& text) {
  // With an error code passed in, malformed JSON is reported through it instead of thrown.
  boost::json::error_code ec;
  boost::json::value doc = boost::json::parse(text, ec);
  if (ec || !doc.is_object()) {
    return init_error("credentials file is not a JSON object");
  }
  const boost::json::object& o = doc.get_object();
  Credentials c;
  // A missing project_id is let through here, because send reports it under its own error prefix.
  c.project_id = text_member(o, "project_id");
  c.client_email = text_member(o, "client_email");
  c.private_key_id = text_member(o, "private_key_id");
  c.token_uri = text_member(o, "token_uri");
  if (text_member(o, "type") != "service_account") {
    return init_error("credentials are not of a service account");
  }
  if (c.client_email.empty()) {
    return init_error("credentials carry no client_email");
  }
  c.key.reset(read_private_key(text_member(o, "private_key")));
  // The null test must come first, as the key type is read from the key itself. A well-formed key
  // of another kind, such as an elliptic curve one, is refused too, since the assertion header
  // announces RS256.
  if (!c.key || EVP_PKEY_base_id(c.key.get()) != EVP_PKEY_RSA) {
    return init_error("credentials carry no valid RSA private key");
  }
  return c;
}

Result<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return init_error("cannot read credentials file " + path + ": " + std::strerror(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- JWT assertion ----

std::string base64url(const unsigned char* data, size_t size) {
  // EVP_EncodeBlock writes 4 characters for every 3 bytes or part of them, plus a NUL, and returns
  // the length without the NUL. A 256-byte signature needs 4 * 86 + 1 = 345 characters of room,
  // gives 344, and is left with 342 once its two '=' are dropped.
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<size_t>(n));
  while (!out.empty() && out.back() == '=') {
    out.pop_back();
  }
  // JWTs use the URL alphabet, which differs from standard base64 in these two characters.
  for (char& ch : out) {
    ch = ch == '+' ? '-' : ch == '/' ? '_' : ch;
  }
  return out;
}
std::string base64url(const std::string& s) {
  return base64url(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

Result<std::string> sign_rs256(EVP_PKEY* key, const std::string& input) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  size_t size = 0;
  auto data = reinterpret_cast<const unsigned char*>(input.data());
  // The first EVP_DigestSign call has no output buffer and only reports the largest size the
  // signature can have; the second one signs and sets `size` to the length actually written.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, data, input.size()) != 1) {
    return send_error("cannot sign the token assertion");
  }
  std::vector<unsigned char> signature(size);
  if (EVP_DigestSign(ctx.get(), signature.data(), &size, data, input.size()) != 1) {
    return send_error("cannot sign the token assertion");
  }
  return base64url(signature.data(), size);
}

// Builds header.claims.signature. Times are whole seconds since the Unix epoch: at 1000, "iat" is
// 1000 and "exp" is 4600. "aud" must be the very address the assertion is posted to, hence the
// parameter instead of the credentials' own token_uri.
Result<std::string> assertion(const Credentials& c, const std::string& token_url) {
  auto now = static_cast<int64_t>(std::time(nullptr));
  json::Object header{{"alg", "RS256"}, {"typ", "JWT"}};
  if (!c.private_key_id.empty()) {
    header.set("kid", c.private_key_id);
  }
  json::Object claims{{"iss", c.client_email},
                      {"scope", kScope},
                      {"aud", token_url},
                      {"iat", now},
                      {"exp", now + kAssertionSeconds}};
  // The signature covers these exact characters, so the string is built once, signed and then sent
  // as it is; serialising the objects again could yield different bytes.
  std::string input = base64url(json::to_string(header)) + "." + base64url(json::to_string(claims));
  auto signature = sign_rs256(c.key.get(), input);
  if (!signature) {
    return signature.error();
  }
  return input + "." + *signature;
}

// Returns the 32 raw bytes of the SHA-256, not hex. They serve only as an equality key, which lets
// the cache recognise the credentials without keeping the file's text.
std::string digest(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), md, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(md), size);
}

// ---- HTTP ----

boost::json::object json_object(const std::string& body) {
  // A body that is not a JSON object becomes an empty object, so callers find no members and need
  // no separate parse-error branch.
  boost::json::error_code ec;
  boost::json::value v = boost::json::parse(body, ec);
  return !ec && v.is_object() ? v.get_object() : boost::json::object{};
}

// "HTTP <status>" and what the peer's JSON error says about it (never the request).
std::string http_failure(const outbound::Reply& r) {
  // A 400 with {"error": "invalid_grant", "error_description": "expired"} gives "HTTP 400:
  // invalid_grant: expired". An HTML error page adds nothing, leaving just "HTTP 502".
  std::string out = "HTTP " + std::to_string(r.status);
  boost::json::object o = json_object(r.body);
  if (const boost::json::value* e = o.if_contains("error"); e != nullptr) {
    if (e->is_string()) {  // OAuth: {"error": "...", "error_description": "..."}
      out += ": " + std::string(e->get_string());
      if (std::string d = text_member(o, "error_description"); !d.empty()) {
        out += ": " + d;
      }
    } else if (e->is_object()) {  // API: {"error": {"status": "...", "message": "..."}}
      for (const char* key : {"status", "message"}) {
        if (std::string d = text_member(e->get_object(), key); !d.empty()) {
          out += ": " + d;
        }
      }
    }
  }
  return out;
}

struct AccessToken {
  std::string value;
  // Stays 0 when the answer gives no integer lifetime; send then uses the token once and does not
  // cache it.
  int64_t expires_in = 0;
};

Result<AccessToken> fetch_access_token(const Credentials& c, const std::string& token_url) {
  auto jwt = assertion(c, token_url);
  if (!jwt) {
    return jwt.error();
  }
  // The grant type is already percent-encoded, and the assertion holds only base64url characters
  // and dots, so it can join the form unescaped. No timeout is passed, so this waits as long as
  // the transfer takes.
  auto reply =
      outbound::post(token_url, {"Content-Type: application/x-www-form-urlencoded"},
                     "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" + *jwt);
  if (!reply) {
    return send_error("cannot obtain an access token: " + reply.error().text());
  }
  if (reply->status != 200) {
    return send_error("cannot obtain an access token: " + http_failure(*reply));
  }
  boost::json::object o = json_object(reply->body);
  AccessToken token{text_member(o, "access_token"), 0};
  if (token.value.empty()) {
    return send_error("cannot obtain an access token: the answer carries none");
  }
  if (const boost::json::value* e = o.if_contains("expires_in"); e != nullptr && e->is_int64()) {
    token.expires_in = e->get_int64();
  }
  return token;
}

std::string message_body(const std::string& token, const FcmNotification& notification,
                         const std::map<std::string, std::string>& data) {
  json::Object message{
      {"token", token},
      {"notification", notification},
      {"android", json::Object{{"priority", "high"}, {"notification", json::Object{{"sound", "ring"}}}}}};
  // The "data" member is left out altogether when the map is empty.
  if (!data.empty()) {
    json::Object values;
    for (const auto& [k, v] : data) {
      values.set(k, v);
    }
    message.set("data", std::move(values));
  }
  return json::to_string(json::Object{{"message", std::move(message)}});
}

// Lets a configured base address end in any number of slashes: "host//" becomes "host", and
// appending "/v1" then gives a single slash.
std::string without_trailing_slash(std::string url) {
  while (!url.empty() && url.back() == '/') {
    url.pop_back();
  }
  return url;
}

}  // namespace

Settings settings_from_env() {
  Settings s;
  // The defaults are the member initialisers of Settings, passed in as the fallback, so they are
  // written in one place.
  s.credentials_file = platform::config::env_or("FCM_CREDENTIALS_FILE", s.credentials_file);
  s.token_url = platform::config::env_or("FCM_TOKEN_URL", s.token_url);
  s.api_url = platform::config::env_or("FCM_API_URL", s.api_url);
  return s;
}

// Returns a copy made under the lock, so the caller's token survives another thread replacing or
// dropping the entry. The steady clock keeps the expiry unaffected by changes to the system time.
std::optional<std::string> Client::cached_token(const std::string& credentials) {
  std::lock_guard lock(mu_);
  if (cached_ && cached_->credentials == credentials &&
      std::chrono::steady_clock::now() < cached_->renew_at) {
    return cached_->access_token;
  }
  return std::nullopt;
}

// Replaces whatever was cached, also a token for other credentials.
void Client::keep_token(CachedToken token) {
  std::lock_guard lock(mu_);
  cached_ = std::move(token);
}

void Client::forget_token(const std::string& credentials) {
  std::lock_guard lock(mu_);
  // The comparison spares a token that another send has meanwhile stored for different
  // credentials.
  if (cached_ && cached_->credentials == credentials) {
    cached_.reset();
  }
}

Status Client::send(const std::string& token, const FcmNotification& notification,
                    const std::map<std::string, std::string>& data) {
  auto text = read_file(settings_.credentials_file);
  if (!text) {
    return text.error();
  }
  auto creds = parse_credentials(*text);
  if (!creds) {
    return creds.error();
  }
  if (creds->project_id.empty()) {
    return client_error("the credentials name no project_id");
  }
  // The setting wins over the file's token_uri, and the built-in address is used when both are
  // empty.
  std::string token_url = !settings_.token_url.empty() ? settings_.token_url
                          : !creds->token_uri.empty()  ? creds->token_uri
                                                       : kDefaultTokenUrl;
  std::string credentials = digest(*text + '\n' + token_url);

  std::optional<std::string> access = cached_token(credentials);
  if (!access) {
    auto fresh = fetch_access_token(*creds, token_url);
    if (!fresh) {
      return fresh.error();
    }
    access = fresh->value;
    auto lifetime = std::chrono::seconds(fresh->expires_in);
    // A lifetime of 3599 seconds makes the token renewable after 3539. One of 60 seconds or less
    // would be due at once, so that token serves this send alone.
    if (lifetime > kRenewMargin) {
      keep_token({credentials, fresh->value, std::chrono::steady_clock::now() + lifetime - kRenewMargin});
    }
  }

  // The project id is escaped so that it stays a single path segment whatever characters it holds.
  std::string url = without_trailing_slash(settings_.api_url) + "/v1/projects/" +
                    outbound::url_escape(creds->project_id) + "/messages:send";
  auto reply = outbound::post(url, {"Content-Type: application/json", "Authorization: Bearer " + *access},
                              message_body(token, notification, data));
  if (!reply) {
    return send_error(reply.error().text());
  }
  if (reply->status != 200) {
    // Without this, later sends would reuse the refused token until its renewal time. The current
    // send is not retried and still returns the error.
    if (reply->status == 401) {
      forget_token(credentials);  // revoked or expired early: the next send asks for a new one
    }
    return send_error(http_failure(*reply));
  }
  return Status{};
}

}  // namespace app::push
