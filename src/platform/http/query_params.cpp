/*
 * Turns a route's declaration text into a list of query parameters and looks names up in it. The
 * constructor splits the text at spaces and parses each word, such as "tenantid|tenant:required",
 * into a name, other spellings and attributes. Bad or repeated declarations throw
 * std::invalid_argument, so no half-built list is left. find serves both the duplicate check and
 * later lookups.
 */
#include "platform/http/query_params.hpp"

#include <algorithm>
#include <stdexcept>

namespace platform::http {
namespace {

// The parts of `s` between `sep`s; for spaces, the non-empty ones only.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (size_t from = 0;;) {
    size_t at = s.find(sep, from);
    std::string_view part = s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    // Empty parts are kept for ':' and '|' so that parse can refuse "id|" or "id:"; repeated
    // spaces between words are harmless.
    if (!part.empty() || sep != ' ') {
      out.push_back(part);
    }
    if (at == std::string_view::npos) {
      return out;
    }
    from = at + 1;
  }
}

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

QueryParam parse(std::string_view word) {
  auto refuse = [&](std::string_view why) {
    throw std::invalid_argument("query parameter declaration \"" + std::string(word) +
                                "\": " + std::string(why));
  };
  std::vector<std::string_view> parts = split(word, ':');
  QueryParam p;
  for (std::string_view spelling : split(parts[0], '|')) {
    if (spelling.empty() || !std::all_of(spelling.begin(), spelling.end(), name_char)) {
      refuse("a name is letters, digits and \"_\"");
    }
    if (p.name.empty()) {
      p.name = spelling;
    } else {
      p.spellings.emplace_back(spelling);
    }
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "required") {
      p.required = true;
    } else if (parts[i] == "private") {
      p.logged = false;
    } else if (parts[i] == "integer" || parts[i] == "string") {
      p.type = std::string(parts[i]);
    } else {
      refuse("unknown attribute \"" + std::string(parts[i]) + "\"");
    }
  }
  if (p.type.empty()) {
    // Without an explicit type the name decides: "userid" is an integer, while "id" alone is too
    // short and becomes a string.
    bool number = (p.name.size() > 2 && p.name.ends_with("id")) || p.name == "pageno" || p.name == "pagesize";
    p.type = number ? "integer" : "string";
  }
  return p;
}

}  // namespace

QueryParams::QueryParams(std::string_view declaration) {
  for (std::string_view word : split(declaration, ' ')) {
    QueryParam p = parse(word);
    if (find(p.name) != nullptr) {
      throw std::invalid_argument("query parameter \"" + p.name + "\" declared twice");
    }
    for (const std::string& s : p.spellings) {
      // p is not in params_ yet, so find cannot see its own name; "a|a" is caught by the second
      // test.
      if (find(s) != nullptr || s == p.name) {
        throw std::invalid_argument("query parameter \"" + s + "\" declared twice");
      }
    }
    params_.push_back(std::move(p));
  }
}

// Matches exactly, letter case included. The pointer refers into params_, so it must not be used
// after this object is gone.
const QueryParam* QueryParams::find(std::string_view name) const {
  for (const QueryParam& p : params_) {
    if (p.name == name) {
      return &p;
    }
    for (const std::string& s : p.spellings) {
      if (s == name) {
        return &p;
      }
    }
  }
  return nullptr;
}

}  // namespace platform::http
