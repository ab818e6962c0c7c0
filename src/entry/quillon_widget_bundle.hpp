// The extension's bundle: the widgets it offers the host.
#pragma once

#include "activity/calorie_live_activity_widget.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/widgetkit/widget.hpp"
#include "widget/nutrition_widget.hpp"

namespace quillon {

struct QuillonWidgetBundle : widgetkit::WidgetBundle<QuillonWidgetBundle> {
    // Live activities exist from 16.1; on 16.0.x the slot is the builder's empty block.
    using LiveActivitySlot = widgetkit::ConditionalWidget<
        widgetkit::LimitedAvailabilityWidget<CalorieLiveActivityWidget>, widgetkit::EmptyWidget>;

    widgetkit::TupleWidget<NutritionWidget, LiveActivitySlot> body() const {
        LiveActivitySlot liveActivity{widgetkit::EmptyWidget{}};
        if (foundation::isPlatformVersionAtLeast(16, 1, 0))
            liveActivity.storage =
                widgetkit::LimitedAvailabilityWidget<CalorieLiveActivityWidget>{{}};
        return {{NutritionWidget{}, liveActivity}};
    }
};

}  // namespace quillon
