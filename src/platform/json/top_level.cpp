#include "platform/json/top_level.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include "platform/json/parser_handler.hpp"
#include "platform/json/text.hpp"

namespace platform::json {
namespace {

// The parser's handler: collects the values of `names` at depth 1.
struct TopLevelValues : ParserHandler {
  std::span<const std::string_view> names;
  std::vector<std::string> values;
  int depth = 0;
  int wanted = -1;  // the name whose value comes next, when at the top level
  std::string part;

  void take(std::string_view v) {
    if (depth == 1 && wanted >= 0) {
      values[static_cast<size_t>(wanted)] = std::string(v);
    }
    wanted = -1;
    part.clear();
  }
  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code&) {
    ++depth;
    wanted = -1;
    return true;
  }
  bool on_object_end(size_t, error_code&) {
    --depth;
    return true;
  }
  bool on_array_begin(error_code&) {
    ++depth;
    wanted = -1;
    return true;
  }
  bool on_array_end(size_t, error_code&) {
    --depth;
    return true;
  }
  bool on_key_part(string_view s, size_t, error_code&) {
    part.append(s.data(), s.size());
    return true;
  }
  bool on_key(string_view s, size_t, error_code&) {
    part.append(s.data(), s.size());
    wanted = -1;
    if (depth == 1) {
      for (size_t i = 0; i < names.size(); ++i) {
        if (iequals(names[i], part)) {
          wanted = static_cast<int>(i);
        }
      }
    }
    part.clear();
    return true;
  }
  bool on_string_part(string_view s, size_t, error_code&) {
    part.append(s.data(), s.size());
    return true;
  }
  bool on_string(string_view s, size_t, error_code&) {
    part.append(s.data(), s.size());
    take(part);
    return true;
  }
  bool on_number_part(string_view s, error_code&) {
    part.append(s.data(), s.size());
    return true;
  }
  bool on_int64(int64_t, string_view s, error_code&) {
    part.append(s.data(), s.size());
    take(part);
    return true;
  }
  bool on_uint64(uint64_t, string_view s, error_code&) {
    part.append(s.data(), s.size());
    take(part);
    return true;
  }
  bool on_double(double, string_view s, error_code&) {
    part.append(s.data(), s.size());
    take(part);
    return true;
  }
  bool on_bool(bool, error_code&) {
    take({});
    return true;
  }
  bool on_null(error_code&) {
    take({});
    return true;
  }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }
};

}  // namespace

std::optional<std::vector<std::string>> top_level_values(std::string_view body,
                                                         std::span<const std::string_view> names) {
  while (!body.empty() &&
         (body.front() == ' ' || body.front() == '\n' || body.front() == '\r' || body.front() == '\t')) {
    body.remove_prefix(1);
  }
  if (body.empty() || body.front() != '{') {
    return std::nullopt;
  }
  boost::json::parse_options opt;
  opt.max_depth = 64;
  boost::json::basic_parser<TopLevelValues> p(opt);
  p.handler().names = names;
  p.handler().values.resize(names.size());
  boost::json::error_code ec;
  p.write_some(false, body.data(), body.size(), ec);
  if (ec) {
    return std::nullopt;
  }
  return std::move(p.handler().values);
}

}  // namespace platform::json
