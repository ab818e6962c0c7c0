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
    ModifierRole operator()(const BackgroundViewModifier&) const { return ModifierRole::layout; }
    ModifierRole operator()(const OverlayModifier&) const { return ModifierRole::layout; }
    ModifierRole operator()(const FixedSizeModifier&) const { return ModifierRole::layout; }
    ModifierRole operator()(const OpacityModifier&) const { return ModifierRole::drawing; }
    ModifierRole operator()(const TintModifier&) const { return ModifierRole::environment; }
    ModifierRole operator()(const AspectRatioModifier&) const { return ModifierRole::layout; }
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
    void operator()(const TintModifier& m) const { environment.controlTint = m.color; }
    void operator()(const BackgroundViewModifier&) const {}
    void operator()(const OverlayModifier&) const {}
    void operator()(const FixedSizeModifier&) const {}
    void operator()(const OpacityModifier&) const {}
    void operator()(const AspectRatioModifier&) const {}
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
    if (const Color* color = style.color()) return resolve(*color);
    if (const LinearGradient* gradient = style.gradient())
        return gradient->colors.empty() ? Color::sRGB(0, 0, 0, 0)
                                        : resolve(gradient->colors.front());
    const HierarchicalShapeStyle level = *style.hierarchical();
    // Unstyled, the levels of the scheme's own label colour are the scheme's label colours
    // (secondary text is a blue-grey, not the primary faded); a foreground set by the view or
    // a fixed primary is faded instead.
    if (!foreground && primary.systemName() == SystemColor::primary)
        return labelColor(level, colorScheme).opacity(primary.givenOpacity());
    return foregroundColor().opacity(opacityOf(level));
}

Color Environment::controlColor(bool accent) const {
    if (controlTint) return resolve(*controlTint);
    // The platform's default accent colour is system blue.
    return accent ? resolve(Color::system(SystemColor::blue)) : foregroundColor();
}

Color labelColor(HierarchicalShapeStyle level, ColorScheme scheme) {
    // label, secondaryLabel, tertiaryLabel and quaternaryLabel (light: 0,0,0 and 60,60,67 at
    // 0.6 / 0.3 / 0.18; dark: 255,255,255 and 235,235,245 at 0.6 / 0.3 / 0.16), as listed in
    // perseusrealdeal's PerseusDarkMode "SemanticColorProtocol".
    const bool light = scheme == ColorScheme::light;
    switch (level) {
        case HierarchicalShapeStyle::primary:
            return Color::system(SystemColor::primary).resolved(scheme);
        case HierarchicalShapeStyle::secondary:
            return Color::system(SystemColor::secondary).resolved(scheme);
        case HierarchicalShapeStyle::tertiary:
            return light ? Color::sRGB(60 / 255.0, 60 / 255.0, 67 / 255.0, 0.3)
                         : Color::sRGB(235 / 255.0, 235 / 255.0, 245 / 255.0, 0.3);
        case HierarchicalShapeStyle::quaternary:
            return light ? Color::sRGB(60 / 255.0, 60 / 255.0, 67 / 255.0, 0.18)
                         : Color::sRGB(235 / 255.0, 235 / 255.0, 245 / 255.0, 0.16);
    }
    return Color::system(SystemColor::primary).resolved(scheme);
}

Color systemFill(ColorScheme scheme) {
    // systemFill: 120,120,128 at 0.2 (light) / 0.36 (dark), from the same listing.
    return Color::sRGB(120 / 255.0, 120 / 255.0, 128 / 255.0,
                       scheme == ColorScheme::light ? 0.2 : 0.36);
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
