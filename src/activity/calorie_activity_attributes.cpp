#include "activity/calorie_activity_attributes.hpp"

#include <algorithm>

#include "platform/foundation/coding_fields.hpp"
#include "style/calories.hpp"

namespace quillon {

using State = CalorieActivityAttributes::ContentState;
using Attributes = CalorieActivityAttributes;

namespace {

using StateField = foundation::CodingField<State, State::CodingKeys, std::int64_t>;
using AttributesField = foundation::CodingField<Attributes, Attributes::CodingKeys, std::string>;

// Each record's keys: each one's text is its field's name.
constexpr std::array<StateField, 5> kStateFields{{
    {State::CodingKeys::eaten, "eaten", &State::eaten},
    {State::CodingKeys::target, "target", &State::target},
    {State::CodingKeys::protein, "protein", &State::protein},
    {State::CodingKeys::fat, "fat", &State::fat},
    {State::CodingKeys::carbs, "carbs", &State::carbs},
}};
static_assert(foundation::inKeyOrder(kStateFields) &&
              kStateFields.size() == State::allCodingKeys.size());

constexpr std::array<AttributesField, 1> kAttributesFields{{
    {Attributes::CodingKeys::day, "day", &Attributes::day},
}};
static_assert(foundation::inKeyOrder(kAttributesFields) &&
              kAttributesFields.size() == Attributes::allCodingKeys.size());

}  // namespace

std::string_view State::stringValue(CodingKeys key) {
    return foundation::fieldFor(kStateFields, key).name;
}

std::optional<State::CodingKeys> State::codingKey(std::string_view text) {
    return foundation::keyNamed(kStateFields, text);
}

std::int64_t State::field(CodingKeys key) const {
    return this->*foundation::fieldFor(kStateFields, key).member;
}

foundation::Result<State> State::decode(const foundation::KeyedDecodingContainer& container) {
    return foundation::decodeFields(container, kStateFields);
}

void State::encode(foundation::KeyedEncodingContainer& container) const {
    foundation::encodeFields(container, *this, kStateFields);
}

std::string_view Attributes::stringValue(CodingKeys key) {
    return foundation::fieldFor(kAttributesFields, key).name;
}

std::optional<Attributes::CodingKeys> Attributes::codingKey(std::string_view text) {
    return foundation::keyNamed(kAttributesFields, text);
}

foundation::Result<Attributes> Attributes::decode(
    const foundation::KeyedDecodingContainer& container) {
    return foundation::decodeFields(container, kAttributesFields);
}

void Attributes::encode(foundation::KeyedEncodingContainer& container) const {
    foundation::encodeFields(container, *this, kAttributesFields);
}

std::int64_t remainingCalories(const State& state) {
    return remainingCalories(state.target, state.eaten);
}

double ringFraction(const State& state) {
    return std::min(calorieProgress(state.eaten, state.target), 1.0);
}

}  // namespace quillon

std::size_t std::hash<quillon::State>::operator()(const quillon::State& state) const {
    // Combined in field order, so that states equal field by field hash alike.
    std::size_t seed = 0;
    for (auto key : quillon::State::allCodingKeys) {
        const std::size_t h = std::hash<std::int64_t>{}(state.field(key));
        seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}
