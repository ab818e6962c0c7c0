#include "data/snapshot_store.hpp"

#include <cmath>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace quillon {

namespace {

// Whole seconds toward zero; the calendar only yields moments well inside Int64.
std::int64_t wholeSeconds(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    if (seconds >= 9223372036854775807.0) return INT64_MAX;
    if (seconds <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(seconds);
}

}  // namespace

std::optional<NutritionWidgetSnapshot> loadStoredSnapshot() {
    auto store = foundation::UserDefaults::make(kSnapshotSuiteName);
    if (!store) return std::nullopt;
    auto bytes = store->data(kSnapshotKey);
    if (!bytes) return std::nullopt;
    auto decoded = foundation::JSONDecoder().decode<NutritionWidgetSnapshot>(*bytes);
    if (!decoded) return std::nullopt;
    return *decoded;
}

std::int64_t todayEpoch() {
    const auto calendar = foundation::Calendar::current();
    const auto startOfToday = calendar.startOfDay(foundation::Date::now());
    return wholeSeconds(startOfToday.timeIntervalSince1970());
}

NutritionWidgetSnapshot snapshotForToday() {
    // Today is fixed before the store is read.
    const std::int64_t todayEpoch = quillon::todayEpoch();

    auto stored = loadStoredSnapshot();
    if (!stored) return defaultSnapshot;
    if (stored->dateEpoch == todayEpoch) return *stored;
    // Another day: the goals stay, nothing has been eaten yet today.
    return NutritionWidgetSnapshot{0,         stored->caloriesGoal, 0, stored->proteinsGoal,
                                   0,         stored->fatsGoal,     0, stored->carbsGoal,
                                   todayEpoch};
}

}  // namespace quillon
