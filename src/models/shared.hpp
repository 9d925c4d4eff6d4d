#pragma once
// Value types shared by several domains.
#include <cstdint>
#include <string>

#include "platform/json/record.hpp"

namespace app {

// A text value that accepts a JSON string or number and a text or numeric column, and is always
// written as a JSON string. Used for distances and coordinates.
struct FlexibleString {
  std::string text;

  FlexibleString() = default;
  FlexibleString(std::string t) : text(std::move(t)) {}
  FlexibleString(const char* t) : text(t) {}
  bool operator==(const FlexibleString&) const = default;
  const std::string& str() const { return text; }
};

// Filters of the order and delivery listings, as the handlers read them from the query.
struct DeliveryQuery {
  int64_t Tenantid = 0;
  int64_t Customerid = 0;
  int64_t Partnerid = 0;
  int64_t UserID = 0;
  int64_t Appuserid = 0;
  int64_t Applocationid = 0;
  int64_t Moduleid = 0;
  int64_t Locationid = 0;
  int64_t Configid = 0;
  std::string Fromdate;
  std::string ToDate;
  std::string Status;
  int64_t Pageno = 0;
  int64_t Pagesize = 0;
  std::string Keyword;

  // Rows before the page.
  int64_t offset() const { return platform::page_offset(Pageno, Pagesize); }
};

// An outcome a service returns instead of an error.
struct Result {
  int64_t Code = 0;
  bool Status = false;
  std::string Message;

  PLATFORM_RECORD(Result, "", FIELD(Code), FIELD(Status), FIELD(Message))
};

}  // namespace app

namespace platform {

template <>
struct Traits<app::FlexibleString> {
  static constexpr bool is_column = true;
  static constexpr const char* json_type = "string";
  static void write(std::string& out, const app::FlexibleString& v) { json::append_string(out, v.text); }
  static bool is_zero(const app::FlexibleString& v) { return v.text.empty(); }
  // A string is kept as sent; a number becomes its shortest plain decimal; null becomes "0".
  static void read(const boost::json::value& v, app::FlexibleString& out, ReadState& st) {
    if (v.is_string()) {
      out.text.assign(v.get_string().data(), v.get_string().size());
    } else if (v.is_null()) {
      out.text = "0";
    } else if (detail::is_number(v)) {
      out.text = plain_decimal(detail::as_double(v));
    } else {
      st.failed = true;
    }
  }
  static void from_db(std::string_view text, unsigned oid, app::FlexibleString& out) {
    switch (oid) {
      case kOidFloat8:
        out.text = plain_decimal(db_double(text));
        break;
      case kOidFloat4:
        out.text = general_decimal(db_float(text), 21, true);
        break;
      default:
        out.text = detail::text_from_db(text, oid);
    }
  }
  static std::optional<std::string> to_param(const app::FlexibleString& v) { return v.text; }
};

}  // namespace platform
