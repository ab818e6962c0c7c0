// Reading today's snapshot from the app group's shared store, under the day rule.
#pragma once

#include <cstdint>
#include <optional>

#include "data/nutrition_widget_snapshot.hpp"

namespace quillon {

inline constexpr const char* kSnapshotSuiteName = "group.com.quillon.zuvode-local-storage";
inline constexpr const char* kSnapshotKey = "nutritionWidgetSnapshot";

// The stored record as written, or none when there is no readable, decodable record.
std::optional<NutritionWidgetSnapshot> loadStoredSnapshot();

// The first moment of the current local day, in whole seconds since 1970 (toward zero): the day a
// stored record must belong to for its amounts to count.
std::int64_t todayEpoch();

// What the widget shows today: the stored record when it belongs to today, its goals with
// nothing eaten when it belongs to another day, and defaultSnapshot when there is none.
NutritionWidgetSnapshot snapshotForToday();

}  // namespace quillon
