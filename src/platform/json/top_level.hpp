#pragma once
// The scalar values of named members at the top level of a JSON object, read without building
// the document (an order's body may hold 100,000 items).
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

}  // namespace platform::json
