/*
 * Turns text, numbers and value trees into JSON by appending to one string the caller owns.
 * Writing a Value visits its variant and recurses through objects and arrays, with strings and
 * keys going through the UTF-8 check and escaping in append_string(). Long writers can hand their
 * text on through drain(), which uses a per-thread pointer that swap_drain() and ScopedDrain
 * change without owning its target.
 */
#include "platform/json/json.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/json/numbers.hpp"

namespace platform::json {
namespace {

const char kHex[] = "0123456789abcdef";

void append_u(std::string& out, unsigned c) {
  const char buf[6] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
  out.append(buf, sizeof buf);
}

// Bytes written as they are: printable ASCII other than the quote, the backslash and < > &.
// Everything else (controls, those five, and every byte of a multi-byte sequence) takes the
// slow path.
constexpr auto kPlain = [] {
  std::array<bool, 256> t{};
  for (unsigned c = 0x20; c < 0x80; ++c) {
    t[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  }
  return t;
}();

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is invalid.
size_t utf8_length(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n;
  unsigned cp;
  if (c < 0x80) {
    // 0xC0 and 0xC1 could start only overlong forms of ASCII; beginning at 0xC2 leaves two-byte
    // sequences with no range check to make below.
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) {
    return 0;
  }
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      return 0;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Three bytes must not encode a value that fits in two, nor a surrogate; four must not encode
  // one that fits in three or passes U+10FFFF. E0 80 80 gives 0 and is refused, E2 82 AC gives
  // 0x20AC and passes.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

}  // namespace

void append_string(std::string& out, std::string_view s) {
  // Plain text needs its own length plus the quotes; escapes grow the buffer as they come.
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end) {
    const char* run = p;
    // A run of plain ASCII and valid multi-byte sequences is copied in one append.
    while (p < end) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (kPlain[c]) {
        ++p;
      } else if (size_t n = c >= 0x80 ? utf8_length(s, static_cast<size_t>(p - s.data())) : 0) {
        p += n;
      } else {
        break;
      }
    }
    out.append(run, static_cast<size_t>(p - run));
    if (p == end) {
      break;
    }
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x80) {  // not valid UTF-8: one replacement per byte
      // Advancing by a single byte lets decoding resume at the next one: E2 82 followed by 'A'
      // gives two replacements and then a plain A.
      out.append("\\ufffd", 6);
      ++p;
      continue;
    }
    switch (c) {
      case '"':
        out.append("\\\"", 2);
        break;
      case '\\':
        out.append("\\\\", 2);
        break;
      case '\n':
        out.append("\\n", 2);
        break;
      case '\r':
        out.append("\\r", 2);
        break;
      case '\t':
        out.append("\\t", 2);
        break;
      default:  // < > & and the other control characters
        append_u(out, c);
    }
    ++p;
  }
  out += '"';
}

void append_number(std::string& out, double v) {
  // JSON has no form for NaN or infinity. Throwing leaves in `out` whatever was appended before,
  // so that text is incomplete.
  if (!std::isfinite(v)) {
    throw NonFiniteNumber();
  }
  append_json_number(out, v);
}

void append_number(std::string& out, float v) {
  if (!std::isfinite(v)) {
    throw NonFiniteNumber();
  }
  append_json_number(out, v);
}

Object::Object(std::initializer_list<std::pair<std::string, Value>> items) {
  for (const auto& [k, v] : items) {
    set(k, v);
  }
}

// Searches linearly, so the cost of building an object grows with the square of its key count. A
// repeated key keeps its place in items() and takes the new value.
Object& Object::set(std::string key, Value value) {
  for (auto& item : items_) {
    if (item.first == key) {
      item.second = std::move(value);
      return *this;
    }
  }
  items_.emplace_back(std::move(key), std::move(value));
  return *this;
}

bool Object::contains(std::string_view key) const {
  return std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return item.first == key; });
}

void Value::write(std::string& out) const {
  struct Visitor {
    std::string& out;
    void operator()(std::nullptr_t) { out += "null"; }
    void operator()(bool b) { out += b ? "true" : "false"; }
    void operator()(int64_t i) { append_number(out, i); }
    void operator()(double d) { append_number(out, d); }
    void operator()(float f) { append_number(out, f); }
    void operator()(const std::string& s) { append_string(out, s); }
    void operator()(const Raw& r) { out += r.text; }
    void operator()(const Ref& r) { r.write(out, r.value); }
    void operator()(const Object& o) {
      // Sorting pointers leaves the object untouched and copies no member. set() keeps keys
      // unique, so the order is fully determined; std::string compares bytes as unsigned, which
      // puts "B" before "a".
      std::vector<const std::pair<std::string, Value>*> sorted;
      sorted.reserve(o.items().size());
      for (const auto& item : o.items()) {
        sorted.push_back(&item);
      }
      std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
      out += '{';
      bool first = true;
      for (auto* item : sorted) {
        if (!first) {
          out += ',';
        }
        first = false;
        append_string(out, item->first);
        out += ':';
        item->second.write(out);
      }
      out += '}';
    }
    void operator()(const Array& a) {
      out += '[';
      for (size_t i = 0; i < a.size(); ++i) {
        if (i) {
          out += ',';
        }
        a[i].write(out);
      }
      out += ']';
    }
  };
  std::visit(Visitor{out}, v_);
}

std::string to_string(const Value& v) {
  std::string out;
  v.write(out);
  return out;
}

namespace {
thread_local Drain* t_drain = nullptr;
}

void drain(std::string& out) {
  if (t_drain != nullptr && out.size() >= kDrainAt) {
    (*t_drain)(out);
  }
}

Drain* swap_drain(Drain* d) {
  return std::exchange(t_drain, d);
}

ScopedDrain::ScopedDrain(Drain* d) : previous_(t_drain) {
  t_drain = d;
}

// Puts back what was set at construction, whatever was swapped in meanwhile, so nested scopes must
// end in reverse order and on the thread that began them.
ScopedDrain::~ScopedDrain() {
  t_drain = previous_;
}

}  // namespace platform::json
