// The names the toolkit's values go by in printed trees: one table per enumeration, read one way
// to print a value and the other way to read it back, so that printing and reading cannot drift
// apart; and the name each kind of node and modifier has under "type".
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/toolkit/color.hpp"
#include "platform/toolkit/environment.hpp"
#include "platform/toolkit/font.hpp"
#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/modifier.hpp"
#include "platform/toolkit/shape.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {

template <class E>
struct Named {
    E value;
    std::string_view name;
};

// Given for each enumeration as `all`: every value once with its name, in the order
// the enumeration declares them. Where each is defined, namesAreComplete checks at compile
// time that no value is left out.
template <class E>
struct Names;

// "?" for a value outside the enumeration.
template <class E>
constexpr std::string_view nameOf(E value) {
    for (const auto& entry : Names<E>::all)
        if (entry.value == value) return entry.name;
    return "?";
}

template <class E>
constexpr std::optional<E> fromName(std::string_view name) {
    for (const auto& entry : Names<E>::all)
        if (entry.name == name) return entry.value;
    return std::nullopt;
}

namespace detail {

// Whether `value` is one of its enumeration's enumerators. The compilers print a template
// argument that is an enumerator by its name and any other value as a cast, "(E)3".
template <auto value>
constexpr bool isEnumerator() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t at = signature.find("value = ");
    static_assert(at != std::string_view::npos, "the compiler spells its signatures otherwise");
    return signature[at + 8] != '(';
}

// The enumerations with a table number their values below this (Edge's are bits).
inline constexpr int kLargestValue = 63;

template <class E, int... values>
constexpr bool everyEnumeratorIn(std::integer_sequence<int, values...>) {
    return ((!isEnumerator<static_cast<E>(values)>() ||
             nameOf(static_cast<E>(values)) != std::string_view("?")) &&
            ...);
}

}  // namespace detail

// Every value of E has a name, and no two values share one (else a name would read back as
// another value). Asserted where each table is defined, so that a new enumerator without a
// name fails the build.
template <class E>
constexpr bool namesAreComplete() {
    const auto& all = Names<E>::all;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (static_cast<int>(all[i].value) > detail::kLargestValue) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (all[i].value == all[j].value || all[i].name == all[j].name) return false;
    }
    return detail::everyEnumeratorIn<E>(
        std::make_integer_sequence<int, detail::kLargestValue + 1>());
}

template <>
struct Names<HorizontalAlignment> {
    using enum HorizontalAlignment;
    static constexpr auto all = std::to_array<Named<HorizontalAlignment>>({
        {leading, "leading"},
        {center, "center"},
        {trailing, "trailing"},
    });
};

template <>
struct Names<VerticalAlignment> {
    using enum VerticalAlignment;
    static constexpr auto all = std::to_array<Named<VerticalAlignment>>({
        {top, "top"},
        {center, "center"},
        {bottom, "bottom"},
    });
};

// Every combination of the two alignments has a name.
template <>
struct Names<Alignment> {
    static constexpr auto all = std::to_array<Named<Alignment>>({
        {Alignment::topLeading, "topLeading"},
        {Alignment::top, "top"},
        {Alignment::topTrailing, "topTrailing"},
        {Alignment::leading, "leading"},
        {Alignment::center, "center"},
        {Alignment::trailing, "trailing"},
        {Alignment::bottomLeading, "bottomLeading"},
        {Alignment::bottom, "bottom"},
        {Alignment::bottomTrailing, "bottomTrailing"},
    });
};

template <>
struct Names<Edge> {
    using enum Edge;
    static constexpr auto all = std::to_array<Named<Edge>>({
        {top, "top"},
        {leading, "leading"},
        {bottom, "bottom"},
        {trailing, "trailing"},
    });
};

template <>
struct Names<TextStyle> {
    using enum TextStyle;
    static constexpr auto all = std::to_array<Named<TextStyle>>({
        {largeTitle, "largeTitle"},
        {title, "title"},
        {title2, "title2"},
        {title3, "title3"},
        {headline, "headline"},
        {subheadline, "subheadline"},
        {body, "body"},
        {callout, "callout"},
        {footnote, "footnote"},
        {caption, "caption"},
        {caption2, "caption2"},
    });
};

template <>
struct Names<FontWeight> {
    using enum FontWeight;
    static constexpr auto all = std::to_array<Named<FontWeight>>({
        {ultraLight, "ultraLight"},
        {thin, "thin"},
        {light, "light"},
        {regular, "regular"},
        {medium, "medium"},
        {semibold, "semibold"},
        {bold, "bold"},
        {heavy, "heavy"},
        {black, "black"},
    });
};

template <>
struct Names<FontDesign> {
    using enum FontDesign;
    static constexpr auto all = std::to_array<Named<FontDesign>>({
        {standard, "default"},
        {rounded, "rounded"},
        {serif, "serif"},
        {monospaced, "monospaced"},
    });
};

template <>
struct Names<DynamicTypeSize> {
    using enum DynamicTypeSize;
    static constexpr auto all = std::to_array<Named<DynamicTypeSize>>({
        {xSmall, "xSmall"},
        {small, "small"},
        {medium, "medium"},
        {large, "large"},
        {xLarge, "xLarge"},
        {xxLarge, "xxLarge"},
        {xxxLarge, "xxxLarge"},
        {accessibility1, "accessibility1"},
        {accessibility2, "accessibility2"},
        {accessibility3, "accessibility3"},
        {accessibility4, "accessibility4"},
        {accessibility5, "accessibility5"},
    });
};

template <>
struct Names<HierarchicalShapeStyle> {
    using enum HierarchicalShapeStyle;
    static constexpr auto all = std::to_array<Named<HierarchicalShapeStyle>>({
        {primary, "primary"},
        {secondary, "secondary"},
        {tertiary, "tertiary"},
        {quaternary, "quaternary"},
    });
};

template <>
struct Names<WidgetRenderingMode> {
    using enum WidgetRenderingMode;
    static constexpr auto all = std::to_array<Named<WidgetRenderingMode>>({
        {fullColor, "fullColor"},
        {accented, "accented"},
        {vibrant, "vibrant"},
    });
};

template <>
struct Names<ColorScheme> {
    using enum ColorScheme;
    static constexpr auto all = std::to_array<Named<ColorScheme>>({
        {light, "light"},
        {dark, "dark"},
    });
};

template <>
struct Names<RoundedCornerStyle> {
    using enum RoundedCornerStyle;
    static constexpr auto all = std::to_array<Named<RoundedCornerStyle>>({
        {circular, "circular"},
        {continuous, "continuous"},
    });
};

template <>
struct Names<LineCap> {
    using enum LineCap;
    static constexpr auto all = std::to_array<Named<LineCap>>({
        {butt, "butt"},
        {round, "round"},
        {square, "square"},
    });
};

template <>
struct Names<LineJoin> {
    using enum LineJoin;
    static constexpr auto all = std::to_array<Named<LineJoin>>({
        {miter, "miter"},
        {round, "round"},
        {bevel, "bevel"},
    });
};

// A shape is printed as a node of its own, so its kind is its type name.
template <>
struct Names<ShapeKind> {
    using enum ShapeKind;
    static constexpr auto all = std::to_array<Named<ShapeKind>>({
        {rectangle, "Rectangle"},
        {roundedRectangle, "RoundedRectangle"},
        {circle, "Circle"},
        {capsule, "Capsule"},
        {containerRelative, "ContainerRelativeShape"},
    });
};

template <>
struct Names<LabelStyle> {
    using enum LabelStyle;
    static constexpr auto all = std::to_array<Named<LabelStyle>>({
        {automatic, "automatic"},
        {titleAndIcon, "titleAndIcon"},
        {titleOnly, "titleOnly"},
        {iconOnly, "iconOnly"},
    });
};

template <>
struct Names<GaugeStyle> {
    using enum GaugeStyle;
    static constexpr auto all = std::to_array<Named<GaugeStyle>>({
        {automatic, "automatic"},
        {accessoryCircular, "accessoryCircular"},
        {accessoryCircularCapacity, "accessoryCircularCapacity"},
    });
};

template <>
struct Names<ContentMode> {
    using enum ContentMode;
    static constexpr auto all = std::to_array<Named<ContentMode>>({
        {fit, "fit"},
        {fill, "fill"},
    });
};

template <>
struct Names<SystemColor> {
    using enum SystemColor;
    static constexpr auto all = std::to_array<Named<SystemColor>>({
        {red, "red"},
        {orange, "orange"},
        {yellow, "yellow"},
        {green, "green"},
        {mint, "mint"},
        {teal, "teal"},
        {cyan, "cyan"},
        {blue, "blue"},
        {indigo, "indigo"},
        {purple, "purple"},
        {pink, "pink"},
        {brown, "brown"},
        {gray, "gray"},
        {black, "black"},
        {white, "white"},
        {clear, "clear"},
        {primary, "primary"},
        {secondary, "secondary"},
    });
};

template <>
struct Names<ContainerBackgroundPlacement> {
    using enum ContainerBackgroundPlacement;
    static constexpr auto all = std::to_array<Named<ContainerBackgroundPlacement>>({
        {widget, "widget"},
    });
};

template <>
struct Names<ConditionalBranch> {
    using enum ConditionalBranch;
    static constexpr auto all = std::to_array<Named<ConditionalBranch>>({
        {first, "first"},
        {second, "second"},
    });
};

// ---- Kinds of node and modifier ----------------------------------------------------------------

template <class Kind>
consteval std::string_view unnamedKind() {
    static_assert(sizeof(Kind) == 0, "every kind of node and modifier needs a name in a tree");
    return {};
}

// What a tree has under "type" for a node or modifier of this kind. Not every node has one: a
// shape is named by its ShapeKind (painted, by kFill or kStroke), one of this system's own views
// by its definition, and a modified view by its modifier.
template <class Kind>
inline constexpr std::string_view kTypeName = unnamedKind<Kind>();

template <>
inline constexpr std::string_view kTypeName<EmptyNode> = "EmptyView";
template <>
inline constexpr std::string_view kTypeName<VStackNode> = "VStack";
template <>
inline constexpr std::string_view kTypeName<HStackNode> = "HStack";
template <>
inline constexpr std::string_view kTypeName<ZStackNode> = "ZStack";
template <>
inline constexpr std::string_view kTypeName<SpacerNode> = "Spacer";
template <>
inline constexpr std::string_view kTypeName<TextNode> = "Text";
template <>
inline constexpr std::string_view kTypeName<ImageNode> = "Image";
template <>
inline constexpr std::string_view kTypeName<LabelNode> = "Label";
template <>
inline constexpr std::string_view kTypeName<GaugeNode> = "Gauge";
template <>
inline constexpr std::string_view kTypeName<GeometryReaderNode> = "GeometryReader";
template <>
inline constexpr std::string_view kTypeName<AnyViewNode> = "AnyView";
template <>
inline constexpr std::string_view kTypeName<ConditionalNode> = "_ConditionalContent";
template <>
inline constexpr std::string_view kTypeName<ProgressViewNode> = "ProgressView";

template <>
inline constexpr std::string_view kTypeName<FrameModifier> = "frame";
template <>
inline constexpr std::string_view kTypeName<FlexibleFrame> = "flexibleFrame";
template <>
inline constexpr std::string_view kTypeName<PaddingModifier> = "padding";
template <>
inline constexpr std::string_view kTypeName<FontModifier> = "font";
template <>
inline constexpr std::string_view kTypeName<FontWeightModifier> = "fontWeight";
template <>
inline constexpr std::string_view kTypeName<ForegroundColorModifier> = "foregroundColor";
template <>
inline constexpr std::string_view kTypeName<ForegroundStyleModifier> = "foregroundStyle";
template <>
inline constexpr std::string_view kTypeName<LineLimitModifier> = "lineLimit";
template <>
inline constexpr std::string_view kTypeName<MinimumScaleFactorModifier> = "minimumScaleFactor";
template <>
inline constexpr std::string_view kTypeName<LabelStyleModifier> = "labelStyle";
template <>
inline constexpr std::string_view kTypeName<GaugeStyleModifier> = "gaugeStyle";
template <>
inline constexpr std::string_view kTypeName<WidgetAccentableModifier> = "widgetAccentable";
template <>
inline constexpr std::string_view kTypeName<RotationEffectModifier> = "rotationEffect";
template <>
inline constexpr std::string_view kTypeName<BackgroundModifier> = "background";
template <>
inline constexpr std::string_view kTypeName<ContainerBackgroundModifier> = "containerBackground";
template <>
inline constexpr std::string_view kTypeName<ActivityBackgroundTintModifier> =
    "activityBackgroundTint";
template <>
inline constexpr std::string_view kTypeName<ActivitySystemActionForegroundColorModifier> =
    "activitySystemActionForegroundColor";
// "background" is the style behind a view; a view behind one has a name of its own.
template <>
inline constexpr std::string_view kTypeName<BackgroundViewModifier> = "backgroundView";
template <>
inline constexpr std::string_view kTypeName<OverlayModifier> = "overlay";
template <>
inline constexpr std::string_view kTypeName<FixedSizeModifier> = "fixedSize";
template <>
inline constexpr std::string_view kTypeName<OpacityModifier> = "opacity";
template <>
inline constexpr std::string_view kTypeName<TintModifier> = "tint";
template <>
inline constexpr std::string_view kTypeName<AspectRatioModifier> = "aspectRatio";

// A painted shape: its paint's name, with the shape as its content, each trim wrapped around it.
inline constexpr std::string_view kFill = "fill";
inline constexpr std::string_view kStroke = "stroke";
inline constexpr std::string_view kStrokeBorder = "strokeBorder";
inline constexpr std::string_view kTrim = "trim";

}  // namespace toolkit
