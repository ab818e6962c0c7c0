#include "data/nutrition_widget_snapshot.hpp"

namespace quillon {

std::string_view NutritionWidgetSnapshot::stringValue(CodingKeys key) {
    switch (key) {
        case CodingKeys::caloriesConsumed:
            return "caloriesConsumed";
        case CodingKeys::caloriesGoal:
            return "caloriesGoal";
        case CodingKeys::proteinsConsumed:
            return "proteinsConsumed";
        case CodingKeys::proteinsGoal:
            return "proteinsGoal";
        case CodingKeys::fatsConsumed:
            return "fatsConsumed";
        case CodingKeys::fatsGoal:
            return "fatsGoal";
        case CodingKeys::carbsConsumed:
            return "carbsConsumed";
        case CodingKeys::carbsGoal:
            return "carbsGoal";
        case CodingKeys::dateEpoch:
            return "dateEpoch";
    }
    return {};
}

std::optional<NutritionWidgetSnapshot::CodingKeys> NutritionWidgetSnapshot::codingKey(
    std::string_view text) {
    for (CodingKeys key : allCodingKeys)
        if (stringValue(key) == text) return key;
    return std::nullopt;
}

std::int64_t& NutritionWidgetSnapshot::field(CodingKeys key) {
    switch (key) {
        case CodingKeys::caloriesConsumed:
            return caloriesConsumed;
        case CodingKeys::caloriesGoal:
            return caloriesGoal;
        case CodingKeys::proteinsConsumed:
            return proteinsConsumed;
        case CodingKeys::proteinsGoal:
            return proteinsGoal;
        case CodingKeys::fatsConsumed:
            return fatsConsumed;
        case CodingKeys::fatsGoal:
            return fatsGoal;
        case CodingKeys::carbsConsumed:
            return carbsConsumed;
        case CodingKeys::carbsGoal:
            return carbsGoal;
        case CodingKeys::dateEpoch:
            break;
    }
    return dateEpoch;
}

std::int64_t NutritionWidgetSnapshot::field(CodingKeys key) const {
    return const_cast<NutritionWidgetSnapshot*>(this)->field(key);
}

foundation::Result<NutritionWidgetSnapshot> NutritionWidgetSnapshot::decode(
    const foundation::KeyedDecodingContainer& container) {
    NutritionWidgetSnapshot record{};
    for (CodingKeys key : allCodingKeys) {
        auto value = container.decodeInt64(stringValue(key));
        if (!value) return value.error();
        record.field(key) = *value;
    }
    return record;
}

void NutritionWidgetSnapshot::encode(foundation::KeyedEncodingContainer& container) const {
    for (CodingKeys key : allCodingKeys) container.encode(stringValue(key), field(key));
}

}  // namespace quillon
