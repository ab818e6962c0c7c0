#include "activity/calorie_activity_attributes.hpp"

#include <algorithm>

#include "style/calories.hpp"

namespace quillon {

using State = CalorieActivityAttributes::ContentState;

std::string_view State::stringValue(CodingKeys key) {
    switch (key) {
        case CodingKeys::eaten:
            return "eaten";
        case CodingKeys::target:
            return "target";
        case CodingKeys::protein:
            return "protein";
        case CodingKeys::fat:
            return "fat";
        case CodingKeys::carbs:
            return "carbs";
    }
    return {};
}

std::optional<State::CodingKeys> State::codingKey(std::string_view text) {
    for (CodingKeys key : allCodingKeys)
        if (stringValue(key) == text) return key;
    return std::nullopt;
}

std::int64_t State::field(CodingKeys key) const {
    switch (key) {
        case CodingKeys::eaten:
            return eaten;
        case CodingKeys::target:
            return target;
        case CodingKeys::protein:
            return protein;
        case CodingKeys::fat:
            return fat;
        case CodingKeys::carbs:
            break;
    }
    return carbs;
}

foundation::Result<State> State::decode(const foundation::KeyedDecodingContainer& container) {
    std::array<std::int64_t, allCodingKeys.size()> values{};
    for (std::size_t i = 0; i < allCodingKeys.size(); ++i) {
        auto value = container.decodeInt64(stringValue(allCodingKeys[i]));
        if (!value) return value.error();
        values[i] = *value;
    }
    return State{values[0], values[1], values[2], values[3], values[4]};
}

void State::encode(foundation::KeyedEncodingContainer& container) const {
    for (CodingKeys key : allCodingKeys) container.encode(stringValue(key), field(key));
}

std::string_view CalorieActivityAttributes::stringValue(CodingKeys key) {
    switch (key) {
        case CodingKeys::day:
            return "day";
    }
    return {};
}

std::optional<CalorieActivityAttributes::CodingKeys> CalorieActivityAttributes::codingKey(
    std::string_view text) {
    for (CodingKeys key : allCodingKeys)
        if (stringValue(key) == text) return key;
    return std::nullopt;
}

foundation::Result<CalorieActivityAttributes> CalorieActivityAttributes::decode(
    const foundation::KeyedDecodingContainer& container) {
    auto day = container.decodeString(stringValue(CodingKeys::day));
    if (!day) return day.error();
    return CalorieActivityAttributes{std::move(day).value()};
}

void CalorieActivityAttributes::encode(foundation::KeyedEncodingContainer& container) const {
    container.encode(stringValue(CodingKeys::day), day);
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
