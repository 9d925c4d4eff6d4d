/*
 * Runs a streaming JSON parse whose handler keeps only the nesting depth, the current token's text
 * and the name a key matched. A matching key sets that name, the scalar that follows is stored
 * under its index, and a nested object or list cancels it. The object-only lookup is built on the
 * general one and folds its matches into one slot per name.
 */
#include "platform/json/top_level.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include "platform/json/parser_handler.hpp"
#include "platform/json/text.hpp"

namespace platform::json {
namespace {

// The parser's handler: collects the values of `names` at the levels read.
struct MemberReader : ParserHandler {
  std::span<const std::string_view> names;
  bool in_list = false;
  std::vector<TopLevelMember>* out = nullptr;
  int depth = 0;
  // Set by the outermost container alone. In `[{"id":7}]` the key is met at depth 2 with this
  // true, so it is read only when `in_list` is set.
  bool list_root = false;
  int wanted = -1;  // the name whose value comes next, when at a level that is read
  // Text of the key, string or number being parsed, which may arrive in several pieces. It must be
  // empty again before the next token starts.
  std::string part;

  // Objects at depth 1, or at depth 2 inside a top-level list.
  bool read_here() const { return depth == 1 ? !list_root : in_list && list_root && depth == 2; }

  // Runs for every scalar, wanted or not, so that the state is reset each time. `v` may view
  // `part`, so it is copied before `part` is cleared.
  void take(std::string_view v, bool boolean = false) {
    if (wanted >= 0) {
      out->push_back({static_cast<size_t>(wanted), std::string(v), boolean});
    }
    wanted = -1;
    part.clear();
  }
  void open(bool list) {
    if (depth == 0) {
      list_root = list;
    }
    ++depth;
    // Without this, `{"id":[5]}` would report 5 as the value of `id`.
    wanted = -1;
  }
  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code&) {
    open(false);
    return true;
  }
  bool on_object_end(size_t, error_code&) {
    --depth;
    return true;
  }
  bool on_array_begin(error_code&) {
    open(true);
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
    if (read_here()) {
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
  bool on_bool(bool b, error_code&) {
    take({}, b);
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
  std::vector<TopLevelMember> members;
  if (body.empty() || body.front() != '{' || !top_level_members(body, names, false, members)) {
    return std::nullopt;
  }
  std::vector<std::string> values(names.size());
  // Members come in document order, so a later duplicate overwrites: `{"id":1,"ID":null}` gives
  // "".
  for (auto& m : members) {
    values[m.name] = std::move(m.value);
  }
  return values;
}

bool top_level_members(std::string_view json, std::span<const std::string_view> names, bool in_list,
                       std::vector<TopLevelMember>& out) {
  // Matches gathered before a syntax error stay here, leaving `out` untouched on failure.
  std::vector<TopLevelMember> found;
  boost::json::parse_options opt;
  opt.max_depth = 64;
  boost::json::basic_parser<MemberReader> p(opt);
  p.handler().names = names;
  p.handler().in_list = in_list;
  p.handler().out = &found;
  boost::json::error_code ec;
  // False means no more input follows, so a document cut short is an error.
  p.write_some(false, json.data(), json.size(), ec);
  if (ec) {
    return false;
  }
  out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  return true;
}

}  // namespace platform::json
