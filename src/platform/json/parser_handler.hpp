#pragma once
// What every handler of Boost.JSON's basic_parser declares: its error type and the size limits,
// which are Boost's own. A handler derives from this and adds its callbacks.
#include <boost/json.hpp>

namespace platform::json {

struct ParserHandler {
  using error_code = boost::json::error_code;
  using string_view = boost::json::string_view;
  static constexpr size_t max_object_size = boost::json::object::max_size();
  static constexpr size_t max_array_size = boost::json::array::max_size();
  static constexpr size_t max_key_size = boost::json::string::max_size();
  static constexpr size_t max_string_size = boost::json::string::max_size();
};

}  // namespace platform::json
