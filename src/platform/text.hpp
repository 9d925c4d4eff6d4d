#pragma once
// Letter case of user-entered text, matching what the database's LOWER() does with it.
#include <string>
#include <string_view>

namespace platform {

// Lower case of UTF-8 text: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals
// are mapped; everything else (and bytes that are not valid UTF-8) is copied unchanged.
std::string lower_text(std::string_view text);

}  // namespace platform
