// CalorieActivityAttributes and its ContentState: the live activity's records, their keyed form
// and the figures derived from a state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"

namespace quillon {

struct CalorieActivityAttributes {
    // The name the host and the push service know the activity's type by.
    static constexpr std::string_view typeName = "CalorieActivityAttributes";

    // The figures that change while the activity runs; the host app pushes a new one per change.
    struct ContentState {
        std::int64_t eaten;    // kcal eaten so far today
        std::int64_t target;   // the day's kcal target
        std::int64_t protein;  // grams
        std::int64_t fat;      // grams
        std::int64_t carbs;    // grams

        // One key per field, in field order. Text form only: there is no integer form.
        enum class CodingKeys { eaten, target, protein, fat, carbs };
        static constexpr std::array<CodingKeys, 5> allCodingKeys{
            CodingKeys::eaten, CodingKeys::target, CodingKeys::protein, CodingKeys::fat,
            CodingKeys::carbs};

        static std::string_view stringValue(CodingKeys key);
        // Exact, case-sensitive match of one of the five names; anything else is no key.
        static std::optional<CodingKeys> codingKey(std::string_view text);

        // Every key is required and read in field order; the first failure ends the decode.
        static foundation::Result<ContentState> decode(
            const foundation::KeyedDecodingContainer& container);
        // Writes the five keys in field order.
        void encode(foundation::KeyedEncodingContainer& container) const;

        std::int64_t field(CodingKeys key) const;

        bool operator==(const ContentState&) const = default;
    };

    std::string day;  // the host app's text for the day; nothing here reads it

    enum class CodingKeys { day };
    static constexpr std::array<CodingKeys, 1> allCodingKeys{CodingKeys::day};

    static std::string_view stringValue(CodingKeys key);
    static std::optional<CodingKeys> codingKey(std::string_view text);

    static foundation::Result<CalorieActivityAttributes> decode(
        const foundation::KeyedDecodingContainer& container);
    void encode(foundation::KeyedEncodingContainer& container) const;
};

// target − eaten, never below 0. Saturates at the Int64 limits rather than overflowing, so a
// pushed state with extreme values still gives a figure.
std::int64_t remainingCalories(const CalorieActivityAttributes::ContentState& state);

// eaten ÷ target, at most 1, when target ≥ 1; else 0. No lower limit: eating a negative amount
// gives a negative fraction, which the ring draws as the track alone.
double ringFraction(const CalorieActivityAttributes::ContentState& state);

}  // namespace quillon

template <>
struct std::hash<quillon::CalorieActivityAttributes::ContentState> {
    std::size_t operator()(const quillon::CalorieActivityAttributes::ContentState& state) const;
};
