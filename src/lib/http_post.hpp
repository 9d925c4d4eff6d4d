#pragma once
// One HTTP POST to an outside service (the push and SMS clients), through libcurl. Peers are
// verified as libcurl does by default; only HTTP and HTTPS are spoken and redirects are not
// followed. Error texts name the transfer's failure, never the request's headers or body.
#include <chrono>
#include <string>
#include <vector>

#include "platform/error.hpp"

namespace app::outbound {

struct Reply {
  long status = 0;
  std::string body;
};

// `headers` as "Name: value" lines; a zero `timeout` waits as long as the transfer takes.
platform::Result<Reply> post(const std::string& url, const std::vector<std::string>& headers,
                             const std::string& body, std::chrono::seconds timeout = {});

// `s` percent-encoded for a URL path segment or a form value.
std::string url_escape(const std::string& s);

}  // namespace app::outbound
