// The calorie live activity's presentations: its ring, the lock screen and the Dynamic Island.
#pragma once

#include "activity/calorie_activity_attributes.hpp"
#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/activity_configuration.hpp"

namespace quillon {

using CalorieActivityContext = widgetkit::ActivityViewContext<CalorieActivityAttributes>;

// Calories eaten against the target, the calories left in the middle. The caller sets the frame.
struct CalorieActivityRing {
    static constexpr std::string_view viewName = "CalorieActivityRing";
    CalorieActivityAttributes::ContentState state;
    toolkit::View body() const;
};

// The lock-screen row: the ring, then the title, eaten over target and the macronutrients.
struct CalorieLockScreenView {
    static constexpr std::string_view viewName = "CalorieLockScreenView";
    CalorieActivityAttributes::ContentState state;
    toolkit::View body() const;
};

// The expanded, compact and minimal forms; only the context's state is read.
widgetkit::DynamicIsland calorieDynamicIsland(const CalorieActivityContext& context);

}  // namespace quillon
