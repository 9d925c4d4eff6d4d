#include "platform/json/text.hpp"

namespace platform {
namespace {

char32_t lower_rune(char32_t c) {
  if (c >= U'A' && c <= U'Z') {
    return c + 32;
  }
  if (c < 0xC0) {
    return c;
  }
  if (c <= 0xDE) {
    return c == 0xD7 ? c : c + 32;  // U+00D7 is the multiplication sign
  }
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) {
      return U'i';  // capital I with dot
    }
    if (c == 0x178) {
      return 0xFF;  // capital Y with diaeresis
    }
    bool even_capitals = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((even_capitals && c % 2 == 0) || (odd_capitals && c % 2 == 1)) {
      return c + 1;
    }
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {
    return c + 32;  // Greek capitals, those with dialytika included
  }
  if (c == 0x386) {
    return 0x3AC;
  }
  if (c >= 0x388 && c <= 0x38A) {
    return c + 37;
  }
  if (c == 0x38C) {
    return 0x3CC;
  }
  if (c == 0x38E || c == 0x38F) {
    return c + 63;
  }
  if (c >= 0x400 && c <= 0x40F) {
    return c + 80;
  }
  if (c >= 0x410 && c <= 0x42F) {
    return c + 32;
  }
  return c;
}

// Every mapped letter, and its lower case, is below U+0800: one or two bytes.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  out += static_cast<char>(0xC0 | (c >> 6));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

std::string lower_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(lower_rune(b));
      ++i;
      continue;
    }
    // Only two-byte sequences hold letters of the mapped scripts; decode those, copy the rest.
    if ((b & 0xE0) == 0xC0 && b >= 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      char32_t c = (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      append_utf8(out, lower_rune(c));
      i += 2;
      continue;
    }
    out += text[i];
    ++i;
  }
  return out;
}

namespace {
// Length of the white-space character at the start of `s` (Unicode White_Space in UTF-8), or 0.
size_t space_at(std::string_view s) {
  auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  unsigned b0 = byte(0);
  if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) {
    return 1;
  }
  if (b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) {
    return 2;  // U+0085, U+00A0
  }
  if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) {
    return 3;  // U+1680
  }
  if (b0 == 0xE2 && byte(1) == 0x80 &&
      ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF)) {
    return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
  }
  if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) {
    return 3;  // U+205F
  }
  if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) {
    return 3;  // U+3000
  }
  return 0;
}

}  // namespace

bool is_blank(std::string_view value) {
  while (!value.empty()) {
    size_t n = space_at(value);
    if (n == 0) {
      return false;
    }
    value.remove_prefix(n);
  }
  return true;
}

namespace {
char lower_char(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = lower_char(c);
  }
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_char(a[i]) != lower_char(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
