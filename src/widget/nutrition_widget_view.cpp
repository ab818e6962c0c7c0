#include "widget/nutrition_widget_view.hpp"

#include "widget/nutrition_presentations.hpp"

namespace quillon {

using toolkit::ConditionalContent;
using widgetkit::WidgetFamily;

toolkit::View NutritionWidgetView::body() const {
    const WidgetFamily family = _family.wrappedValue();
    if (family == WidgetFamily::systemMedium())
        return ConditionalContent::first(
            ConditionalContent::first(MediumNutritionView{entry.snapshot}));
    if (family == WidgetFamily::accessoryCircular())
        return ConditionalContent::first(
            ConditionalContent::second(AccessoryNutritionView{entry.snapshot}));
    return ConditionalContent::second(SmallNutritionView{entry.snapshot});
}

}  // namespace quillon
