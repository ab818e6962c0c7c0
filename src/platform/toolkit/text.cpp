#include "platform/toolkit/text.hpp"

#include <charconv>
#include <string>
#include <system_error>

namespace toolkit {

namespace {
constexpr std::string_view kArgument = "%lld";
}

LocalizedStringKey::LocalizedStringKey(const char* literal)
    : LocalizedStringKey(std::string_view(literal == nullptr ? "" : literal)) {}

LocalizedStringKey::LocalizedStringKey(std::string_view literal) {
    appendLiteral(literal);
}

std::optional<LocalizedStringKey> LocalizedStringKey::fromParts(
    std::string_view key, const std::vector<std::int64_t>& arguments) {
    LocalizedStringKey out{std::string_view{}};
    std::size_t next = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] != '%') {
            out.key_ += key[i];
        } else if (key.compare(i, 2, "%%") == 0) {
            out.key_ += "%%";
            i += 1;
        } else if (key.compare(i, kArgument.size(), kArgument) == 0 && next < arguments.size()) {
            out.appendArgument(arguments[next++]);
            i += kArgument.size() - 1;
        } else {
            return std::nullopt;
        }
    }
    if (next != arguments.size()) return std::nullopt;
    return out;
}

void LocalizedStringKey::appendLiteral(std::string_view literal) {
    for (char c : literal) {
        if (c == '%') key_ += '%';
        key_ += c;
    }
}

void LocalizedStringKey::appendArgument(std::int64_t value) {
    key_ += kArgument;
    arguments_.push_back(value);
}

std::string LocalizedStringKey::resolved() const {
    std::string out;
    out.reserve(key_.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < key_.size(); ++i) {
        if (key_[i] != '%') {
            out += key_[i];
        } else if (key_.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 1;
        } else if (key_.compare(i, kArgument.size(), kArgument) == 0 && next < arguments_.size()) {
            // to_chars handles the whole range, INT64_MIN included, without locale grouping.
            char digits[24];
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, arguments_[next++]);
            if (ec == std::errc{}) out.append(digits, end);
            i += kArgument.size() - 1;
        } else {
            out += '%';
        }
    }
    return out;
}

std::string TextContent::resolved() const {
    if (const auto* verbatim = std::get_if<std::string>(&source)) return *verbatim;
    return std::get<LocalizedStringKey>(source).resolved();
}

}  // namespace toolkit
