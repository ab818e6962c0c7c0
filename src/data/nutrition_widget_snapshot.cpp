#include "data/nutrition_widget_snapshot.hpp"

#include "platform/foundation/coding_fields.hpp"

namespace quillon {

namespace {

using Snapshot = NutritionWidgetSnapshot;
using Key = Snapshot::CodingKeys;
using Field = foundation::CodingField<Snapshot, Key, std::int64_t>;

// The record's keys: each one's text is its field's name.
constexpr std::array<Field, 9> kFields{{
    {Key::caloriesConsumed, "caloriesConsumed", &Snapshot::caloriesConsumed},
    {Key::caloriesGoal, "caloriesGoal", &Snapshot::caloriesGoal},
    {Key::proteinsConsumed, "proteinsConsumed", &Snapshot::proteinsConsumed},
    {Key::proteinsGoal, "proteinsGoal", &Snapshot::proteinsGoal},
    {Key::fatsConsumed, "fatsConsumed", &Snapshot::fatsConsumed},
    {Key::fatsGoal, "fatsGoal", &Snapshot::fatsGoal},
    {Key::carbsConsumed, "carbsConsumed", &Snapshot::carbsConsumed},
    {Key::carbsGoal, "carbsGoal", &Snapshot::carbsGoal},
    {Key::dateEpoch, "dateEpoch", &Snapshot::dateEpoch},
}};
static_assert(foundation::inKeyOrder(kFields) && kFields.size() == Snapshot::allCodingKeys.size());

}  // namespace

std::string_view NutritionWidgetSnapshot::stringValue(CodingKeys key) {
    return foundation::fieldFor(kFields, key).name;
}

std::optional<NutritionWidgetSnapshot::CodingKeys> NutritionWidgetSnapshot::codingKey(
    std::string_view text) {
    return foundation::keyNamed(kFields, text);
}

std::int64_t& NutritionWidgetSnapshot::field(CodingKeys key) {
    return this->*foundation::fieldFor(kFields, key).member;
}

std::int64_t NutritionWidgetSnapshot::field(CodingKeys key) const {
    return this->*foundation::fieldFor(kFields, key).member;
}

foundation::Result<NutritionWidgetSnapshot> NutritionWidgetSnapshot::decode(
    const foundation::KeyedDecodingContainer& container) {
    return foundation::decodeFields(container, kFields);
}

void NutritionWidgetSnapshot::encode(foundation::KeyedEncodingContainer& container) const {
    foundation::encodeFields(container, *this, kFields);
}

}  // namespace quillon
