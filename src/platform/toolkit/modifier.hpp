// The closed set of view modifiers, each a plain record of its arguments.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/toolkit/color.hpp"
#include "platform/toolkit/font.hpp"
#include "platform/toolkit/geometry.hpp"

namespace toolkit {

class View;  // declared with the nodes, which hold modifiers

enum class LabelStyle { automatic, titleAndIcon, titleOnly, iconOnly };
enum class GaugeStyle { automatic, accessoryCircular, accessoryCircularCapacity };
enum class ContainerBackgroundPlacement { widget };
enum class ContentMode { fit, fill };

std::string_view toString(LabelStyle style);
std::string_view toString(GaugeStyle style);
std::string_view toString(ContainerBackgroundPlacement placement);
std::string_view toString(ContentMode mode);

// A view that a modifier carries, such as what background() puts behind its content. The view
// types need the modifiers, so the view is held by pointer; copies share it, as Views do.
class ModifierView {
  public:
    ModifierView();  // an EmptyView
    ModifierView(const View& view);
    const View& view() const { return *view_; }
    bool operator==(const ModifierView& other) const;  // the views compared

  private:
    std::shared_ptr<const View> view_;
};

struct FrameModifier {
    std::optional<double> width = {};  // absent: the content's own width
    std::optional<double> height = {};
    Alignment alignment = Alignment::center;
    bool operator==(const FrameModifier&) const = default;
};

// Absent bounds leave that side to the content; a max may be infinity to take all offered space.
struct FlexibleFrame {
    std::optional<double> minWidth = {};
    std::optional<double> idealWidth = {};
    std::optional<double> maxWidth = {};
    std::optional<double> minHeight = {};
    std::optional<double> idealHeight = {};
    std::optional<double> maxHeight = {};
    Alignment alignment = Alignment::center;
    bool operator==(const FlexibleFrame&) const = default;
};

struct PaddingModifier {
    EdgeSet edges = EdgeSet::all;
    EdgeInsets insets = {};  // zero on edges outside `edges`
    bool operator==(const PaddingModifier&) const = default;
};

// The environment-setting modifiers below only take effect on the texts and shapes inside.
struct FontModifier {
    Font font;
    bool operator==(const FontModifier&) const = default;
};

struct FontWeightModifier {
    FontWeight weight;
    bool operator==(const FontWeightModifier&) const = default;
};

struct ForegroundColorModifier {
    Color color;
    bool operator==(const ForegroundColorModifier&) const = default;
};

struct ForegroundStyleModifier {
    ShapeStyle style;
    bool operator==(const ForegroundStyleModifier&) const = default;
};

struct LineLimitModifier {
    std::optional<int> limit = {};  // absent: as many lines as needed
    bool operator==(const LineLimitModifier&) const = default;
};

struct MinimumScaleFactorModifier {
    double factor;
    bool operator==(const MinimumScaleFactorModifier&) const = default;
};

struct LabelStyleModifier {
    LabelStyle style;
    bool operator==(const LabelStyleModifier&) const = default;
};

struct GaugeStyleModifier {
    GaugeStyle style;
    bool operator==(const GaugeStyleModifier&) const = default;
};

// Puts the content in the widget's accent group: in the accented rendering mode it is drawn in
// the person's tint, the rest in the default group's monochrome.
struct WidgetAccentableModifier {
    bool accentable = true;
    bool operator==(const WidgetAccentableModifier&) const = default;
};

struct RotationEffectModifier {
    Angle angle;
    UnitPoint anchor = UnitPoint::center;
    bool operator==(const RotationEffectModifier&) const = default;
};

// Paints the style behind the content, extended under the safe area on the given edges.
struct BackgroundModifier {
    ShapeStyle style;
    EdgeSet ignoresSafeAreaEdges = EdgeSet::all;
    bool operator==(const BackgroundModifier&) const = default;
};

// A view laid out at the size of the content it modifies, placed in it by `alignment` and drawn
// behind it.
struct BackgroundViewModifier {
    ModifierView view;
    Alignment alignment = Alignment::center;
    bool operator==(const BackgroundViewModifier&) const = default;
};

// The same, drawn in front of the content.
struct OverlayModifier {
    ModifierView view;
    Alignment alignment = Alignment::center;
    bool operator==(const OverlayModifier&) const = default;
};

// On each axis given, the content is proposed nothing, so it takes its ideal length there.
struct FixedSizeModifier {
    bool horizontal = true;
    bool vertical = true;
    bool operator==(const FixedSizeModifier&) const = default;
};

// Everything inside is drawn as one layer at this opacity (clamped to 0...1).
struct OpacityModifier {
    double opacity = 1;
    bool operator==(const OpacityModifier&) const = default;
};

// What the gauges and progress bars inside fill with.
struct TintModifier {
    Color color;
    bool operator==(const TintModifier&) const = default;
};

// Proposes the content a size of `ratio` (width over height; absent: the content's ideal size's)
// that fits in (fit) or covers (fill) the size offered.
struct AspectRatioModifier {
    std::optional<double> ratio = {};
    ContentMode contentMode = ContentMode::fit;
    bool operator==(const AspectRatioModifier&) const = default;
};

// The three below are read by the widget host rather than drawn by the toolkit.
struct ContainerBackgroundModifier {
    ShapeStyle style;
    ContainerBackgroundPlacement placement;
    bool operator==(const ContainerBackgroundModifier&) const = default;
};

struct ActivityBackgroundTintModifier {
    std::optional<Color> color = {};  // absent: the system's default
    bool operator==(const ActivityBackgroundTintModifier&) const = default;
};

struct ActivitySystemActionForegroundColorModifier {
    std::optional<Color> color = {};  // absent: the system's default
    bool operator==(const ActivitySystemActionForegroundColorModifier&) const = default;
};

using Modifier = std::variant<
    FrameModifier, FlexibleFrame, PaddingModifier, FontModifier, FontWeightModifier,
    ForegroundColorModifier, ForegroundStyleModifier, LineLimitModifier, MinimumScaleFactorModifier,
    LabelStyleModifier, GaugeStyleModifier, WidgetAccentableModifier, RotationEffectModifier,
    BackgroundModifier, ContainerBackgroundModifier, ActivityBackgroundTintModifier,
    ActivitySystemActionForegroundColorModifier, BackgroundViewModifier, OverlayModifier,
    FixedSizeModifier, OpacityModifier, TintModifier, AspectRatioModifier>;

}  // namespace toolkit
