/*
 * Converts numbers to text and back. The writers share append_shortest and differ in when they
 * switch to an exponent: append_json goes by the size of the value, general_decimal by the
 * exponent found in the scientific text. Of the readers, parse_int64 reports failure on a stray
 * character, while the db_ functions have no way to report one and fall back step by step, db_int
 * and db_float ending in db_double.
 */
#include "platform/json/numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform {
namespace {

// The digits depend on F: the float 0.1f gives "0.1", the same value widened to double gives
// "0.10000000149011612".
template <class F>
void append_shortest(std::string& out, F v, std::chars_format fmt) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, fmt);
  out.append(buf, res.ptr);
}

// "1e-07" -> "1e-7"; positive exponents keep their two digits ("1e+21").
void trim_negative_exponent(std::string& s, size_t from) {
  size_t n = s.size() - from;
  // Only text written since `from` may be looked at, hence the length test. "1e-10" has no zero to
  // drop, and in "1e-100" the 'e' is one place further left.
  if (n >= 4 && s[s.size() - 4] == 'e' && s[s.size() - 3] == '-' && s[s.size() - 2] == '0') {
    s.erase(s.size() - 2, 1);
  }
}

template <class F>
void append_json(std::string& out, F v) {
  F a = std::fabs(v);
  // Zero is below 1e-6 too and is excluded so that it prints as "0", not "0e+00".
  bool exponent = a != 0 && (a < F(1e-6) || a >= F(1e21));
  size_t from = out.size();
  append_shortest(out, v, exponent ? std::chars_format::scientific : std::chars_format::fixed);
  if (exponent) {
    trim_negative_exponent(out, from);
  }
}

}  // namespace

void append_json_number(std::string& out, double v) {
  append_json(out, v);
}
void append_json_number(std::string& out, float v) {
  append_json(out, v);
}

std::string plain_decimal(double v) {
  std::string s;
  append_shortest(s, v, std::chars_format::fixed);
  return s;
}

std::string general_decimal(double v, int exponent_from, bool is_float32) {
  if (std::isnan(v)) {
    return "NaN";
  }
  if (std::isinf(v)) {
    return v > 0 ? "+Inf" : "-Inf";
  }
  std::string sci;
  if (is_float32) {
    append_shortest(sci, static_cast<float>(v), std::chars_format::scientific);
  } else {
    append_shortest(sci, v, std::chars_format::scientific);
  }
  auto e = sci.find('e');
  // For 1234567 the text is "1.234567e+06" and exp is 6: with exponent_from 6 that text is
  // returned, with 21 the result is "1234567".
  int exp = std::atoi(sci.c_str() + e + 1);
  if (v == 0) {
    exp = 0;
  }
  if (exp < -4 || exp >= exponent_from) {
    return sci;
  }
  std::string fixed;
  if (is_float32) {
    append_shortest(fixed, static_cast<float>(v), std::chars_format::fixed);
  } else {
    append_shortest(fixed, v, std::chars_format::fixed);
  }
  return fixed;
}

ParsedInt parse_int64(std::string_view t) {
  ParsedInt r;
  if (t.empty()) {
    return r;
  }
  bool neg = false;
  size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    i = 1;
  }
  if (i == t.size()) {
    return r;
  }
  uint64_t acc = 0;
  bool overflow = false;
  // The negative range reaches one further, so "-9223372036854775808" still fits.
  const uint64_t limit =
      neg ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c < '0' || c > '9') {
      return r;
    }
    // After an overflow the loop still checks the remaining characters, so a long number with a
    // letter in it gives 0, not a saturated value.
    if (!overflow) {
      uint64_t d = uint64_t(c - '0');
      // Tests acc * 10 + d > limit without overflowing: for the positive limit and acc
      // 922337203685477580, the digit 7 passes and 8 does not.
      if (acc > (limit - d) / 10) {
        overflow = true;
      } else {
        acc = acc * 10 + d;
      }
    }
  }
  if (overflow) {
    r.value = neg ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
  }
  // Negating while unsigned also works for 2^63, whose positive form int64_t cannot hold.
  r.value = neg ? int64_t(0 - acc) : int64_t(acc);
  r.ok = true;
  return r;
}

int64_t db_int(std::string_view t) {
  int64_t v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be used up; "12.50" stops at the point and is read as a double below,
  // giving 12.
  if (res.ec == std::errc() && res.ptr == t.data() + t.size()) {
    return v;
  }
  if (t == "t" || t == "true") {
    return 1;
  }
  // A numeric beyond the range saturates; NaN reads as 0 (casting either would be undefined).
  double d = db_double(t);
  if (std::isnan(d)) {
    return 0;
  }
  // 2^63 is exact as a double but the int64_t maximum is not, hence >= here and a plain < for the
  // lower bound.
  if (d >= 9223372036854775808.0) {
    return std::numeric_limits<int64_t>::max();
  }
  if (d < -9223372036854775808.0) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(d);
}

double db_double(std::string_view t) {
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec == std::errc()) {
    return v;
  }
  if (t == "NaN") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (t == "Infinity") {
    return std::numeric_limits<double>::infinity();
  }
  if (t == "-Infinity") {
    return -std::numeric_limits<double>::infinity();
  }
  return 0;
}

float db_float(std::string_view t) {
  float v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec == std::errc()) {
    return v;
  }
  // Beyond float's range is infinity, as the server's own real would be.
  double d = db_double(t);
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
    return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(d);
}

}  // namespace platform
