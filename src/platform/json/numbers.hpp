#pragma once
// Number <-> text conversions with the exact forms clients and the database see.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// JSON number: shortest text that reads back as the same value of the field's own width;
// exponent form only below 1e-6 or from 1e21 on ("1e-7", "1e+21"). Callers check finiteness.
void append_json_number(std::string& out, double v);
void append_json_number(std::string& out, float v);

// Shortest plain decimal without exponent (12.5, 1000000000000000000000, -0).
std::string plain_decimal(double v);

// Shortest text with an exponent when the decimal exponent is below -4 or at least
// `exponent_from` (6 for the row mapper's text fields, 21 for default value formatting).
std::string general_decimal(double v, int exponent_from, bool is_float32);

// Signed 64-bit decimal: optional sign, digits only. Out-of-range values saturate and
// report failure; syntax errors give 0 and failure.
struct ParsedInt {
  int64_t value = 0;
  bool ok = false;
};
ParsedInt parse_int64(std::string_view text);

// Lenient readers for database text (numbers of any SQL numeric type).
int64_t db_int(std::string_view text);
double db_double(std::string_view text);
float db_float(std::string_view text);

// Rows before a listing page: pagesize * (pageno - 1), computed with two's-complement
// wrap-around as the database's 64-bit arithmetic would.
inline int64_t page_offset(int64_t pageno, int64_t pagesize) {
  return static_cast<int64_t>(static_cast<uint64_t>(pagesize) * (static_cast<uint64_t>(pageno) - 1u));
}

}  // namespace platform
