// A value or the reason the toolkit could not make it from the caller's numbers: the toolkit's
// one way of reporting what a caller decides about, in the shape of foundation's decoding result.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace toolkit {

struct DrawingError {
    enum class Kind {
        badScale,   // not a positive, finite number of pixels per point
        tooLarge,   // more pixels a side than a surface holds
        noSurface,  // the graphics library refused the surface
    };
    Kind kind;
    std::string message;  // one line for a person
    bool operator==(const DrawingError&) const = default;
};

template <class T>
class Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(DrawingError error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    const DrawingError& error() const { return std::get<1>(v_); }

  private:
    std::variant<T, DrawingError> v_;
};

}  // namespace toolkit
