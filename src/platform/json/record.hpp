#pragma once
// Records are described once, next to their struct, by a table of fields. Each field names its
// JSON key, its column and its rules; JSON out, JSON in, row mapping and the column lists of
// inserts and updates all come from that one table.
//
//   struct Tenantslot {
//     int64_t Slotid = 0;
//     std::string Slot1;
//     std::string Pickupaddress;
//     PLATFORM_RECORD(Tenantslot, "tenantslot",
//                     FIELD(Slotid, platform::key),
//                     FIELD(Slot1, platform::omitempty),
//                     FIELD(Pickupaddress, "Pickupaddress"))
//   };
//
// Field rules: `omitempty` leaves the field out of JSON when it is 0, empty, false or null;
// `never` keeps it out of JSON entirely (in and out); `key` marks the serial primary key
// (left out of an insert when 0, never in an update's SET list); `readonly` keeps the column
// out of inserts and updates; `dbdefault` leaves a zero value out of inserts so the column
// default applies. The JSON key and the column are the member's name in lower case unless given
// (`FIELD(Member, "key", flags, "column")`); nested records and lists are never columns.
#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/json/json.hpp"
#include "platform/json/numbers.hpp"
#include "platform/json/text.hpp"
#include "platform/json/timefmt.hpp"

namespace platform {

inline constexpr unsigned omitempty = 1;
inline constexpr unsigned never = 2;
inline constexpr unsigned key = 4;
inline constexpr unsigned readonly = 8;
inline constexpr unsigned dbdefault = 16;

// Progress of reading a JSON body into a record. A value of the wrong JSON type marks the read
// failed and is skipped; the rest of the document is still read.
struct ReadState {
  bool failed = false;
};

struct RecordInfo;
struct TypeOps;

// How a value of one C++ type looks in JSON, for the API description.
struct JsonShape {
  const char* type = nullptr;  // "integer", "number", "boolean", "string", "array", "object"; null: any
  bool nullable = false;
  const RecordInfo& (*record)() = nullptr;  // an object's record
  const TypeOps* item = nullptr;            // an array's items
};

// What the platform can do with a value of one C++ type.
struct TypeOps {
  void (*write_json)(std::string& out, const void* p);
  bool (*is_zero)(const void* p);
  void (*read_json)(const boost::json::value& v, void* p, ReadState& st);
  // Both null for types that are not database columns (records, lists).
  void (*from_db)(std::string_view text, unsigned oid, void* p);
  std::optional<std::string> (*to_param)(const void* p);
  const char* sql_type;  // column type used when the platform creates a table
  JsonShape (*shape)();
};

template <class T>
JsonShape json_shape();

// Per-type behaviour. Specialise for value types of your own (see FlexibleString).
template <class T, class Enable = void>
struct Traits;

template <class T>
concept Described = requires {
  T::record_info();
};

template <class T>
const TypeOps& ops_of() {
  using Tr = Traits<T>;
  static const TypeOps ops = [] {
    TypeOps o{};
    o.write_json = [](std::string& out, const void* p) { Tr::write(out, *static_cast<const T*>(p)); };
    o.is_zero = [](const void* p) { return Tr::is_zero(*static_cast<const T*>(p)); };
    o.read_json = [](const boost::json::value& v, void* p, ReadState& st) {
      Tr::read(v, *static_cast<T*>(p), st);
    };
    if constexpr (Tr::is_column) {
      o.from_db = [](std::string_view text, unsigned oid, void* p) {
        Tr::from_db(text, oid, *static_cast<T*>(p));
      };
      o.to_param = [](const void* p) { return Tr::to_param(*static_cast<const T*>(p)); };
    }
    if constexpr (requires { Tr::sql_type; }) {
      o.sql_type = Tr::sql_type;
    } else {
      o.sql_type = "text";
    }
    o.shape = &json_shape<T>;
    return o;
  }();
  return ops;
}

struct Field {
  std::string name;    // the member's name as declared
  std::string json;    // JSON key
  std::string column;  // column name
  std::string ddl;     // column type and default when the platform creates the table; empty: from the type
  unsigned flags = 0;
  const TypeOps* ops = nullptr;
  void* (*access)(void* record) = nullptr;
  std::string json_head;  // ',"key":' as written between fields, set by RecordInfo

  bool has(unsigned flag) const { return (flags & flag) != 0; }
  bool is_column() const { return ops->from_db != nullptr; }
  std::string_view json_key() const { return json; }
  void* in(void* record) const { return access(record); }
  const void* in(const void* record) const { return access(const_cast<void*>(record)); }
};

struct RecordInfo {
  RecordInfo(std::string table, std::vector<Field> fields, std::string name = {});

  std::string table;
  std::vector<Field> fields;
  std::string name;  // the record type's name
  int key = -1;      // index of the `key` field, -1 when none

  // Field index by column name (first declared wins), -1 when none.
  int by_column(std::string_view column) const;
  // Field index by JSON key, matched without regard to ASCII letter case; -1 when none.
  int by_json(std::string_view key) const;

 private:
  std::unordered_map<std::string, int> columns_;
  std::unordered_map<std::string, int> json_lower_;
};

namespace detail {
template <class M>
struct member_of;
template <class C, class T>
struct member_of<T C::*> {
  using record = C;
  using type = T;
};
}  // namespace detail

template <auto M>
Field field(std::string_view name, std::string_view json, unsigned flags = 0, std::string_view column = {},
            std::string_view ddl = {}) {
  using C = typename detail::member_of<decltype(M)>::record;
  using T = typename detail::member_of<decltype(M)>::type;
  Field f;
  f.name = std::string(name);
  // The member's name in lower case is the default JSON key and column.
  f.json = json.empty() ? ascii_lower(name) : std::string(json);
  f.column = column.empty() ? ascii_lower(name) : std::string(column);
  f.ddl = std::string(ddl);
  f.flags = flags;
  f.ops = &ops_of<T>();
  f.access = [](void* r) -> void* { return &(static_cast<C*>(r)->*M); };
  return f;
}
template <auto M>
Field field(std::string_view name, unsigned flags = 0) {
  return field<M>(name, std::string_view{}, flags);
}

#define PLATFORM_RECORD(Type, table, ...)                                  \
  static const ::platform::RecordInfo& record_info() {                     \
    using Self = Type;                                                     \
    static const ::platform::RecordInfo info(table, {__VA_ARGS__}, #Type); \
    return info;                                                           \
  }
#define FIELD(member, ...) ::platform::field<&Self::member>(#member __VA_OPT__(, ) __VA_ARGS__)

// ---- value traits ----

namespace detail {
// A JSON number the service accepts. The parser reads a number beyond the double range (1e400)
// as infinity; that is a value no field can hold, so it counts as the wrong type.
inline bool is_number(const boost::json::value& v) {
  return v.is_int64() || v.is_uint64() || (v.is_double() && std::isfinite(v.get_double()));
}
inline double as_double(const boost::json::value& v) {
  return v.is_int64() ? double(v.get_int64()) : v.is_uint64() ? double(v.get_uint64()) : v.get_double();
}
std::string text_from_db(std::string_view text, unsigned oid);
std::string double_param(double v);
std::string float_param(float v);
}  // namespace detail

template <class I>
struct Traits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static constexpr bool is_column = true;
  static constexpr const char* sql_type = "bigint";
  static void write(std::string& out, I v) { json::append_number(out, static_cast<int64_t>(v)); }
  static bool is_zero(I v) { return v == 0; }
  static void read(const boost::json::value& v, I& out, ReadState& st) {
    if (v.is_null()) {
      return;
    }
    if (v.is_int64() && v.get_int64() >= int64_t(std::numeric_limits<I>::min()) &&
        (v.get_int64() < 0 || uint64_t(v.get_int64()) <= uint64_t(std::numeric_limits<I>::max()))) {
      out = static_cast<I>(v.get_int64());
      return;
    }
    st.failed = true;
  }
  static void from_db(std::string_view text, unsigned, I& out) { out = static_cast<I>(db_int(text)); }
  static std::optional<std::string> to_param(I v) { return std::to_string(v); }
};

template <class F>
struct Traits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static constexpr bool is_column = true;
  static constexpr const char* sql_type = std::is_same_v<F, float> ? "real" : "double precision";
  static void write(std::string& out, F v) { json::append_number(out, v); }
  static bool is_zero(F v) { return v == 0; }
  static void read(const boost::json::value& v, F& out, ReadState& st) {
    if (v.is_null()) {
      return;
    }
    if (detail::is_number(v)) {
      F f = static_cast<F>(detail::as_double(v));
      if (std::isfinite(f)) {
        out = f;
        return;
      }
    }
    st.failed = true;
  }
  static void from_db(std::string_view text, unsigned oid, F& out) {
    if constexpr (std::is_same_v<F, float>) {
      out = db_float(text);
    } else if (oid == kOidFloat4) {
      // A real column holds a 32-bit value: widen that value, as the column stores it.
      out = static_cast<double>(db_float(text));
    } else {
      out = db_double(text);
    }
  }
  static std::optional<std::string> to_param(F v) {
    if constexpr (std::is_same_v<F, float>) {
      return detail::float_param(v);
    } else {
      return detail::double_param(v);
    }
  }
};

template <>
struct Traits<bool> {
  static constexpr bool is_column = true;
  static constexpr const char* sql_type = "boolean";
  static void write(std::string& out, bool v) { out += v ? "true" : "false"; }
  static bool is_zero(bool v) { return !v; }
  static void read(const boost::json::value& v, bool& out, ReadState& st) {
    if (v.is_null()) {
      return;
    }
    if (v.is_bool()) {
      out = v.get_bool();
      return;
    }
    st.failed = true;
  }
  static void from_db(std::string_view text, unsigned, bool& out) { out = text == "t" || text == "true"; }
  static std::optional<std::string> to_param(bool v) { return v ? "true" : "false"; }
};

template <>
struct Traits<std::string> {
  static constexpr bool is_column = true;
  static void write(std::string& out, const std::string& v) { json::append_string(out, v); }
  static bool is_zero(const std::string& v) { return v.empty(); }
  static void read(const boost::json::value& v, std::string& out, ReadState& st) {
    if (v.is_null()) {
      return;
    }
    if (v.is_string()) {
      out.assign(v.get_string().data(), v.get_string().size());
      return;
    }
    st.failed = true;
  }
  static void from_db(std::string_view text, unsigned oid, std::string& out) {
    out = detail::text_from_db(text, oid);
  }
  static std::optional<std::string> to_param(const std::string& v) { return v; }
};

// A nullable value: JSON null and SQL NULL. Omitted by `omitempty` only when absent.
template <class U>
struct Traits<std::optional<U>> {
  static constexpr bool is_column = Traits<U>::is_column;
  static void write(std::string& out, const std::optional<U>& v) {
    if (v) {
      Traits<U>::write(out, *v);
    } else {
      out += "null";
    }
  }
  static bool is_zero(const std::optional<U>& v) { return !v.has_value(); }
  static void read(const boost::json::value& v, std::optional<U>& out, ReadState& st) {
    if (v.is_null()) {
      out.reset();
      return;
    }
    if (!out) {
      out.emplace();
    }
    Traits<U>::read(v, *out, st);
  }
  static void from_db(std::string_view text, unsigned oid, std::optional<U>& out) {
    if constexpr (Traits<U>::is_column) {
      out.emplace();
      Traits<U>::from_db(text, oid, *out);
    }
  }
  static std::optional<std::string> to_param(const std::optional<U>& v) {
    if constexpr (Traits<U>::is_column) {
      if (v) {
        return Traits<U>::to_param(*v);
      }
    }
    return std::nullopt;
  }
};

template <class U>
struct Traits<std::vector<U>> {
  static constexpr bool is_column = false;
  static void write(std::string& out, const std::vector<U>& v) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) {
        out += ',';
      }
      Traits<U>::write(out, v[i]);
    }
    out += ']';
  }
  static bool is_zero(const std::vector<U>& v) { return v.empty(); }
  static void read(const boost::json::value& v, std::vector<U>& out, ReadState& st) {
    if (v.is_null()) {
      return;
    }
    if (!v.is_array()) {
      st.failed = true;
      return;
    }
    out.clear();
    out.reserve(v.get_array().size());
    for (const auto& item : v.get_array()) {
      out.emplace_back();
      Traits<U>::read(item, out.back(), st);
    }
  }
};

template <Described R>
struct Traits<R> {
  static constexpr bool is_column = false;
  static void write(std::string& out, const R& r) {
    const RecordInfo& info = R::record_info();
    out += '{';
    bool first = true;
    for (const Field& f : info.fields) {
      if (f.has(never)) {
        continue;
      }
      const void* p = f.in(static_cast<const void*>(&r));
      if (f.has(omitempty) && f.ops->is_zero(p)) {
        continue;
      }
      out.append(f.json_head, first ? 1 : 0);
      first = false;
      f.ops->write_json(out, p);
    }
    out += '}';
  }
  static bool is_zero(const R&) { return false; }
  static void read(const boost::json::value& v, R& r, ReadState& st) {
    if (v.is_null()) {
      return;
    }
    if (!v.is_object()) {
      st.failed = true;
      return;
    }
    const RecordInfo& info = R::record_info();
    for (const auto& member : v.get_object()) {
      int i = info.by_json(std::string_view(member.key().data(), member.key().size()));
      if (i < 0 || info.fields[i].has(never)) {
        continue;
      }
      const Field& f = info.fields[i];
      f.ops->read_json(member.value(), f.in(static_cast<void*>(&r)), st);
    }
  }
};

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class U>
struct is_optional<std::optional<U>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class U>
struct is_vector<std::vector<U>> : std::true_type {};
}  // namespace detail

// A type of one's own gives its JSON type as `static constexpr const char* json_type` in its Traits.
template <class T>
JsonShape json_shape() {
  JsonShape s;
  if constexpr (std::is_same_v<T, bool>) {
    s.type = "boolean";
  } else if constexpr (std::is_integral_v<T>) {
    s.type = "integer";
  } else if constexpr (std::is_floating_point_v<T>) {
    s.type = "number";
  } else if constexpr (std::is_same_v<T, std::string>) {
    s.type = "string";
  } else if constexpr (detail::is_optional<T>::value) {
    s = json_shape<typename T::value_type>();
    s.nullable = true;
  } else if constexpr (detail::is_vector<T>::value) {
    s.type = "array";
    s.item = &ops_of<typename T::value_type>();
  } else if constexpr (Described<T>) {
    s.type = "object";
    s.record = &T::record_info;
  } else if constexpr (requires { Traits<T>::json_type; }) {
    s.type = Traits<T>::json_type;
  }
  return s;
}

// ---- entry points ----

template <class T>
std::string json::encode(const T& value) {
  std::string out;
  Traits<T>::write(out, value);
  return out;
}

enum class Decoded { ok, malformed, wrong_type };

// Parses a JSON document (nesting up to 64 deep) with each decimal number read to the nearest
// double, as strtod would; Boost's own conversion can be one unit off in the last place.
boost::json::value parse_document(std::string_view text, boost::json::error_code& ec);

// Reads a JSON document into `out`. On `wrong_type` every well-typed value has still been read.
template <class T>
Decoded decode(std::string_view text, T& out) {
  boost::json::error_code ec;
  boost::json::value v = parse_document(text, ec);
  if (ec) {
    return Decoded::malformed;
  }
  ReadState st;
  Traits<T>::read(v, out, st);
  return st.failed ? Decoded::wrong_type : Decoded::ok;
}

// Why a document did not decode, in the body parser's words: "unexpected end of JSON input" (a
// blank document), "invalid JSON input" (malformed) or "JSON value of the wrong type for a
// field"; empty when it decoded.
std::string_view decode_error_text(Decoded decoded, std::string_view text);

// Comma-separated column list of a record ("a.orderheaderid,a.tenantid,..." with a prefix).
template <Described R>
std::string column_list(std::string_view prefix = {}) {
  std::string out;
  for (const Field& f : R::record_info().fields) {
    if (!f.is_column()) {
      continue;
    }
    if (!out.empty()) {
      out += ',';
    }
    out += prefix;
    out += f.column;
  }
  return out;
}

// Copies every field of `from` into the same-named field of `to` when both have the same type.
template <Described A, Described B>
void copy_fields(const A& from, B& to) {
  const RecordInfo& src = A::record_info();
  const RecordInfo& dst = B::record_info();
  for (const Field& d : dst.fields) {
    for (const Field& s : src.fields) {
      if (s.name == d.name && s.ops == d.ops) {
        // Round-trip through JSON text keeps this generic without per-type copy hooks.
        std::string text;
        s.ops->write_json(text, s.in(static_cast<const void*>(&from)));
        ReadState st;
        boost::json::error_code ec;
        d.ops->read_json(parse_document(text, ec), d.in(static_cast<void*>(&to)), st);
        break;
      }
    }
  }
}

}  // namespace platform
