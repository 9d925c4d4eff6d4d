// The push client against a fake token and messaging endpoint on loopback: the signed
// assertion (checked with the public half of a key made here), the token exchange, the message
// body and bearer token, token reuse, and each failure.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/push_client.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Key make_key() {
  return Key(EVP_RSA_gen(2048), &EVP_PKEY_free);
}

std::string private_pem(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

// The public half alone, as a verifier would hold it.
Key public_half(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), key);
  return Key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
}

std::string unbase64url(std::string s) {
  for (char& c : s) {
    c = c == '-' ? '+' : c == '_' ? '/' : c;
  }
  size_t pad = (4 - s.size() % 4) % 4;
  s.append(pad, '=');
  std::string out(s.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
  EXPECT_GE(n, 0) << "not base64url";
  out.resize(static_cast<size_t>(std::max(n, 0)) - pad);
  return out;
}

struct Jwt {
  bool signature_ok = false;
  boost::json::value header, claims;
};

// Splits an RS256 JWT and checks its signature with `key`.
Jwt check_jwt(const std::string& jwt, EVP_PKEY* key) {
  Jwt out;
  auto dot1 = jwt.find('.');
  auto dot2 = jwt.find('.', dot1 + 1);
  if (dot1 == std::string::npos || dot2 == std::string::npos) {
    ADD_FAILURE() << "not a JWT: " << jwt;
    return out;
  }
  out.header = boost::json::parse(unbase64url(jwt.substr(0, dot1)));
  out.claims = boost::json::parse(unbase64url(jwt.substr(dot1 + 1, dot2 - dot1 - 1)));
  std::string signature = unbase64url(jwt.substr(dot2 + 1));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  out.signature_ok =
      EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(jwt.data()), dot2) == 1;
  return out;
}

// A form field of an x-www-form-urlencoded body (the values used here need no decoding).
std::string form_field(const std::string& body, const std::string& name) {
  size_t at = 0;
  while (at <= body.size()) {
    size_t end = body.find('&', at);
    std::string pair = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (pair.rfind(name + "=", 0) == 0) {
      return pair.substr(name.size() + 1);
    }
    if (end == std::string::npos) {
      break;
    }
    at = end + 1;
  }
  return {};
}

// The token endpoint and the messaging API on one loopback port, one request per connection.
class FakeRemote {
 public:
  struct Seen {
    std::string target, authorization, content_type, body;
  };
  struct Reply {
    unsigned status = 200;
    std::string body;
  };

  FakeRemote() : acceptor_(ioc_, {asio::ip::make_address("127.0.0.1"), 0}) {
    token_reply_ = [](int n) {
      return Reply{200, R"({"access_token":"ya29.token-)" + std::to_string(n) +
                            R"(","expires_in":3599,"token_type":"Bearer"})"};
    };
    send_reply_ = [] { return Reply{200, R"({"name":"projects/proj-1/messages/0:1"})"}; };
    thread_ = std::thread([this] { run(); });
  }
  ~FakeRemote() {
    stop_ = true;
    try {
      tcp::socket wake(ioc_);
      wake.connect(acceptor_.local_endpoint());
    } catch (...) {
    }
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  std::vector<Seen> seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }
  std::vector<Seen> seen(const std::string& target) {
    std::vector<Seen> out;
    for (auto& s : seen()) {
      if (s.target == target) {
        out.push_back(s);
      }
    }
    return out;
  }

  // The n-th token answer (from 1), and the messaging API's answer.
  void on_token(std::function<Reply(int)> reply) {
    std::lock_guard lock(mu_);
    token_reply_ = std::move(reply);
  }
  void on_send(std::function<Reply()> reply) {
    std::lock_guard lock(mu_);
    send_reply_ = std::move(reply);
  }

 private:
  void run() {
    while (!stop_) {
      tcp::socket socket(ioc_);
      beast::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stop_) {
        continue;
      }
      beast::flat_buffer buffer;
      http::request<http::string_body> req;
      http::read(socket, buffer, req, ec);
      if (ec) {
        continue;
      }
      Seen s{std::string(req.target()), std::string(req[http::field::authorization]),
             std::string(req[http::field::content_type]), req.body()};
      Reply reply;
      {
        std::lock_guard lock(mu_);
        seen_.push_back(s);
        if (s.target.rfind("/token", 0) == 0) {
          reply = token_reply_(++tokens_);
        } else if (s.target == "/v1/projects/proj-1/messages:send") {
          reply = send_reply_();
        } else {
          reply = {404, R"({"error":{"code":404,"message":"no such path","status":"NOT_FOUND"}})"};
        }
      }
      http::response<http::string_body> res{static_cast<http::status>(reply.status), 11};
      res.set(http::field::content_type, "application/json");
      res.set(http::field::connection, "close");
      res.body() = reply.body;
      res.prepare_payload();
      http::write(socket, res, ec);
      socket.shutdown(tcp::socket::shutdown_both, ec);
    }
  }

  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::function<Reply(int)> token_reply_;
  std::function<Reply()> send_reply_;
  std::vector<Seen> seen_;
  int tokens_ = 0;
};

class PushTest : public ::testing::Test {
 protected:
  static EVP_PKEY* key() {
    static Key k = make_key();
    return k.get();
  }
  static EVP_PKEY* other_key() {
    static Key k = make_key();
    return k.get();
  }

  void SetUp() override {
    char tmpl[] = "/tmp/liveapi-push-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    file_ = dir_ + "/service-account.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  boost::json::object credentials(EVP_PKEY* k) const {
    return {{"type", "service_account"},
            {"project_id", "proj-1"},
            {"private_key_id", "key-1"},
            {"private_key", private_pem(k)},
            {"client_email", "pusher@proj-1.example"},
            {"token_uri", remote.base() + "/token"}};
  }
  void write(const std::string& text) const { std::ofstream(file_, std::ios::trunc) << text; }
  void write(const boost::json::object& o) const { write(boost::json::serialize(o)); }

  app::push::Client client(const std::string& token_url = {}) const {
    return app::push::Client({file_, token_url, remote.base()});
  }

  FakeRemote remote;
  std::string dir_, file_;
};

platform::Status send(app::push::Client& c) {
  return c.send("device-1", {"Hello <you>", "Order 17-42 is on its way"},
                {{"orderid", "17-42"}, {"kind", "new"}});
}

TEST_F(PushTest, SignsTheAssertionExchangesItAndSendsOneMessage) {
  write(credentials(key()));
  auto c = client();
  time_t before = std::time(nullptr);
  auto st = send(c);
  ASSERT_TRUE(st) << st.error().text();

  auto tokens = remote.seen("/token");
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(form_field(tokens[0].body, "grant_type"),
            "urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer");
  Key pub = public_half(key());
  Jwt jwt = check_jwt(form_field(tokens[0].body, "assertion"), pub.get());
  EXPECT_TRUE(jwt.signature_ok);
  EXPECT_FALSE(
      check_jwt(form_field(tokens[0].body, "assertion"), public_half(other_key()).get()).signature_ok);
  EXPECT_EQ(jwt.header.at("alg"), "RS256");
  EXPECT_EQ(jwt.header.at("typ"), "JWT");
  EXPECT_EQ(jwt.header.at("kid"), "key-1");
  EXPECT_EQ(jwt.claims.at("iss"), "pusher@proj-1.example");
  EXPECT_EQ(jwt.claims.at("aud").as_string(), remote.base() + "/token");
  EXPECT_EQ(jwt.claims.at("scope"), "https://www.googleapis.com/auth/firebase.messaging");
  int64_t iat = jwt.claims.at("iat").as_int64();
  EXPECT_GE(iat, before);
  EXPECT_LE(iat, std::time(nullptr));
  EXPECT_EQ(jwt.claims.at("exp").as_int64() - iat, 3600);

  auto sends = remote.seen("/v1/projects/proj-1/messages:send");
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].authorization, "Bearer ya29.token-1");
  EXPECT_EQ(sends[0].content_type, "application/json");
  EXPECT_EQ(boost::json::parse(sends[0].body), boost::json::parse(R"({"message":{
      "token":"device-1",
      "notification":{"title":"Hello <you>","body":"Order 17-42 is on its way"},
      "android":{"priority":"high","notification":{"sound":"ring"}},
      "data":{"orderid":"17-42","kind":"new"}}})"));
}

TEST_F(PushTest, ReusesATokenOnlyForTheSameCredentialsWhileItIsValid) {
  write(credentials(key()));
  auto c = client();
  ASSERT_TRUE(send(c));
  ASSERT_TRUE(send(c));
  EXPECT_EQ(remote.seen("/token").size(), 1u);

  // Other credentials in the same file: a new assertion, signed with the new key.
  write(credentials(other_key()));
  ASSERT_TRUE(send(c));
  auto tokens = remote.seen("/token");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_TRUE(
      check_jwt(form_field(tokens[1].body, "assertion"), public_half(other_key()).get()).signature_ok);
  auto sends = remote.seen("/v1/projects/proj-1/messages:send");
  ASSERT_EQ(sends.size(), 3u);
  EXPECT_EQ(sends[1].authorization, "Bearer ya29.token-1");
  EXPECT_EQ(sends[2].authorization, "Bearer ya29.token-2");

  // A token refused by the API is not used again.
  remote.on_send([] { return FakeRemote::Reply{401, R"({"error":{"status":"UNAUTHENTICATED"}})"}; });
  EXPECT_FALSE(send(c));
  remote.on_send([] { return FakeRemote::Reply{200, "{}"}; });
  ASSERT_TRUE(send(c));
  EXPECT_EQ(remote.seen("/token").size(), 3u);

  // A token about to expire is not kept; a token address from the settings wins over the file's.
  remote.on_token([](int n) {
    return FakeRemote::Reply{200, R"({"access_token":"short-)" + std::to_string(n) + R"(","expires_in":30})"};
  });
  auto other = client(remote.base() + "/token?from=settings");
  ASSERT_TRUE(send(other));
  ASSERT_TRUE(send(other));
  tokens = remote.seen();
  EXPECT_EQ(remote.seen("/token").size(), 3u);
  size_t from_settings = 0;
  for (const auto& s : tokens) {
    if (s.target == "/token?from=settings") {
      ++from_settings;
      EXPECT_EQ(check_jwt(form_field(s.body, "assertion"), public_half(other_key()).get())
                    .claims.at("aud")
                    .as_string(),
                remote.base() + "/token?from=settings");
    }
  }
  EXPECT_EQ(from_settings, 2u);
}

TEST_F(PushTest, EachFailureHasItsPrefixAndShowsNoSecret) {
  using Reply = FakeRemote::Reply;
  auto valid = credentials(key());
  auto without = [&](const char* field) {
    auto o = valid;
    o.erase(field);
    return boost::json::serialize(o);
  };
  auto with = [&](const char* field, const char* value) {
    auto o = valid;
    o[field] = value;
    return boost::json::serialize(o);
  };
  struct Case {
    const char* name;
    std::string file;      // empty: no file
    Reply token, message;  // an empty body: the fake's usual answer
    std::string expected;  // the error text starts with it
  } cases[] = {
      {"no file", "", {}, {}, "error initializing Firebase app: "},
      {"not JSON", "{\"type\":", {}, {}, "error initializing Firebase app: "},
      {"not a service account", with("type", "authorized_user"), {}, {}, "error initializing Firebase app: "},
      {"no key", without("private_key"), {}, {}, "error initializing Firebase app: "},
      {"broken key",
       with("private_key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
       {},
       {},
       "error initializing Firebase app: "},
      {"no project", without("project_id"), {}, {}, "error getting Messaging client: "},
      {"token refused",
       boost::json::serialize(valid),
       {400, R"({"error":"invalid_grant","error_description":"Invalid JWT Signature."})"},
       {},
       "error sending FCM message: cannot obtain an access token: HTTP 400: invalid_grant: Invalid JWT "
       "Signature."},
      {"token missing",
       boost::json::serialize(valid),
       {200, R"({"token_type":"Bearer"})"},
       {},
       "error sending FCM message: "},
      {"message refused",
       boost::json::serialize(valid),
       {},
       {404, R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND"}})"},
       "error sending FCM message: HTTP 404: NOT_FOUND: Requested entity was not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file_);
    if (!c.file.empty()) {
      write(c.file);
    }
    remote.on_token([&](int n) {
      return !c.token.body.empty()
                 ? c.token
                 : Reply{200, R"({"access_token":"ya29.secret-)" + std::to_string(n) + "\"}"};
    });
    remote.on_send([&] { return !c.message.body.empty() ? c.message : Reply{200, "{}"}; });
    auto client_ = client();
    auto st = send(client_);
    ASSERT_FALSE(st);
    const std::string& text = st.error().text();
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    EXPECT_EQ(text.find("PRIVATE KEY"), std::string::npos) << text;
    EXPECT_EQ(text.find("ya29"), std::string::npos) << text;
    EXPECT_EQ(text.find("assertion"), std::string::npos) << text;
  }

  // Nothing listens on the messaging address.
  write(valid);
  remote.on_token([](int) { return Reply{200, R"({"access_token":"ya29.x"})"}; });
  int closed = 0;
  {
    asio::io_context ioc;
    tcp::acceptor a(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    closed = a.local_endpoint().port();
  }
  app::push::Client unreachable({file_, "", "http://127.0.0.1:" + std::to_string(closed)});
  auto st = send(unreachable);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text().rfind("error sending FCM message: ", 0), 0u) << st.error().text();
}

TEST_F(PushTest, TheClientOfTheEnvironmentSendsWithItsSettings) {
  write(credentials(key()));
  ::setenv("FCM_CREDENTIALS_FILE", file_.c_str(), 1);
  ::setenv("FCM_API_URL", (remote.base() + "/").c_str(), 1);
  ::unsetenv("FCM_TOKEN_URL");
  app::push::Client client(app::push::settings_from_env());
  ::unsetenv("FCM_CREDENTIALS_FILE");
  ::unsetenv("FCM_API_URL");
  auto st = client.send("device-9", {"Title", "Body"}, {});
  ASSERT_TRUE(st) << st.error().text();
  auto sends = remote.seen("/v1/projects/proj-1/messages:send");
  ASSERT_EQ(sends.size(), 1u);
  // No data: no data map in the message.
  EXPECT_EQ(boost::json::parse(sends[0].body), boost::json::parse(R"({"message":{"token":"device-9",
      "notification":{"title":"Title","body":"Body"},"android":{"priority":"high","notification":{"sound":"ring"}}}})"));
}

}  // namespace
