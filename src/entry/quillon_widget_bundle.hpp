// The extension's bundle: the widgets it offers the host.
#pragma once

#include "platform/widgetkit/widget.hpp"
#include "widget/nutrition_widget.hpp"

namespace quillon {

struct QuillonWidgetBundle : widgetkit::WidgetBundle<QuillonWidgetBundle> {
    widgetkit::TupleWidget<NutritionWidget> body() const { return {{NutritionWidget{}}}; }
};

}  // namespace quillon
