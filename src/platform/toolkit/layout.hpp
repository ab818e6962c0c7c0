// Layout: from a view tree and a proposed size to placed frames with the environment drawing needs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/color.hpp"
#include "platform/toolkit/environment.hpp"
#include "platform/toolkit/font.hpp"
#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/layout_geometry.hpp"
#include "platform/toolkit/modifier.hpp"
#include "platform/toolkit/shape.hpp"
#include "platform/toolkit/type_table.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {

enum class ElementKind {
    empty,
    stack,  // VStack, HStack, ZStack
    spacer,
    frame,  // fixed and flexible frames, fixedSize, aspectRatio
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
    layered,     // background(view) and overlay(): children in the order drawn, no paint
    opacity,     // opacity(): its subtree drawn as one layer at `opacity`
    progress,    // ProgressView: the bar, with the label as its child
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
    ShapePaint paint;
    Trim trim;                                // the shape's trims composed into one
    std::optional<ContainerShape> container;  // for ContainerRelativeShape
};

struct PlacedGauge {
    double fraction = 0;  // the value within its bounds, 0...1
    double lineWidth = 0;
    double radius = 0;  // of the ring's centre line
    Point center;
    bool closed = false;  // a full ring filled from 12 o'clock (capacity), else the open ring
    // The track's opacity, of the element's colour. In full colour the open ring's track is the
    // whole tint and the capacity ring's 35 % of it (measured on the platform's pictures); in the
    // tinted and vibrant renderings both are 40 %.
    double trackOpacity = 0.4;
    // The open ring's opening is wider (120 degrees, not 90) to hold the bounds' labels.
    bool wideOpening = false;
};

// A linear progress bar: the element's colour fills it from the leading edge.
struct PlacedProgress {
    double fraction = 0;  // value / total, 0...1
    Rect bar;             // in the element's frame
    Color track = Color::white();
};

struct LayoutElement {
    ElementKind kind = ElementKind::empty;
    std::string name;  // "VStack", "Text", "Circle", "frame", a system view's name, ...
    Rect frame;        // absolute
    int depth = 0;
    // The view node it was placed for, to find the element of a given view again; the node
    // belongs to the laid-out tree and lives as long as that tree.
    const Node* node = nullptr;
    std::size_t end = 0;           // one past the last element of this one's subtree
    Color color = Color::white();  // what it is painted with: foreground, shape or background style
    // A shape painted with a gradient: its colours as resolved and rendered, `color` the first.
    std::optional<LinearGradient> gradient;
    bool accentable = false;  // in the widget's accent group (widgetAccentable())
    std::optional<PlacedText> text;
    std::optional<PlacedShape> shape;
    std::optional<PlacedGauge> gauge;
    std::optional<PlacedProgress> progress;
    double opacity = 1;                    // opacity elements: the layer's, 0...1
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
// with the same fonts drawing uses, at the environment's text size; colours are as the
// environment's rendering mode shows them.
LayoutResult layout(const View& view, ProposedSize proposal, const Environment& environment = {});

// Lays `view` out for `bounds.size` and centres the size it chooses in `bounds`, as a host does.
LayoutResult layoutIn(const View& view, Rect bounds, const Environment& environment = {});

}  // namespace toolkit
