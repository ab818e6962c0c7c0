// NutritionWidgetSnapshot: the day's nutrition as the app writes it for the widget, and its JSON
// form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/json.hpp"

namespace quillon {

struct NutritionWidgetSnapshot {
    std::int64_t caloriesConsumed;
    std::int64_t caloriesGoal;
    std::int64_t proteinsConsumed;
    std::int64_t proteinsGoal;
    std::int64_t fatsConsumed;
    std::int64_t fatsGoal;
    std::int64_t carbsConsumed;
    std::int64_t carbsGoal;
    std::int64_t dateEpoch;  // start of the record's day, seconds since 1970

    // The record's keys, one per field in field order. Text form only: there is no integer form.
    enum class CodingKeys {
        caloriesConsumed,
        caloriesGoal,
        proteinsConsumed,
        proteinsGoal,
        fatsConsumed,
        fatsGoal,
        carbsConsumed,
        carbsGoal,
        dateEpoch,
    };
    static constexpr std::array<CodingKeys, 9> allCodingKeys{
        CodingKeys::caloriesConsumed, CodingKeys::caloriesGoal, CodingKeys::proteinsConsumed,
        CodingKeys::proteinsGoal,     CodingKeys::fatsConsumed, CodingKeys::fatsGoal,
        CodingKeys::carbsConsumed,    CodingKeys::carbsGoal,    CodingKeys::dateEpoch};

    static std::string_view stringValue(CodingKeys key);
    // Exact, case-sensitive match of one of the nine names; anything else is no key.
    static std::optional<CodingKeys> codingKey(std::string_view text);

    // Reads the nine keys in field order; the first failure ends the decode.
    static foundation::Result<NutritionWidgetSnapshot> decode(
        const foundation::KeyedDecodingContainer& container);
    // Writes all nine keys in field order.
    void encode(foundation::KeyedEncodingContainer& container) const;

    std::int64_t& field(CodingKeys key);
    std::int64_t field(CodingKeys key) const;
};

// Stands in when there is no usable stored record, and for the placeholder.
inline constexpr NutritionWidgetSnapshot defaultSnapshot{0, 2000, 0, 150, 0, 70, 0, 250, 0};

}  // namespace quillon
