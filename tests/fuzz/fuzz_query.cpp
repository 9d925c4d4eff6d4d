// The query-string reader and the number parsers it and the row mapper use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/http.hpp"
#include "platform/json/numbers.hpp"

// The same bytes serve in turn as query string, encoded text, HTML text and number text. Results
// are dropped and nothing is compared, so a fault shows only as a crash, a hang or a sanitizer
// report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::http::Request req;
  req.query_string = std::string(text);
  for (const char* name : {"pageno", "pagesize", "tenantid", "keyword", "a b", ""}) {
    (void)req.query(name);
    (void)req.query_or(name, "x");
    (void)req.query_int(name);
    (void)req.query_int(name, {.fallback = 1, .trim = platform::http::kWhiteSpace});
  }
  auto page = platform::http::page(req, {.size = 10});
  (void)page.offset();
  (void)platform::http::url_decode(text);
  (void)platform::http::html_escape(text);
  (void)platform::parse_int64(text);
  (void)platform::db_int(text);
  double d = platform::db_double(text);
  float f = platform::db_float(text);
  // The writers are only given finite numbers.
  std::string out;
  // NaN and infinity have no JSON form, so they must not reach the writers.
  if (std::isfinite(d)) {
    platform::append_json_number(out, d);
    (void)platform::plain_decimal(d);
    (void)platform::general_decimal(d, 6, false);
  }
  // Tested apart from the double: a number such as 1e300 is finite as a double but beyond the
  // range of a float.
  if (std::isfinite(f)) {
    platform::append_json_number(out, f);
    (void)platform::general_decimal(f, 21, true);
  }
  return 0;
}
