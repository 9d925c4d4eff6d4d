#pragma once
// Errors travel between the layers as values. An Error carries the text a client may see
// (the database's "ERROR: ... (SQLSTATE xxxxx)", "record not found", a connection failure).
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace platform {

// What kind of failure an error is: callers that answer differently by it test the kind, never
// the text.
enum class ErrorKind {
  failed,     // anything else: the database's error, a connection failure, a failed step
  not_found,  // a read that had to find a row found none
  conflict,   // the request clashes with what is stored (a duplicate)
};

struct Error {
  std::string message;
  std::string sqlstate;  // five characters when the database server reported the failure
  ErrorKind kind = ErrorKind::failed;

  const std::string& text() const { return message; }
  bool is(ErrorKind k) const { return kind == k; }
  bool not_found() const { return kind == ErrorKind::not_found; }
};

inline Error make_error(std::string message) {
  return Error{std::move(message), {}, ErrorKind::failed};
}
inline Error record_not_found() {
  return Error{"record not found", {}, ErrorKind::not_found};
}
// A failure because the request clashes with a stored row; the text is what the client sees.
inline Error conflict(std::string message) {
  return Error{std::move(message), {}, ErrorKind::conflict};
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
