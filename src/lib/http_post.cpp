/*
 * Performs one blocking HTTP POST with a libcurl handle made for that call, so calls share nothing
 * but libcurl's one-time global setup. The transfer runs through run_apart while the write
 * callback gathers the answer's body in a Reply. An answer such as 404 still comes back as a
 * Reply; an error means the transfer itself failed, so callers check both.
 */
#include "lib/http_post.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/suspend.hpp"

namespace app::outbound {
namespace {

using platform::Result;

// Called once per received block, so it appends; returning any other count than was passed makes
// libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

Result<Reply> post(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                   std::chrono::seconds timeout) {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    return platform::make_error("cannot start an HTTP request");
  }
  curl_slist* list = nullptr;
  for (const std::string& h : headers) {
    list = curl_slist_append(list, h.c_str());
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(list, &curl_slist_free_all);
  Reply reply;
  char detail[CURL_ERROR_SIZE] = {0};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
  // libcurl keeps this pointer without copying, so `body` must outlive the transfer; the explicit
  // size below lets it contain NUL bytes.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
  if (timeout.count() > 0) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
  }
  // The call waits on the peer for as long as it takes: apart from the I/O threads.
  CURLcode rc = CURLE_OK;
  platform::run_apart([&] { rc = curl_easy_perform(h); });
  if (rc != CURLE_OK) {
    return platform::make_error(std::string(curl_easy_strerror(rc)) +
                                (detail[0] ? std::string(": ") + detail : ""));
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

std::string url_escape(const std::string& s) {
  // With a length of 0 libcurl measures the string itself, which still gives an empty result for
  // an empty `s`.
  std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size())), &curl_free);
  return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace app::outbound
