/*
 * Prepares a record's field table once, at construction, so that lookups by column name or JSON
 * key become hash lookups giving the field's index, or -1. The detail functions turn database text
 * into output text and numbers into parameter text.
 */
#include "platform/record.hpp"

#include "platform/text.hpp"

namespace platform {

RecordInfo::RecordInfo(std::string t, std::vector<Field> f, std::string n)
    : table(std::move(t)), fields(std::move(f)), name(std::move(n)) {
  for (size_t i = 0; i < fields.size(); ++i) {
    Field& fl = fields[i];
    std::string head(1, ',');
    json::append_string(head, fl.json_key());
    head += ':';
    fl.json_head = std::move(head);
    // The first field flagged as key wins; later ones find the index already set.
    if (fl.has(platform::key) && key < 0) {
      key = static_cast<int>(i);
    }
    if (fl.is_column()) {
      columns_.emplace(fl.column, static_cast<int>(i));
    }
    // emplace keeps the first entry, so two keys differing only in letter case resolve to the
    // earlier field.
    json_lower_.emplace(ascii_lower(fl.json_key()), static_cast<int>(i));
  }
}

int RecordInfo::by_column(std::string_view column) const {
  auto it = columns_.find(std::string(column));
  return it == columns_.end() ? -1 : it->second;
}

int RecordInfo::by_json(std::string_view k) const {
  auto it = json_lower_.find(ascii_lower(k));
  return it == json_lower_.end() ? -1 : it->second;
}

namespace detail {

std::string text_from_db(std::string_view text, unsigned oid) {
  switch (oid) {
    case kOidDate:
    case kOidTimestamp:
    case kOidTimestamptz:
      return rfc3339_from_db(text, oid);
    case kOidFloat4:
      return general_decimal(db_float(text), 6, true);
    case kOidFloat8:
      return general_decimal(db_double(text), 6, false);
    case kOidBool:
      return text == "t" ? "true" : "false";
    default:
      return std::string(text);
  }
}

std::string double_param(double v) {
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same value,
  // which fits in 64 bytes.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Kept apart from the double version because widening 0.1f first would print 0.10000000149011612.
std::string float_param(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace detail
}  // namespace platform
