#pragma once
// The one error value every operation reports, the stage of a run it ends, and the result that
// carries a value (or nothing) or the error that prevented it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

// The stages of a run, numbered as the exit status a failure in each ends the run with: its
// arguments, loading its input, drawing, writing its output.
enum class Stage : int { kUsage = 2, kLoad = 3, kDraw = 4, kWrite = 5 };

struct IconError {
  std::string domain;
  int64_t code = 0;
  std::string description;
  // An operation that cannot know which stage it serves leaves kWrite; the program sets the
  // stage where it knows it.
  Stage stage = Stage::kWrite;
  bool operator==(const IconError&) const = default;
};

// A value or the error that prevented it.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(IconError error) : v_(std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  IconError& error() { return std::get<1>(v_); }
  const IconError& error() const { return std::get<1>(v_); }
  explicit operator bool() const { return ok(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

 private:
  std::variant<T, IconError> v_;
};

// Success with no value, or the error that prevented it.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(IconError error) : error_(std::move(error)) {}
  bool ok() const { return !error_; }
  IconError& error() { return error_.value(); }
  const IconError& error() const { return error_.value(); }

 private:
  std::optional<IconError> error_;
};
