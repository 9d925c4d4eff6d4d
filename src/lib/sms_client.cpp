/*
 * Sends a text message as one form-encoded POST, escaping each value so that it cannot run into
 * the next field: "a&b" travels as "a%26b".
 */
#include "lib/sms_client.hpp"

#include "lib/http_post.hpp"

namespace app::sms {

platform::Status send(const Provider& provider, const std::string& number, const std::string& text,
                      std::chrono::seconds timeout) {
  std::string form = "key=" + outbound::url_escape(provider.key) + "&number=" + outbound::url_escape(number) +
                     "&text=" + outbound::url_escape(text);
  auto reply =
      outbound::post(provider.url, {"Content-Type: application/x-www-form-urlencoded"}, form, timeout);
  if (!reply) {
    return platform::make_error("SMS provider unreachable: " + reply.error().text());
  }
  // Redirects are not followed, so a 302 also counts as a refusal.
  if (reply->status < 200 || reply->status >= 300) {
    return platform::make_error("SMS provider refused the message: HTTP " + std::to_string(reply->status));
  }
  return {};
}

}  // namespace app::sms
