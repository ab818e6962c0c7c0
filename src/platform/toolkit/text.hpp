// Localized string keys with interpolated integers, and what a Text shows.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace toolkit {

// Integers that fit a signed 64-bit argument without changing value; characters and bool are
// excluded so that a stray 'x' or flag is not printed as a number.
template <class T>
concept InterpolatedInteger =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
    !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
    !std::same_as<T, char32_t> && (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t));

template <class T>
concept InterpolationPiece =
    std::convertible_to<const T&, std::string_view> || InterpolatedInteger<T>;

// The key a text is looked up by, in the printf-like form translators see: each interpolated
// integer stands as "%lld" and a literal '%' as "%%". There is no translation table, so a key
// resolves to itself with the numbers filled in.
class LocalizedStringKey {
  public:
    LocalizedStringKey(const char* literal);
    explicit LocalizedStringKey(std::string_view literal);

    // Literal pieces and integers in reading order, e.g. ("", eaten, " / ", target, " kcal").
    template <InterpolationPiece... Pieces>
    static LocalizedStringKey interpolating(const Pieces&... pieces) {
        LocalizedStringKey key{std::string_view{}};
        (key.append(pieces), ...);
        return key;
    }

    // A key as key() and arguments() give it back. Absent when the two do not fit together: a
    // '%' that is neither "%%" nor "%lld", or not one argument for each "%lld".
    static std::optional<LocalizedStringKey> fromParts(std::string_view key,
                                                       const std::vector<std::int64_t>& arguments);

    const std::string& key() const { return key_; }
    const std::vector<std::int64_t>& arguments() const { return arguments_; }
    // The key with "%%" back to '%' and each "%lld" replaced by its number in plain digits.
    std::string resolved() const;

    bool operator==(const LocalizedStringKey&) const = default;

  private:
    template <class T>
    void append(const T& piece) {
        if constexpr (std::convertible_to<const T&, std::string_view>) {
            appendLiteral(std::string_view(piece));
        } else {
            appendArgument(static_cast<std::int64_t>(piece));
        }
    }
    void appendLiteral(std::string_view literal);
    void appendArgument(std::int64_t value);

    std::string key_;
    std::vector<std::int64_t> arguments_;
};

// What a Text shows: a key to resolve, or a string shown as given and never looked up.
struct TextContent {
    std::variant<LocalizedStringKey, std::string> source;

    bool isVerbatim() const { return std::holds_alternative<std::string>(source); }
    std::string resolved() const;

    bool operator==(const TextContent&) const = default;
};

}  // namespace toolkit
