// The nutrition widget's root view: picks the presentation for the size being rendered.
#pragma once

#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/environment.hpp"
#include "widget/nutrition_provider.hpp"

namespace quillon {

struct NutritionWidgetView {
    static constexpr std::string_view viewName = "NutritionWidgetView";

    // Resolved when the body is evaluated: the family the host is rendering in.
    widgetkit::Environment<widgetkit::WidgetFamily> _family{
        &widgetkit::EnvironmentValues::widgetFamily};
    NutritionEntry entry;

    explicit NutritionWidgetView(NutritionEntry entry) : entry(std::move(entry)) {}
    // Always the same two-level shape: (medium | accessory) | small.
    toolkit::View body() const;
};

}  // namespace quillon
