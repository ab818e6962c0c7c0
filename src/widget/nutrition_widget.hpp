// NutritionWidget: the home-screen and lock-screen widget of today's calories and macronutrients.
#pragma once

#include "platform/widgetkit/widget.hpp"
#include "widget/nutrition_provider.hpp"

namespace quillon {

inline constexpr const char* kNutritionWidgetKind = "NutritionWidget";

struct NutritionWidget {
    widgetkit::StaticConfiguration<NutritionProvider> body() const;
    // The content builder: the root view on the widget background chosen by system version.
    static toolkit::View content(const NutritionEntry& entry);
};

}  // namespace quillon
