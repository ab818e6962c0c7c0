// View trees as immutable values: the View handle, its node kinds and the views that build them.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/toolkit/color.hpp"
#include "platform/toolkit/font.hpp"
#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/modifier.hpp"
#include "platform/toolkit/shape.hpp"
#include "platform/toolkit/text.hpp"

namespace toolkit {

struct Node;
class View;

// A view of this system: a struct with a `viewName` and a body() made of other views.
template <class T>
concept ViewDefinition = requires(const T& definition) {
    { T::viewName } -> std::convertible_to<std::string_view>;
    definition.body();
}
&&std::derived_from<std::remove_cvref_t<decltype(std::declval<const T&>().body())>, View>;

// A handle on an immutable node; copies share the node. A default View is an EmptyView.
class View {
  public:
    View();
    explicit View(Node node);
    // Filled with the foreground style in effect around it.
    View(const Shape& shape);
    // Evaluates the body now and records it under the definition's name.
    template <ViewDefinition T>
    View(const T& definition) : View(custom(T::viewName, definition.body())) {}

    const Node& node() const { return *node_; }
    // Calls `visitor` with the node's alternative (EmptyNode, VStackNode, ..., ModifiedNode).
    template <class Visitor>
    decltype(auto) visit(Visitor&& visitor) const;
    // The node's alternative if it is a T, else null.
    template <class T>
    const T* as() const;

    // Each modifier wraps this view; the last one applied is the outermost node.
    View modifier(Modifier modifier) const;
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = Alignment::center) const;
    View frame(FlexibleFrame frame) const;
    View padding(double length) const;
    View padding(EdgeSet edges, double length) const;
    View padding(EdgeInsets insets) const;
    View font(Font font) const;
    View fontWeight(FontWeight weight) const;
    View foregroundColor(Color color) const;
    View foregroundStyle(ShapeStyle style) const;
    View lineLimit(std::optional<int> limit) const;
    View minimumScaleFactor(double factor) const;
    View labelStyle(LabelStyle style) const;
    View gaugeStyle(GaugeStyle style) const;
    View widgetAccentable(bool accentable = true) const;
    View rotationEffect(Angle angle, UnitPoint anchor = UnitPoint::center) const;
    View background(ShapeStyle style, EdgeSet ignoresSafeAreaEdges = EdgeSet::all) const;
    // `view` at this view's size, behind it / in front of it.
    View background(const View& view, Alignment alignment = Alignment::center) const;
    View overlay(const View& view, Alignment alignment = Alignment::center) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View opacity(double opacity) const;
    View tint(Color color) const;
    View aspectRatio(std::optional<double> ratio, ContentMode contentMode) const;
    View scaledToFit() const;
    View scaledToFill() const;
    View containerBackground(ShapeStyle style, ContainerBackgroundPlacement placement) const;
    View activityBackgroundTint(std::optional<Color> color) const;
    View activitySystemActionForegroundColor(std::optional<Color> color) const;

    // Deep structural comparison; GeometryReader contents are compared at a few probe sizes.
    bool operator==(const View& other) const;

  private:
    static View custom(std::string_view name, const View& body);

    std::shared_ptr<const Node> node_;
};

struct EmptyNode {
    bool operator==(const EmptyNode&) const = default;
};

struct VStackNode {
    HorizontalAlignment alignment = HorizontalAlignment::center;
    std::optional<double> spacing;  // absent: the toolkit's default between each pair
    std::vector<View> children;
    bool operator==(const VStackNode&) const = default;
};

struct HStackNode {
    VerticalAlignment alignment = VerticalAlignment::center;
    std::optional<double> spacing;  // absent: the toolkit's default between each pair
    std::vector<View> children;
    bool operator==(const HStackNode&) const = default;
};

struct ZStackNode {
    Alignment alignment = Alignment::center;
    std::vector<View> children;  // back to front
    bool operator==(const ZStackNode&) const = default;
};

struct SpacerNode {
    std::optional<double> minLength;  // absent: the toolkit's default
    bool operator==(const SpacerNode&) const = default;
};

struct TextNode {
    TextContent content;
    bool operator==(const TextNode&) const = default;
};

struct ImageNode {
    std::string systemName;
    // Takes the size it is proposed instead of the symbol's size for the font.
    bool resizable = false;
    bool operator==(const ImageNode&) const = default;
};

struct LabelNode {
    LocalizedStringKey title;
    std::string systemImage;
    bool operator==(const LabelNode&) const = default;
};

struct GaugeNode {
    double value = 0;
    double lowerBound = 0;
    double upperBound = 1;
    View label;
    View currentValueLabel;
    View minimumValueLabel;
    View maximumValueLabel;
    bool operator==(const GaugeNode&) const = default;
};

// A linear progress bar filled to value / total (clamped to 0...1), with its label above it.
struct ProgressViewNode {
    double value = 0;
    double total = 1;
    View label;
    bool operator==(const ProgressViewNode&) const = default;
};

// A shape painted with a style. Without a style it is filled with the foreground style.
struct ShapeNode {
    Shape shape;
    std::optional<ShapeStyle> style;
    ShapePaint paint;
    bool operator==(const ShapeNode&) const = default;
};

struct GeometryReaderNode {
    std::function<View(Size)> content;

    // The content for the size the reader is given; an empty builder gives an EmptyView.
    View contentFor(Size size) const;
    bool operator==(const GeometryReaderNode& other) const;
};

struct AnyViewNode {
    View content;
    bool operator==(const AnyViewNode&) const = default;
};

enum class ConditionalBranch { first, second };

std::string_view toString(ConditionalBranch branch);

struct ConditionalNode {
    ConditionalBranch branch;
    View content;
    bool operator==(const ConditionalNode&) const = default;
};

// One of this system's own views, with the body it had when made.
struct CustomNode {
    std::string name;
    View body;
    bool operator==(const CustomNode&) const = default;
};

struct ModifiedNode {
    View content;
    Modifier modifier;
    bool operator==(const ModifiedNode&) const = default;
};

struct Node {
    std::variant<EmptyNode, VStackNode, HStackNode, ZStackNode, SpacerNode, TextNode, ImageNode,
                 LabelNode, GaugeNode, ShapeNode, GeometryReaderNode, AnyViewNode, ConditionalNode,
                 CustomNode, ModifiedNode, ProgressViewNode>
        value;
    bool operator==(const Node&) const = default;
};

template <class Visitor>
decltype(auto) View::visit(Visitor&& visitor) const {
    return std::visit(std::forward<Visitor>(visitor), node_->value);
}

template <class T>
const T* View::as() const {
    return std::get_if<T>(&node_->value);
}

// The views below only construct nodes; once made they are plain Views.

class EmptyView : public View {
  public:
    EmptyView();
};

class VStack : public View {
  public:
    VStack(HorizontalAlignment alignment, std::optional<double> spacing,
           std::vector<View> children);
    explicit VStack(std::vector<View> children);
};

class HStack : public View {
  public:
    HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
    explicit HStack(std::vector<View> children);
};

class ZStack : public View {
  public:
    ZStack(Alignment alignment, std::vector<View> children);
    explicit ZStack(std::vector<View> children);
};

class Spacer : public View {
  public:
    Spacer();
    explicit Spacer(std::optional<double> minLength);
};

class Text : public View {
  public:
    Text(LocalizedStringKey key);
    // Shown exactly as given, never looked up.
    static Text verbatim(std::string content);

  private:
    explicit Text(TextContent content);
};

class Image : public View {
  public:
    explicit Image(std::string systemName);
    // The same symbol, sized by its proposal; aspectRatio() or scaledToFit() keep its shape.
    Image resizable() const;

  private:
    explicit Image(ImageNode node);
};

class Label : public View {
  public:
    Label(LocalizedStringKey title, std::string systemImage);
};

class Gauge : public View {
  public:
    Gauge(double value, double lowerBound, double upperBound, View label, View currentValueLabel,
          View minimumValueLabel = EmptyView(), View maximumValueLabel = EmptyView());
};

class ProgressView : public View {
  public:
    explicit ProgressView(double value, double total = 1, View label = EmptyView());
};

// `content` is called by layout with the size the reader receives.
class GeometryReader : public View {
  public:
    explicit GeometryReader(std::function<View(Size)> content);
};

class AnyView : public View {
  public:
    explicit AnyView(View content);
};

// One of two alternatives, as chosen by a condition in a body.
class ConditionalContent : public View {
  public:
    static ConditionalContent first(View content);
    static ConditionalContent second(View content);

  private:
    ConditionalContent(ConditionalBranch branch, View content);
};

}  // namespace toolkit
