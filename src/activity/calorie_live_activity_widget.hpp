// CalorieLiveActivityWidget: the widget through which the host presents the calorie live activity.
#pragma once

#include "activity/activity_presentations.hpp"
#include "activity/calorie_activity_attributes.hpp"
#include "platform/widgetkit/activity_configuration.hpp"

namespace quillon {

struct CalorieLiveActivityWidget {
    widgetkit::ActivityConfiguration<CalorieActivityAttributes> body() const;
    // The lock-screen builder: reads only the context's state.
    static toolkit::View lockScreen(const CalorieActivityContext& context);
};

}  // namespace quillon
