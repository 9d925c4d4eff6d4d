#pragma once
// Text messages through the SMS provider an app configuration names (smsproviders.providerapi
// and providerkey). One message is one POST to the provider's address, form-encoded
// ("application/x-www-form-urlencoded") with three fields:
//   key     the provider's key
//   number  the recipient's number, as stored for the account
//   text    the message
// Any 2xx answer means sent. The key and the text are never logged nor put in an error's text.
#include <chrono>
#include <string>

#include "platform/error.hpp"

namespace app::sms {

struct Provider {
  std::string url;
  std::string key;
};

// Fails with "SMS provider unreachable: ..." (the transfer failed or took over `timeout`) or
// "SMS provider refused the message: HTTP <status>".
platform::Status send(const Provider& provider, const std::string& number, const std::string& text,
                      std::chrono::seconds timeout);

}  // namespace app::sms
