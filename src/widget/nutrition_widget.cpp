#include "widget/nutrition_widget.hpp"

#include "platform/foundation/os_version.hpp"
#include "platform/widgetkit/background.hpp"
#include "style/palette.hpp"
#include "widget/nutrition_widget_view.hpp"

namespace quillon {

using widgetkit::WidgetFamily;

toolkit::View NutritionWidget::content(const NutritionEntry& entry) {
    toolkit::View view = NutritionWidgetView(entry);
    if (foundation::isPlatformVersionAtLeast(17, 0, 0))
        return toolkit::AnyView(widgetkit::containerBackground(
            view, palette::widgetBackground(), widgetkit::ContainerBackgroundPlacement::widget));
    return widgetkit::backgroundStyle(view, palette::widgetBackground(), toolkit::EdgeSet::all);
}

widgetkit::StaticConfiguration<NutritionProvider> NutritionWidget::body() const {
    return widgetkit::StaticConfiguration<NutritionProvider>(
               kNutritionWidgetKind, NutritionProvider(), &NutritionWidget::content)
        .configurationDisplayName("Калории")
        .description("Калории и макросы за сегодня")
        .supportedFamilies({WidgetFamily::systemSmall(), WidgetFamily::systemMedium(),
                            WidgetFamily::accessoryCircular()});
}

}  // namespace quillon
