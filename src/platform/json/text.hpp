#pragma once
// User-entered text: letter case matching what the database's LOWER() does with it, and blanks.
#include <string>
#include <string_view>

namespace platform {

// Lower case of UTF-8 text: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals
// are mapped; everything else (and bytes that are not valid UTF-8) is copied unchanged.
std::string lower_text(std::string_view text);

// ASCII-only letter case: identifiers, paths, header and column names, keywords of SQL text.
// Bytes outside A-Z are left alone.
std::string ascii_lower(std::string_view text);
// True when `a` and `b` are equal but for ASCII letter case.
bool iequals(std::string_view a, std::string_view b);

// True when the text is empty or only Unicode white space (what trimming blanks leaves empty).
bool is_blank(std::string_view text);

}  // namespace platform
