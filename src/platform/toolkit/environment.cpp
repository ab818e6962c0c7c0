#include "platform/toolkit/environment.hpp"

#include <algorithm>
#include <variant>

namespace toolkit {

namespace {

// Every modifier is listed: a new one fails to compile until it is given a role here.
struct RoleOf {
    ModifierRole operator()(const FrameModifier&) const { return ModifierRole::layout; }
    ModifierRole operator()(const FlexibleFrame&) const { return ModifierRole::layout; }
    ModifierRole operator()(const PaddingModifier&) const { return ModifierRole::layout; }
    ModifierRole operator()(const FontModifier&) const { return ModifierRole::environment; }
    ModifierRole operator()(const FontWeightModifier&) const { return ModifierRole::environment; }
    ModifierRole operator()(const ForegroundColorModifier&) const {
        return ModifierRole::environment;
    }
    ModifierRole operator()(const ForegroundStyleModifier&) const {
        return ModifierRole::environment;
    }
    ModifierRole operator()(const LineLimitModifier&) const { return ModifierRole::environment; }
    ModifierRole operator()(const MinimumScaleFactorModifier&) const {
        return ModifierRole::environment;
    }
    ModifierRole operator()(const LabelStyleModifier&) const { return ModifierRole::environment; }
    ModifierRole operator()(const GaugeStyleModifier&) const { return ModifierRole::environment; }
    ModifierRole operator()(const WidgetAccentableModifier&) const {
        return ModifierRole::environment;
    }
    ModifierRole operator()(const RotationEffectModifier&) const { return ModifierRole::drawing; }
    ModifierRole operator()(const BackgroundModifier&) const { return ModifierRole::drawing; }
    ModifierRole operator()(const ContainerBackgroundModifier&) const { return ModifierRole::host; }
    ModifierRole operator()(const ActivityBackgroundTintModifier&) const {
        return ModifierRole::host;
    }
    ModifierRole operator()(const ActivitySystemActionForegroundColorModifier&) const {
        return ModifierRole::host;
    }
};

// Every modifier is listed; those that set no environment value leave it as it is.
struct Apply {
    Environment& environment;

    void operator()(const FontModifier& m) const { environment.font = m.font; }
    void operator()(const FontWeightModifier& m) const { environment.fontWeight = m.weight; }
    void operator()(const ForegroundColorModifier& m) const { environment.foreground = m.color; }
    void operator()(const ForegroundStyleModifier& m) const {
        environment.foreground = environment.resolve(m.style);
    }
    void operator()(const LineLimitModifier& m) const { environment.lineLimit = m.limit; }
    void operator()(const MinimumScaleFactorModifier& m) const {
        environment.minimumScaleFactor = m.factor;
    }
    void operator()(const LabelStyleModifier& m) const { environment.labelStyle = m.style; }
    void operator()(const GaugeStyleModifier& m) const { environment.gaugeStyle = m.style; }
    void operator()(const WidgetAccentableModifier& m) const {
        environment.widgetAccentable = m.accentable;
    }
    void operator()(const FrameModifier&) const {}
    void operator()(const FlexibleFrame&) const {}
    void operator()(const PaddingModifier&) const {}
    void operator()(const RotationEffectModifier&) const {}
    void operator()(const BackgroundModifier&) const {}
    void operator()(const ContainerBackgroundModifier&) const {}
    void operator()(const ActivityBackgroundTintModifier&) const {}
    void operator()(const ActivitySystemActionForegroundColorModifier&) const {}
};

}  // namespace

Color renderedColor(Color color, bool accentable, const Environment& environment) {
    switch (environment.widgetRenderingMode) {
        case WidgetRenderingMode::fullColor:
            return color;
        case WidgetRenderingMode::accented:
            if (accentable) return environment.tint.opacity(color.opacity());
            return Color::white().opacity(color.opacity());
        case WidgetRenderingMode::vibrant: {
            // Relative luminance of the components as given (Rec. 709 weights).
            const double luminance = std::clamp(
                0.2126 * color.red() + 0.7152 * color.green() + 0.0722 * color.blue(), 0.0, 1.0);
            return environment.vibrantInk.opacity(luminance * color.opacity());
        }
    }
    return color;
}

Color Environment::resolve(const ShapeStyle& style) const {
    if (const Color* color = style.color()) return *color;
    Color base = foreground.value_or(primary);
    return base.opacity(opacityOf(*style.hierarchical()));
}

double opacityOf(HierarchicalShapeStyle level) {
    switch (level) {
        case HierarchicalShapeStyle::primary:
            return 1;
        case HierarchicalShapeStyle::secondary:
            return 0.6;
        case HierarchicalShapeStyle::tertiary:
            return 0.3;
        case HierarchicalShapeStyle::quaternary:
            return 0.18;
    }
    return 1;
}

ModifierRole roleOf(const Modifier& modifier) {
    return std::visit(RoleOf{}, modifier);
}

Environment applying(Environment environment, const Modifier& modifier) {
    std::visit(Apply{environment}, modifier);
    return environment;
}

}  // namespace toolkit
