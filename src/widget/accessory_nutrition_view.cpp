#include <algorithm>

#include "style/calories.hpp"
#include "widget/nutrition_presentations.hpp"

namespace quillon {

using namespace toolkit;

View AccessoryNutritionView::body() const {
    const std::int64_t remaining =
        remainingCalories(snapshot.caloriesGoal, snapshot.caloriesConsumed);
    // Capped at 1 and handed over below 0 unchanged: the gauge draws what is under its bound.
    const double value =
        std::min(calorieProgress(snapshot.caloriesConsumed, snapshot.caloriesGoal), 1.0);
    return Gauge(value, 0.0, 1.0, Image("flame.fill"),
                 Text(LocalizedStringKey::interpolating("", remaining, "")).minimumScaleFactor(0.5))
        .gaugeStyle(GaugeStyle::accessoryCircular);
}

}  // namespace quillon
