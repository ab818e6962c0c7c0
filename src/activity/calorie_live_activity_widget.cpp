#include "activity/calorie_live_activity_widget.hpp"

namespace quillon {

toolkit::View CalorieLiveActivityWidget::lockScreen(const CalorieActivityContext& context) {
    return CalorieLockScreenView{context.state};
}

widgetkit::ActivityConfiguration<CalorieActivityAttributes> CalorieLiveActivityWidget::body()
    const {
    return widgetkit::ActivityConfiguration<CalorieActivityAttributes>(
        &CalorieLiveActivityWidget::lockScreen, &calorieDynamicIsland);
}

}  // namespace quillon
