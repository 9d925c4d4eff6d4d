#pragma once
// Push notifications through the messaging service's HTTP v1 API, authenticated by a
// service-account credentials file: an RS256-signed JWT assertion is exchanged for an access
// token at the credentials' token address, then one message is posted for one device.
//
// The credentials file is read on every send. An access token is reused only while it is valid
// and only for the same file content and token address. Nothing is logged, and no error text
// carries the private key, the assertion or a token.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "models/utils.hpp"
#include "platform/error.hpp"

namespace app::push {

struct Settings {
  // The service-account credentials (JSON key file), relative to the working directory.
  std::string credentials_file = "fcm-credentials.json";
  // Where assertions are exchanged for access tokens; empty: the credentials' "token_uri".
  std::string token_url;
  // Base address of the messaging API.
  std::string api_url = "https://fcm.googleapis.com";
};

// FCM_CREDENTIALS_FILE, FCM_TOKEN_URL and FCM_API_URL, each with the default above when unset.
Settings settings_from_env();

class Client {
 public:
  explicit Client(Settings settings) : settings_(std::move(settings)) {}
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends one notification to the device `token` with the data map unchanged, high priority and
  // the "ring" sound on Android. Fails with "error initializing Firebase app: ..." (credentials
  // unreadable or invalid), "error getting Messaging client: ..." (no project) or
  // "error sending FCM message: ..." (token exchange or send failed).
  platform::Status send(const std::string& token, const FcmNotification& notification,
                        const std::map<std::string, std::string>& data);

 private:
  struct CachedToken {
    std::string credentials;  // digest of the credentials file and the token address
    std::string access_token;
    std::chrono::steady_clock::time_point renew_at;
  };

  std::optional<std::string> cached_token(const std::string& credentials);
  void keep_token(CachedToken token);
  void forget_token(const std::string& credentials);

  Settings settings_;
  std::mutex mu_;
  std::optional<CachedToken> cached_;
};

}  // namespace app::push
