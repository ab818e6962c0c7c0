// JSONDecoder and JSONEncoder with the platform decoder's rules, behind keyed containers, and the
// members of one JSON Lines line read by the same reader on the same rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace foundation {

// Nesting beyond this depth is rejected as corrupted data.
inline constexpr int kMaxJSONDepth = 512;

// What a JSON value is.
enum class JSONKind : std::uint8_t { null, boolean, number, string, object, array };

// A member of the object on one JSON Lines line, with its value as the line writes it.
struct JSONLineMember {
    using Kind = JSONKind;
    std::string key;
    Kind kind = Kind::null;
    std::string_view raw;  // the value exactly as the line writes it
    std::string text;      // a string value, its escapes decoded
    bool boolean = false;
};

// The members of the object on `line`, in the order written (a repeated key is listed each time),
// or why it is not one: not valid JSON (invalid UTF-8 and lone surrogate escapes included), nested
// deeper than `maxDepth` (never deeper than kMaxJSONDepth), or not an object. The line is read
// by the decoder's own reader, so any text the decoder refuses is refused here too. Numbers are
// never converted, so a member's raw text keeps every digit; raw texts point into `line`.
std::variant<std::vector<JSONLineMember>, std::string> jsonLineMembers(std::string_view line,
                                                                       int maxDepth);

class KeyedDecodingContainer {
  public:
    bool contains(std::string_view key) const;
    // A whole number within Int64: `1200`, `-0`, `1.0`, `1e2`; never a fraction or out of range.
    Result<std::int64_t> decodeInt64(std::string_view key) const;
    Result<std::string> decodeString(std::string_view key) const;
    Result<KeyedDecodingContainer> nestedContainer(std::string_view key) const;
    std::vector<std::string> allKeys() const;

  private:
    friend class JSONDecoder;
    KeyedDecodingContainer(std::shared_ptr<const void> doc, const void* object)
        : doc_(std::move(doc)), object_(object) {}
    std::shared_ptr<const void> doc_;  // keeps the parsed document alive
    const void* object_;               // the object of this container inside the document
};

class JSONDecoder {
  public:
    // The top-level keyed container of a document: the top level must be an object.
    Result<KeyedDecodingContainer> container(std::string_view bytes) const;
    Result<KeyedDecodingContainer> container(const Data& bytes) const {
        return container(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // T provides `static Result<T> decode(const KeyedDecodingContainer&)`.
    template <class T, class Bytes>
    Result<T> decode(const Bytes& bytes) const {
        auto c = container(bytes);
        if (!c) return c.error();
        return T::decode(*c);
    }
};

class KeyedEncodingContainer {
  public:
    KeyedEncodingContainer();
    ~KeyedEncodingContainer();
    KeyedEncodingContainer(KeyedEncodingContainer&&) noexcept;
    KeyedEncodingContainer& operator=(KeyedEncodingContainer&&) noexcept;

    void encode(std::string_view key, std::int64_t value);
    void encode(std::string_view key, const std::string& value);
    void encode(std::string_view key, const KeyedEncodingContainer& nested);
    // The members written so far, in the order written.
    std::string json() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class JSONEncoder {
  public:
    // T provides `void encode(KeyedEncodingContainer&) const`.
    template <class T>
    std::string encode(const T& value) const {
        KeyedEncodingContainer c;
        value.encode(c);
        return c.json();
    }
};

}  // namespace foundation
