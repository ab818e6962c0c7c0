// The three presentations of the nutrition widget, one per size.
#pragma once

#include "data/nutrition_widget_snapshot.hpp"
#include "platform/toolkit/view.hpp"

namespace quillon {

struct SmallNutritionView {
    static constexpr std::string_view viewName = "SmallNutritionView";
    NutritionWidgetSnapshot snapshot;
    toolkit::View body() const;
};

struct MediumNutritionView {
    static constexpr std::string_view viewName = "MediumNutritionView";
    NutritionWidgetSnapshot snapshot;
    toolkit::View body() const;
};

struct AccessoryNutritionView {
    static constexpr std::string_view viewName = "AccessoryNutritionView";
    NutritionWidgetSnapshot snapshot;
    toolkit::View body() const;
};

}  // namespace quillon
