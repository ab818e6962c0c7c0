// A record's coding described once: a table of its keys, each with its text and the field it
// names, in field order; the key texts, the decoder and the encoder all read that table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"

namespace foundation {

template <class Record, class Key, class Value>
struct CodingField {
    Key key;
    std::string_view name;
    Value Record::*member;
};

// True when entry i describes the key whose value is i: a key then finds its entry by index,
// and the table cannot drift from the key list.
template <class Record, class Key, class Value, std::size_t N>
constexpr bool inKeyOrder(const std::array<CodingField<Record, Key, Value>, N>& fields) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(fields[i].key) != i) return false;
    return true;
}

template <class Record, class Key, class Value, std::size_t N>
constexpr const CodingField<Record, Key, Value>& fieldFor(
    const std::array<CodingField<Record, Key, Value>, N>& fields, Key key) {
    return fields[static_cast<std::size_t>(key)];
}

// Exact, case-sensitive match of one of the table's names; anything else is no key.
template <class Record, class Key, class Value, std::size_t N>
constexpr std::optional<Key> keyNamed(const std::array<CodingField<Record, Key, Value>, N>& fields,
                                      std::string_view text) {
    for (const auto& field : fields)
        if (field.name == text) return field.key;
    return std::nullopt;
}

namespace detail {
inline Result<std::int64_t> decodeMember(const KeyedDecodingContainer& container,
                                         std::string_view key, const std::int64_t*) {
    return container.decodeInt64(key);
}
inline Result<std::string> decodeMember(const KeyedDecodingContainer& container,
                                        std::string_view key, const std::string*) {
    return container.decodeString(key);
}
}  // namespace detail

// Every key is required and read in field order; the first failure ends the decode.
template <class Record, class Key, class Value, std::size_t N>
Result<Record> decodeFields(const KeyedDecodingContainer& container,
                            const std::array<CodingField<Record, Key, Value>, N>& fields) {
    Record record{};
    for (const auto& field : fields) {
        auto value = detail::decodeMember(container, field.name, &(record.*field.member));
        if (!value) return value.error();
        record.*field.member = std::move(value).value();
    }
    return record;
}

// Writes every key in field order.
template <class Record, class Key, class Value, std::size_t N>
void encodeFields(KeyedEncodingContainer& container, const Record& record,
                  const std::array<CodingField<Record, Key, Value>, N>& fields) {
    for (const auto& field : fields) container.encode(field.name, record.*field.member);
}

}  // namespace foundation
