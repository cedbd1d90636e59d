// A value or an error text. Errors travel as values across module borders;
// they become user-visible texts only at the edges (bridge answers, stderr).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kestu {

// The error half of a Result: a display text.
struct Err {
  std::string text;
  explicit Err(std::string t) : text(std::move(t)) {}
};

inline Err fail(std::string text) { return Err{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Err e) : v_(std::in_place_index<1>, std::move(e.text)) {}   // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(v_); }
  Err take_error() && { return Err{std::get<1>(std::move(v_))}; }

 private:
  std::variant<T, std::string> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Err e) : error_(std::move(e.text)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return *error_; }
  Err take_error() && { return Err{std::move(*error_)}; }

 private:
  std::optional<std::string> error_;
};

using Status = Result<void>;

}  // namespace kestu

// Propagates the error of a Result-returning expression; yields its value otherwise.
// Uses a GNU statement expression (GCC and clang).
#define KESTU_TRY(expr)                                              \
  ({                                                                 \
    auto kestu_try_result_ = (expr);                                 \
    if (!kestu_try_result_.ok()) return std::move(kestu_try_result_).take_error(); \
    std::move(kestu_try_result_).value();                            \
  })

#define KESTU_TRY_VOID(expr)                                         \
  do {                                                               \
    auto kestu_try_result_ = (expr);                                 \
    if (!kestu_try_result_.ok()) return std::move(kestu_try_result_).take_error(); \
  } while (0)
