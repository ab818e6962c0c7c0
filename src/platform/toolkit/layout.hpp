// Layout: from a view tree and a proposed size to placed frames with the environment drawing needs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/color.hpp"
#include "platform/toolkit/font.hpp"
#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/modifier.hpp"
#include "platform/toolkit/shape.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {

struct Point {
    double x = 0;
    double y = 0;
    constexpr bool operator==(const Point&) const = default;
};

// In points, y down.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }
    constexpr Point center() const { return {x + width / 2, y + height / 2}; }
    constexpr bool operator==(const Rect&) const = default;
};

// Per axis: a length, or absent for "your ideal size". 0 and infinity probe the minimum and
// maximum a view can take.
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;

    static ProposedSize exactly(Size size) { return {size.width, size.height}; }
    bool operator==(const ProposedSize&) const = default;
};

// What the host gives the root view; the modifiers in the tree refine it on the way down.
struct Environment {
    Font font = Font::body();
    std::optional<FontWeight> fontWeight;  // set by fontWeight(); a weight given in the font wins
    // Unstyled text and shapes use it; hierarchical styles (secondary, ...) are levels of it.
    Color primary = Color::white();
    std::optional<Color> foreground;  // set by foregroundColor() and foregroundStyle()
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
    LabelStyle labelStyle = LabelStyle::automatic;
    GaugeStyle gaugeStyle = GaugeStyle::automatic;

    // The foreground style in effect, as a colour.
    Color foregroundColor() const { return foreground.value_or(primary); }
    // `style` as a colour here: a colour as given, a level as that level of the foreground.
    Color resolve(const ShapeStyle& style) const;
};

// The opacity each hierarchical level applies to the foreground colour.
double opacityOf(HierarchicalShapeStyle level);

// A font with its text style resolved to a size, weight and design.
struct ResolvedFont {
    double size = 17;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    bool operator==(const ResolvedFont&) const = default;
};

ResolvedFont resolveFont(const Font& font, std::optional<FontWeight> override = {});
double pointSize(TextStyle style);

// The line box every font gets, in ems, so heights and baselines do not depend on the face.
inline constexpr double kAscent = 0.9521;
inline constexpr double kDescent = 0.2412;
inline constexpr double kLineHeight = kAscent + kDescent;

enum class ElementKind {
    empty,
    stack,  // VStack, HStack, ZStack
    spacer,
    frame,  // fixed and flexible frames
    padding,
    text,
    symbol,  // Image(systemName:), also the icon of a Label
    label,
    gauge,
    shape,
    geometryReader,
    custom,      // one of the system's views, with its body as the only child
    rotation,    // rotationEffect: children drawn rotated about `anchor`
    background,  // background(): paints `fill` behind its only child
};

std::string_view toString(ElementKind kind);

struct PlacedText {
    std::string text;                // as resolved from the view, before any truncation
    std::vector<std::string> lines;  // as drawn, "…" included where truncated
    ResolvedFont font;               // the font as drawn, its size after scaling
    double scale = 1;                // the factor applied to the environment's size
    bool truncated = false;
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
};

struct PlacedShape {
    Shape shape;
    std::variant<FillStyle, StrokeStyle> paint;
    Trim trim;  // the shape's trims composed into one
};

struct PlacedGauge {
    double fraction = 0;  // the value within its bounds, 0...1
    double lineWidth = 0;
    double radius = 0;  // of the ring's centre line
    Point center;
};

struct LayoutElement {
    ElementKind kind = ElementKind::empty;
    std::string name;  // "VStack", "Text", "Circle", "frame", a system view's name, ...
    Rect frame;        // absolute
    int depth = 0;
    std::size_t end = 0;           // one past the last element of this one's subtree
    Color color = Color::white();  // what it is painted with: foreground, shape or background style
    std::optional<PlacedText> text;
    std::optional<PlacedShape> shape;
    std::optional<PlacedGauge> gauge;
    std::string symbol;                    // symbol name, for symbols
    Angle angle;                           // rotation
    UnitPoint anchor = UnitPoint::center;  // rotation, in the frame
};

// A style found on the tree that the host paints itself, with its colour in the environment.
struct HostStyle {
    ShapeStyle style;
    Color color;
};

struct LayoutResult {
    Size size;  // what the root chose for the proposal
    // Pre-order, so parents come before (are painted below) their children.
    std::vector<LayoutElement> elements;
    std::optional<HostStyle> containerBackground;
    // Present when the modifier is in the tree; the inner optional is its colour, absent for
    // the system's default.
    std::optional<std::optional<Color>> activityBackgroundTint;
    std::optional<std::optional<Color>> activitySystemActionForegroundColor;

    // Moves every frame by `offset`.
    void translate(Point offset);
    // Elements with `name`, in pre-order.
    std::vector<const LayoutElement*> named(std::string_view name) const;
};

// Lays `view` out for `proposal`; the root's top-left corner is at (0, 0). Texts are measured
// with the same fonts drawing uses.
LayoutResult layout(const View& view, ProposedSize proposal, const Environment& environment = {});

// Lays `view` out for `bounds.size` and centres the size it chooses in `bounds`, as a host does.
LayoutResult layoutIn(const View& view, Rect bounds, const Environment& environment = {});

}  // namespace toolkit
