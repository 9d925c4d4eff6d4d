#pragma once
// The scalar values of named members at the top level of a JSON document, read without building
// it (an order's body may hold 100,000 items): the request's own ids and names, for the
// idempotency scope, sign-in throttling and the access check.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::json {

// One value per name, in the order of `names`, as its text ("" when absent, null or a boolean).
// Names match without regard to case and the last duplicate wins, as when the body is read into
// a record. None when `body` (leading blanks allowed) is not a well-formed JSON object.
std::optional<std::vector<std::string>> top_level_values(std::string_view body,
                                                         std::span<const std::string_view> names);

struct TopLevelMember {
  size_t name = 0;    // its index in the names asked for
  std::string value;  // a string's text, a number as written; empty for null and booleans
  bool boolean = false;
};

// The members of the top-level object (and, with `in_list`, of each object of a top-level list)
// whose keys match one of `names` without regard to ASCII letter case and whose values are not
// objects or lists, in document order (duplicates included). False, with nothing read, for a
// malformed document.
bool top_level_members(std::string_view json, std::span<const std::string_view> names, bool in_list,
                       std::vector<TopLevelMember>& out);

}  // namespace platform::json
