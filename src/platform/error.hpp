#pragma once
// Errors travel between the layers as values. An Error carries the text a client may see
// (the database's "ERROR: ... (SQLSTATE xxxxx)", "record not found", a connection failure).
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
  std::string message;
  std::string sqlstate;  // five characters when the database server reported the failure
  bool not_found = false;

  const std::string& text() const { return message; }
};

inline Error make_error(std::string message) {
  return Error{std::move(message), {}, false};
}
inline Error record_not_found() {
  return Error{"record not found", {}, true};
}

// A value or an error.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& value() const& { return std::get<0>(v_); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// The outcome of an operation without a value. Like Result, true when it succeeded.
class Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}
  template <class T>
  static Status of(const Result<T>& r) {
    return r ? Status{} : Status{r.error()};
  }

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace platform
