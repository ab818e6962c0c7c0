// Names of the toolkit's enumerations, as printed in JSON.
#include <cstddef>
#include <iterator>
#include <string_view>

#include "platform/toolkit/color.hpp"
#include "platform/toolkit/environment.hpp"
#include "platform/toolkit/font.hpp"
#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/modifier.hpp"
#include "platform/toolkit/shape.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {

std::string_view toString(HierarchicalShapeStyle level) {
    switch (level) {
        case HierarchicalShapeStyle::primary:
            return "primary";
        case HierarchicalShapeStyle::secondary:
            return "secondary";
        case HierarchicalShapeStyle::tertiary:
            return "tertiary";
        case HierarchicalShapeStyle::quaternary:
            return "quaternary";
    }
    return "?";
}

std::string_view toString(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return "largeTitle";
        case TextStyle::title:
            return "title";
        case TextStyle::title2:
            return "title2";
        case TextStyle::title3:
            return "title3";
        case TextStyle::headline:
            return "headline";
        case TextStyle::subheadline:
            return "subheadline";
        case TextStyle::body:
            return "body";
        case TextStyle::callout:
            return "callout";
        case TextStyle::footnote:
            return "footnote";
        case TextStyle::caption:
            return "caption";
        case TextStyle::caption2:
            return "caption2";
    }
    return "?";
}

std::string_view toString(FontWeight weight) {
    switch (weight) {
        case FontWeight::ultraLight:
            return "ultraLight";
        case FontWeight::thin:
            return "thin";
        case FontWeight::light:
            return "light";
        case FontWeight::regular:
            return "regular";
        case FontWeight::medium:
            return "medium";
        case FontWeight::semibold:
            return "semibold";
        case FontWeight::bold:
            return "bold";
        case FontWeight::heavy:
            return "heavy";
        case FontWeight::black:
            return "black";
    }
    return "?";
}

std::string_view toString(WidgetRenderingMode mode) {
    switch (mode) {
        case WidgetRenderingMode::fullColor:
            return "fullColor";
        case WidgetRenderingMode::accented:
            return "accented";
        case WidgetRenderingMode::vibrant:
            return "vibrant";
    }
    return "?";
}

std::string_view toString(ColorScheme scheme) {
    return scheme == ColorScheme::light ? "light" : "dark";
}

std::string_view toString(DynamicTypeSize size) {
    static constexpr std::string_view names[kDynamicTypeSizeCount] = {
        "xSmall",         "small",          "medium",         "large",
        "xLarge",         "xxLarge",        "xxxLarge",       "accessibility1",
        "accessibility2", "accessibility3", "accessibility4", "accessibility5"};
    const auto index = static_cast<std::size_t>(size);
    return index < std::size(names) ? names[index] : "large";
}

std::string_view toString(FontDesign design) {
    switch (design) {
        case FontDesign::standard:
            return "default";
        case FontDesign::rounded:
            return "rounded";
        case FontDesign::serif:
            return "serif";
        case FontDesign::monospaced:
            return "monospaced";
    }
    return "?";
}

std::string_view toString(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return "leading";
        case HorizontalAlignment::center:
            return "center";
        case HorizontalAlignment::trailing:
            return "trailing";
    }
    return "?";
}

std::string_view toString(VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return "top";
        case VerticalAlignment::center:
            return "center";
        case VerticalAlignment::bottom:
            return "bottom";
    }
    return "?";
}

std::string_view toString(Alignment alignment) {
    static constexpr std::string_view names[3][3] = {
        {"topLeading", "top", "topTrailing"},
        {"leading", "center", "trailing"},
        {"bottomLeading", "bottom", "bottomTrailing"},
    };
    auto row = static_cast<std::size_t>(alignment.vertical);
    auto column = static_cast<std::size_t>(alignment.horizontal);
    if (row > 2 || column > 2) return "?";
    return names[row][column];
}

std::string_view toString(Edge edge) {
    switch (edge) {
        case Edge::top:
            return "top";
        case Edge::leading:
            return "leading";
        case Edge::bottom:
            return "bottom";
        case Edge::trailing:
            return "trailing";
    }
    return "?";
}

std::string_view toString(RoundedCornerStyle style) {
    switch (style) {
        case RoundedCornerStyle::circular:
            return "circular";
        case RoundedCornerStyle::continuous:
            return "continuous";
    }
    return "?";
}

std::string_view toString(LineCap cap) {
    switch (cap) {
        case LineCap::butt:
            return "butt";
        case LineCap::round:
            return "round";
        case LineCap::square:
            return "square";
    }
    return "?";
}

std::string_view toString(LineJoin join) {
    switch (join) {
        case LineJoin::miter:
            return "miter";
        case LineJoin::round:
            return "round";
        case LineJoin::bevel:
            return "bevel";
    }
    return "?";
}

std::string_view toString(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::rectangle:
            return "Rectangle";
        case ShapeKind::roundedRectangle:
            return "RoundedRectangle";
        case ShapeKind::circle:
            return "Circle";
        case ShapeKind::capsule:
            return "Capsule";
    }
    return "?";
}

std::string_view toString(LabelStyle style) {
    switch (style) {
        case LabelStyle::automatic:
            return "automatic";
        case LabelStyle::titleAndIcon:
            return "titleAndIcon";
        case LabelStyle::titleOnly:
            return "titleOnly";
        case LabelStyle::iconOnly:
            return "iconOnly";
    }
    return "?";
}

std::string_view toString(GaugeStyle style) {
    switch (style) {
        case GaugeStyle::automatic:
            return "automatic";
        case GaugeStyle::accessoryCircular:
            return "accessoryCircular";
    }
    return "?";
}

std::string_view toString(ContainerBackgroundPlacement placement) {
    switch (placement) {
        case ContainerBackgroundPlacement::widget:
            return "widget";
    }
    return "?";
}

std::string_view toString(ConditionalBranch branch) {
    switch (branch) {
        case ConditionalBranch::first:
            return "first";
        case ConditionalBranch::second:
            return "second";
    }
    return "?";
}

}  // namespace toolkit
