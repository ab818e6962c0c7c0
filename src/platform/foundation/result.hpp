// A value or a typed decoding error: the one error style of the platform's decoders.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace foundation {

struct DecodingError {
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
    Kind kind;
    std::string key;     // the member concerned; empty for the document itself
    std::string detail;  // what the decoder saw

    // One line in the platform's manner: `keyNotFound: "carbs"`.
    std::string description() const;
    bool operator==(const DecodingError&) const = default;
};

const char* kindName(DecodingError::Kind kind);

// A value or an error of type E; every layer that reports errors as values uses this one shape.
template <class T, class E>
class BasicResult {
  public:
    BasicResult(T value) : v_(std::move(value)) {}
    BasicResult(E error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    const E& error() const { return std::get<1>(v_); }

  private:
    std::variant<T, E> v_;
};

template <class T>
using Result = BasicResult<T, DecodingError>;

}  // namespace foundation
