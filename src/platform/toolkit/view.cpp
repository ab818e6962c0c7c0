#include "platform/toolkit/view.hpp"

#include <array>
#include <utility>

namespace toolkit {

namespace {

// Sizes at which two GeometryReaders must agree to count as equal: none, a typical one, and a
// lopsided one that separates width-driven from height-driven content.
constexpr std::array<Size, 3> kComparisonProbes = {Size{0, 0}, Size{100, 100}, Size{333, 6}};

const std::shared_ptr<const Node>& emptyNode() {
    static const auto node = std::make_shared<const Node>(Node{EmptyNode{}});
    return node;
}

}  // namespace

View::View() : node_(emptyNode()) {}

View::View(Node node) : node_(std::make_shared<const Node>(std::move(node))) {}

View::View(const Shape& shape) : View(Node{ShapeNode{shape, std::nullopt, FillStyle{}}}) {}

View View::custom(std::string_view name, const View& body) {
    return View(Node{CustomNode{std::string(name), body}});
}

bool View::operator==(const View& other) const {
    return node_ == other.node_ || *node_ == *other.node_;
}

View View::modifier(Modifier modifier) const {
    return View(Node{ModifiedNode{*this, std::move(modifier)}});
}

View View::frame(std::optional<double> width, std::optional<double> height,
                 Alignment alignment) const {
    return modifier(FrameModifier{width, height, alignment});
}

View View::frame(FlexibleFrame frame) const {
    return modifier(frame);
}

View View::padding(double length) const {
    return padding(EdgeSet::all, length);
}

View View::padding(EdgeSet edges, double length) const {
    auto on = [&](Edge edge) { return contains(edges, edge) ? length : 0.0; };
    return modifier(PaddingModifier{
        edges, EdgeInsets{on(Edge::top), on(Edge::leading), on(Edge::bottom), on(Edge::trailing)}});
}

View View::padding(EdgeInsets insets) const {
    return modifier(PaddingModifier{EdgeSet::all, insets});
}

View View::font(Font font) const {
    return modifier(FontModifier{font});
}

View View::fontWeight(FontWeight weight) const {
    return modifier(FontWeightModifier{weight});
}

View View::foregroundColor(Color color) const {
    return modifier(ForegroundColorModifier{color});
}

View View::foregroundStyle(ShapeStyle style) const {
    return modifier(ForegroundStyleModifier{style});
}

View View::lineLimit(std::optional<int> limit) const {
    return modifier(LineLimitModifier{limit});
}

View View::minimumScaleFactor(double factor) const {
    return modifier(MinimumScaleFactorModifier{factor});
}

View View::labelStyle(LabelStyle style) const {
    return modifier(LabelStyleModifier{style});
}

View View::gaugeStyle(GaugeStyle style) const {
    return modifier(GaugeStyleModifier{style});
}

View View::widgetAccentable(bool accentable) const {
    return modifier(WidgetAccentableModifier{accentable});
}

View View::rotationEffect(Angle angle, UnitPoint anchor) const {
    return modifier(RotationEffectModifier{angle, anchor});
}

View View::background(ShapeStyle style, EdgeSet ignoresSafeAreaEdges) const {
    return modifier(BackgroundModifier{style, ignoresSafeAreaEdges});
}

View View::background(const View& view, Alignment alignment) const {
    return modifier(BackgroundViewModifier{view, alignment});
}

View View::overlay(const View& view, Alignment alignment) const {
    return modifier(OverlayModifier{view, alignment});
}

View View::fixedSize(bool horizontal, bool vertical) const {
    return modifier(FixedSizeModifier{horizontal, vertical});
}

View View::opacity(double opacity) const {
    return modifier(OpacityModifier{opacity});
}

View View::tint(Color color) const {
    return modifier(TintModifier{color});
}

View View::aspectRatio(std::optional<double> ratio, ContentMode contentMode) const {
    return modifier(AspectRatioModifier{ratio, contentMode});
}

View View::scaledToFit() const {
    return aspectRatio(std::nullopt, ContentMode::fit);
}

View View::scaledToFill() const {
    return aspectRatio(std::nullopt, ContentMode::fill);
}

View View::containerBackground(ShapeStyle style, ContainerBackgroundPlacement placement) const {
    return modifier(ContainerBackgroundModifier{style, placement});
}

View View::activityBackgroundTint(std::optional<Color> color) const {
    return modifier(ActivityBackgroundTintModifier{color});
}

View View::activitySystemActionForegroundColor(std::optional<Color> color) const {
    return modifier(ActivitySystemActionForegroundColorModifier{color});
}

ModifierView::ModifierView() : view_(std::make_shared<const View>()) {}

ModifierView::ModifierView(const View& view) : view_(std::make_shared<const View>(view)) {}

bool ModifierView::operator==(const ModifierView& other) const {
    return *view_ == *other.view_;
}

View GeometryReaderNode::contentFor(Size size) const {
    if (!content) return View();
    return content(size);
}

bool GeometryReaderNode::operator==(const GeometryReaderNode& other) const {
    for (Size probe : kComparisonProbes) {
        if (!(contentFor(probe) == other.contentFor(probe))) return false;
    }
    return true;
}

Shape Shape::trim(double from, double to) const {
    Shape trimmed = *this;
    trimmed.trims_.push_back(Trim{from, to});
    return trimmed;
}

View Shape::fill(ShapeStyle style, FillStyle fillStyle) const {
    return View(Node{ShapeNode{*this, style, fillStyle}});
}

View Shape::stroke(ShapeStyle style, StrokeStyle strokeStyle) const {
    return View(Node{ShapeNode{*this, style, std::move(strokeStyle)}});
}

View Shape::stroke(ShapeStyle style, double lineWidth) const {
    return stroke(style, StrokeStyle{.lineWidth = lineWidth});
}

View Shape::strokeBorder(ShapeStyle style, StrokeStyle strokeStyle) const {
    return View(Node{ShapeNode{*this, style, StrokeBorder{std::move(strokeStyle)}}});
}

View Shape::strokeBorder(ShapeStyle style, double lineWidth) const {
    return strokeBorder(style, StrokeStyle{.lineWidth = lineWidth});
}

EmptyView::EmptyView() = default;

VStack::VStack(HorizontalAlignment alignment, std::optional<double> spacing,
               std::vector<View> children)
    : View(Node{VStackNode{alignment, spacing, std::move(children)}}) {}

VStack::VStack(std::vector<View> children)
    : VStack(HorizontalAlignment::center, std::nullopt, std::move(children)) {}

HStack::HStack(VerticalAlignment alignment, std::optional<double> spacing,
               std::vector<View> children)
    : View(Node{HStackNode{alignment, spacing, std::move(children)}}) {}

HStack::HStack(std::vector<View> children)
    : HStack(VerticalAlignment::center, std::nullopt, std::move(children)) {}

ZStack::ZStack(Alignment alignment, std::vector<View> children)
    : View(Node{ZStackNode{alignment, std::move(children)}}) {}

ZStack::ZStack(std::vector<View> children) : ZStack(Alignment::center, std::move(children)) {}

Spacer::Spacer() : Spacer(std::nullopt) {}

Spacer::Spacer(std::optional<double> minLength) : View(Node{SpacerNode{minLength}}) {}

Text::Text(LocalizedStringKey key) : Text(TextContent{std::move(key)}) {}

Text::Text(TextContent content) : View(Node{TextNode{std::move(content)}}) {}

Text Text::verbatim(std::string content) {
    return Text(TextContent{std::move(content)});
}

Image::Image(std::string systemName) : Image(ImageNode{std::move(systemName), false}) {}

Image::Image(ImageNode node) : View(Node{std::move(node)}) {}

Image Image::resizable() const {
    ImageNode node = *as<ImageNode>();
    node.resizable = true;
    return Image(std::move(node));
}

ProgressView::ProgressView(double value, double total, View label)
    : View(Node{ProgressViewNode{value, total, std::move(label)}}) {}

Label::Label(LocalizedStringKey title, std::string systemImage)
    : View(Node{LabelNode{std::move(title), std::move(systemImage)}}) {}

Gauge::Gauge(double value, double lowerBound, double upperBound, View label, View currentValueLabel,
             View minimumValueLabel, View maximumValueLabel)
    : View(Node{GaugeNode{value, lowerBound, upperBound, std::move(label),
                          std::move(currentValueLabel), std::move(minimumValueLabel),
                          std::move(maximumValueLabel)}}) {}

GeometryReader::GeometryReader(std::function<View(Size)> content)
    : View(Node{GeometryReaderNode{std::move(content)}}) {}

AnyView::AnyView(View content) : View(Node{AnyViewNode{std::move(content)}}) {}

ConditionalContent::ConditionalContent(ConditionalBranch branch, View content)
    : View(Node{ConditionalNode{branch, std::move(content)}}) {}

ConditionalContent ConditionalContent::first(View content) {
    return ConditionalContent(ConditionalBranch::first, std::move(content));
}

ConditionalContent ConditionalContent::second(View content) {
    return ConditionalContent(ConditionalBranch::second, std::move(content));
}

}  // namespace toolkit
