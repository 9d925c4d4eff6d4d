/*
 * Reads JSON text into a Boost value tree, indexes record descriptions for lookup, and converts
 * scalars to and from database text. parse_document() drives Boost's basic_parser, whose callbacks
 * build the tree on a value stack from the leaves up. A RecordInfo does its work at construction:
 * it prepares each field's JSON prefix and fills the two maps that by_column() and by_json()
 * search afterwards.
 */
#include "platform/json/record.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <charconv>

#include "platform/json/parser_handler.hpp"
#include "platform/json/text.hpp"

namespace platform {
namespace {

// Builds the value tree as Boost's own parser does, reading decimals again from their text.
struct DocumentHandler : json::ParserHandler {
  boost::json::value_stack st;
  std::string number;  // a number's text so far, when it arrives in parts

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_object_begin(error_code&) { return true; }
  // The n members already on the stack, each a key and a value, collapse into one object.
  // Returning true tells the parser to go on.
  bool on_object_end(size_t n, error_code&) {
    st.push_object(n);
    return true;
  }
  bool on_array_begin(error_code&) { return true; }
  bool on_array_end(size_t n, error_code&) {
    st.push_array(n);
    return true;
  }
  bool on_key_part(string_view s, size_t, error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_key(string_view s, size_t, error_code&) {
    st.push_key(s);
    return true;
  }
  bool on_string_part(string_view s, size_t, error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_string(string_view s, size_t, error_code&) {
    st.push_string(s);
    return true;
  }
  bool on_number_part(string_view s, error_code&) {
    number.append(s.data(), s.size());
    return true;
  }
  // The parser's integer is already exact, so the gathered text is dropped; left in place, it
  // would run into the next number.
  bool on_int64(int64_t i, string_view, error_code&) {
    number.clear();
    st.push_int64(i);
    return true;
  }
  bool on_uint64(uint64_t u, string_view, error_code&) {
    number.clear();
    st.push_uint64(u);
    return true;
  }
  bool on_double(double d, string_view s, error_code&) {
    // `s` is the last part, so appending it completes the text. from_chars rounds to the nearest
    // double, and its result is used when the whole text was consumed.
    number.append(s.data(), s.size());
    double nearest = 0;
    auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), nearest);
    // Out of range (1e400) keeps the parser's own value.
    st.push_double(err == std::errc() && end == number.data() + number.size() ? nearest : d);
    number.clear();
    return true;
  }
  bool on_bool(bool b, error_code&) {
    st.push_bool(b);
    return true;
  }
  bool on_null(error_code&) {
    st.push_null();
    return true;
  }
  bool on_comment_part(string_view, error_code&) { return true; }
  bool on_comment(string_view, error_code&) { return true; }
};

}  // namespace

std::string_view decode_error_text(Decoded decoded, std::string_view text) {
  switch (decoded) {
    case Decoded::ok:
      return {};
    case Decoded::malformed:
      return is_blank(text) ? "unexpected end of JSON input" : "invalid JSON input";
    case Decoded::wrong_type:
      break;
  }
  return "JSON value of the wrong type for a field";
}

boost::json::value parse_document(std::string_view text, boost::json::error_code& ec) {
  boost::json::parse_options opt;
  opt.max_depth = 64;
  boost::json::basic_parser<DocumentHandler> p(opt);
  p.handler().st.reset();
  // `false` says no more text follows, so a document cut short is an error. Parsing stops after
  // one document: for `{} x` the x stays unread and becomes extra_data.
  size_t n = p.write_some(false, text.data(), text.size(), ec);
  if (!ec && n < text.size()) {
    ec = boost::json::error::extra_data;
  }
  if (ec) {
    // The text `null` yields the same value, so callers must look at `ec` to tell the two apart.
    return nullptr;
  }
  return p.handler().st.release();
}

RecordInfo::RecordInfo(std::string t, std::vector<Field> f, std::string n)
    : table(std::move(t)), fields(std::move(f)), name(std::move(n)) {
  for (size_t i = 0; i < fields.size(); ++i) {
    Field& fl = fields[i];
    // For the key `slotid` the head is `,"slotid":`, and the record writer skips the comma for the
    // first field it writes.
    std::string head(1, ',');
    json::append_string(head, fl.json_key());
    head += ':';
    fl.json_head = std::move(head);
    if (fl.has(platform::key) && key < 0) {
      key = static_cast<int>(i);
    }
    if (fl.is_column()) {
      // emplace leaves an existing entry alone, so the first field declared with a column wins;
      // the same holds for the lower-cased JSON keys below.
      columns_.emplace(fl.column, static_cast<int>(i));
    }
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
      // The value is read at 32 bits and formatted as such, so digits that widening to double
      // would add do not show up.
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
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Needs the float overload of to_chars: 0.1f becomes 0.1, where widening to double first would
// give 0.10000000149011612.
std::string float_param(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace detail
}  // namespace platform
