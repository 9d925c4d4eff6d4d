#pragma once
// The service writes its own JSON: keys of maps in ascending byte order, records in field
// declaration order, "<" ">" "&" escaped, numbers in their shortest round-trip form.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform::json {

// A float that is not finite cannot be written; the whole answer becomes a plain-text 500.
struct NonFiniteNumber : std::runtime_error {
  NonFiniteNumber() : std::runtime_error("json: unsupported value: NaN") {}
};

void append_string(std::string& out, std::string_view s);
void append_number(std::string& out, double v);
void append_number(std::string& out, float v);
inline void append_number(std::string& out, int64_t v) {
  out += std::to_string(v);
}

// Encodes any described value (records, lists of records, optionals). Defined in record.hpp.
template <class T>
std::string encode(const T& value);

// A value written while it is read (a listing) could not be written whole: the read failed, or
// the client stopped taking the answer. What was written is incomplete.
struct WriteFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the text written so far goes while a long value is still being written: a writer calls
// drain(out) at points where the text may be taken (between chunks of a listing), and the
// calling thread's drain, when one is set, takes it once it has grown past `kDrainAt` bytes,
// leaving `out` empty. Without a drain the text stays in `out`.
using Drain = std::function<void(std::string& out)>;
inline constexpr size_t kDrainAt = size_t{256} << 10;
void drain(std::string& out);
// Sets the calling thread's drain for as long as it lives (none when `d` is null).
// Replaces the calling thread's drain, returning the one it had (for code that switches between
// requests on one thread).
Drain* swap_drain(Drain* d);
class ScopedDrain {
 public:
  explicit ScopedDrain(Drain* d);
  ~ScopedDrain();
  ScopedDrain(const ScopedDrain&) = delete;
  ScopedDrain& operator=(const ScopedDrain&) = delete;

 private:
  Drain* previous_;
};

// Pre-encoded JSON text.
struct Raw {
  std::string text;
};

// A described value encoded straight into the text of the value that holds it, when that is
// written: a long answer is not first encoded apart and then copied. The value must live until then.
struct Ref {
  const void* value;
  void (*write)(std::string& out, const void* value);
};

class Value;
using Array = std::vector<Value>;

// A map written with its keys in ascending byte order. Setting a key twice keeps the last value.
class Object {
 public:
  Object() = default;
  Object(std::initializer_list<std::pair<std::string, Value>> items);

  Object& set(std::string key, Value value);
  bool contains(std::string_view key) const;
  const std::vector<std::pair<std::string, Value>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, Value>> items_;
};

class Value {
 public:
  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}
  Value(bool b) : v_(b) {}
  template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value(I i) : v_(static_cast<int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(float f) : v_(f) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Raw r) : v_(std::move(r)) {}
  Value(Ref r) : v_(r) {}
  Value(Object o) : v_(std::move(o)) {}
  Value(Array a) : v_(std::move(a)) {}
  // Records, lists of records and the other described types.
  template <class T>
  requires(std::is_class_v<T> && !std::is_convertible_v<T, std::string_view> && !std::is_same_v<T, Object> &&
           !std::is_same_v<T, Array> && !std::is_same_v<T, Raw> && !std::is_same_v<T, Ref> &&
           !std::is_same_v<T, Value> && !std::is_same_v<T, std::string>) Value(const T& v)
      : v_(Raw{encode(v)}) {}

  void write(std::string& out) const;

 private:
  std::variant<std::nullptr_t, bool, int64_t, double, float, std::string, Raw, Ref, Object, Array> v_;
};

std::string to_string(const Value& v);

// An empty JSON object ({}), for failure payloads that carry one.
inline Value empty_object() {
  return Object{};
}
// An empty JSON list ([]).
inline Value empty_list() {
  return Array{};
}

}  // namespace platform::json
