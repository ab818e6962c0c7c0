// Leaves and composed leaves: texts, symbols, labels, gauges, shapes and geometry readers.
#include <algorithm>
#include <cmath>

#include "platform/toolkit/frame_layout.hpp"
#include "platform/toolkit/layouter.hpp"
#include "platform/toolkit/symbols.hpp"
#include "platform/toolkit/text_engine.hpp"
#include "platform/toolkit/type_table.hpp"
#include "platform/toolkit/view_walk.hpp"

namespace toolkit::detail {

namespace {

// A Label's gap between icon and title, in ems of its font.
constexpr double kLabelGapEm = 0.5;
// The circular gauge, relative to its diameter, and its labels' fonts.
constexpr double kGaugeLineWidth = 0.085;
constexpr double kGaugeIdealDiameter = 72;
constexpr double kGaugeValueInset = 6;
constexpr double kGaugeValueLift = 2;
constexpr double kGaugeLabelFontSize = 12;
constexpr double kGaugeValueFontSize = 20;
// A gauge on an app's screen: its own diameter and line width, and its tracks in full colour.
constexpr double kStandaloneGaugeDiameter = 58;
constexpr double kStandaloneGaugeLineWidth = 5.5;
constexpr double kOpenTrackOpacity = 1;
constexpr double kCapacityTrackOpacity = 0.35;
constexpr double kGaugeBoundsLabelInset = 2;
constexpr double kRenderedTrackOpacity = 0.4;
// The linear progress bar is 4 pt high whatever it is offered, as observed on current phones;
// no public document gives the figure (older systems' bar was 2 pt, per markmeretzky.com's
// UIProgressView notes).
constexpr double kProgressBarHeight = 4;
// Between a progress bar's label and the bar: a best guess, half the default stack spacing.
constexpr double kProgressLabelGap = 4;

// The pieces of a shape's trims composed into one, each within the part the ones before left.
Trim composedTrim(const std::vector<Trim>& trims) {
    double from = 0;
    double to = 1;
    for (const Trim& trim : trims) {
        double a = std::clamp(trim.from, 0.0, 1.0);
        double b = std::clamp(trim.to, 0.0, 1.0);
        if (std::isnan(trim.from) || std::isnan(trim.to)) a = b = 0;
        double length = to - from;
        double newFrom = from + length * a;
        double newTo = from + length * std::max(a, b);
        from = newFrom;
        to = newTo;
    }
    return {from, to};
}

}  // namespace

Size Layouter::node(const TextNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    return text(node.content.resolved(), proposal, context, record, context.environment.lineLimit);
}

Size Layouter::text(const std::string& content, ProposedSize proposal, const Context& context,
                    bool record, std::optional<int> lineLimit) {
    const Environment& environment = context.environment;
    const ResolvedFont font = resolveFont(environment.font, environment.fontWeight,
                                          environment.dynamicTypeSize, environment.boldText);
    const FittedText& fitted = this->fitted(content, font, proposal, context, lineLimit);
    Opened opened = open(record, ElementKind::text, "Text", context);
    if (LayoutElement* element = this->element(opened)) {
        ResolvedFont drawn = font;
        drawn.size = font.size * fitted.scale;
        element->text = PlacedText{content,
                                   fitted.lines,
                                   drawn,
                                   fitted.scale,
                                   fitted.truncated,
                                   lineLimit,
                                   environment.minimumScaleFactor};
    }
    return close(opened, fitted.size);
}

const FittedText& Layouter::fitted(const std::string& content, const ResolvedFont& font,
                                   ProposedSize proposal, const Context& context,
                                   std::optional<int> lineLimit) {
    const double minimumScale = context.environment.minimumScaleFactor;
    return texts_.get({content, font, proposal, lineLimit, minimumScale}, [&] {
        return fitText(shapedTextMeasure(), content, font, proposal, lineLimit, minimumScale);
    });
}

Size Layouter::node(const ImageNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    if (!node.resizable) return symbol(node.systemName, context, record);
    // A resizable symbol takes what it is offered; on an axis offered nothing, its size for the
    // font, as a fixed one has.
    const double fontSize =
        resolveFont(context.environment.font, context.environment.fontWeight,
                    context.environment.dynamicTypeSize, context.environment.boldText)
            .size;
    const Size own = symbolSize(node.systemName, fontSize);
    auto length = [](std::optional<double> offered, double fallback) {
        if (!offered) return fallback;
        return std::isnan(*offered) ? 0.0 : std::max(*offered, 0.0);
    };
    Opened opened = open(record, ElementKind::symbol, "Image", context);
    if (LayoutElement* element = this->element(opened)) element->symbol = node.systemName;
    return close(opened, {length(proposal.width, own.width), length(proposal.height, own.height)});
}

Size Layouter::symbol(const std::string& name, const Context& context, bool record) {
    const double fontSize =
        resolveFont(context.environment.font, context.environment.fontWeight,
                    context.environment.dynamicTypeSize, context.environment.boldText)
            .size;
    Opened opened = open(record, ElementKind::symbol, "Image", context);
    if (LayoutElement* element = this->element(opened)) element->symbol = name;
    return close(opened, symbolSize(name, fontSize));
}

Size Layouter::node(const LabelNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    Opened opened = open(record, ElementKind::label, "Label", context);
    const Context inner = childContext(context);
    const LabelStyle style = context.environment.labelStyle;
    const bool showsIcon = style != LabelStyle::titleOnly;
    const bool showsTitle = style != LabelStyle::iconOnly;
    const ResolvedFont font =
        resolveFont(context.environment.font, context.environment.fontWeight,
                    context.environment.dynamicTypeSize, context.environment.boldText);

    Size icon = showsIcon ? symbolSize(node.systemImage, font.size) : Size{};
    double gap = showsIcon && showsTitle ? kLabelGapEm * font.size : 0;
    ProposedSize titleProposal{inset(proposal.width, icon.width + gap), proposal.height};
    const std::string title = node.title.resolved();
    Size titleSize = showsTitle ? text(title, titleProposal, inner, false, 1) : Size{};
    // The icon is text-like: its baseline sits on the title's first baseline (at the font's
    // ascent, shrunk with the title when it had to shrink), and the row is as tall as the two
    // together.
    double titleTop = 0;
    double iconTop = 0;
    if (showsIcon && showsTitle) {
        const double scale = fitted(title, font, titleProposal, inner, 1).scale;
        const double baseline = kAscent * font.size * scale;
        const double iconBaseline = icon.height - symbolDescent(node.systemImage, font.size);
        titleTop = std::max(iconBaseline - baseline, 0.0);
        iconTop = titleTop + baseline - iconBaseline;
    }
    const double height = std::max(iconTop + icon.height, titleTop + titleSize.height);
    if (record) {
        if (showsIcon) {
            std::size_t from = mark();
            symbol(node.systemImage, inner, true);
            shift(true, from, {0, iconTop});
        }
        if (showsTitle) {
            std::size_t from = mark();
            text(title, titleProposal, inner, true, 1);
            shift(true, from, {icon.width + gap, titleTop});
        }
    }
    return close(opened, {icon.width + gap + titleSize.width, height});
}

Size Layouter::node(const GaugeNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    Opened opened = open(record, ElementKind::gauge, "Gauge", context);
    const bool standalone = context.environment.standalone;
    Size size = filling(proposal, standalone ? kStandaloneGaugeDiameter : kGaugeIdealDiameter);
    if (standalone) {
        size.width = std::min(size.width, kStandaloneGaugeDiameter);
        size.height = std::min(size.height, kStandaloneGaugeDiameter);
    }
    const double diameter = std::min(size.width, size.height);
    const double lineWidth = standalone
                                 ? kStandaloneGaugeLineWidth * diameter / kStandaloneGaugeDiameter
                                 : kGaugeLineWidth * diameter;
    const double radius = std::max(diameter / 2 - lineWidth / 2, 0.0);
    const Point center{size.width / 2, size.height / 2};

    double value = (node.value - node.lowerBound) / (node.upperBound - node.lowerBound);
    if (!std::isfinite(value)) {
        value = node.value > node.upperBound ? 1 : 0;  // also NaN and empty ranges
    }
    const bool capacity = context.environment.gaugeStyle == GaugeStyle::accessoryCircularCapacity;
    if (LayoutElement* element = this->element(opened)) {
        const bool fullColor =
            context.environment.widgetRenderingMode == WidgetRenderingMode::fullColor;
        element->gauge =
            PlacedGauge{std::clamp(value, 0.0, 1.0),
                        lineWidth,
                        radius,
                        center,
                        capacity,
                        !fullColor ? kRenderedTrackOpacity
                                   : (capacity ? kCapacityTrackOpacity : kOpenTrackOpacity),
                        !isAbsent(node.minimumValueLabel) || !isAbsent(node.maximumValueLabel)};
        element->color = context.environment.controlColor(false);
    }

    if (record) {
        // The style sets its own fonts; a font set on a label itself still wins.
        Context valueContext = childContext(context);
        valueContext.environmentKey = mixedKey(context.environmentKey, &node, 1);
        valueContext.environment.font =
            Font::system(kGaugeValueFontSize, FontWeight::medium, FontDesign::rounded);
        valueContext.environment.fontWeight.reset();
        valueContext.environment.lineLimit = 1;  // the figure in the ring is never wrapped
        Context labelContext = childContext(context);
        labelContext.environmentKey = mixedKey(context.environmentKey, &node, 2);
        labelContext.environment.font = Font::system(kGaugeLabelFontSize);

        const ProposedSize valueProposal{std::max(2 * radius - lineWidth - kGaugeValueInset, 0.0),
                                         std::nullopt};
        if (capacity) {
            // The closed ring has no opening: its one label, the current value's when given,
            // sits in the middle.
            const View& shown =
                isAbsent(node.currentValueLabel) ? node.label : node.currentValueLabel;
            Size shownSize = place(shown, valueProposal, valueContext, false);
            placeChildAt(shown, valueProposal, valueContext, true,
                         {center.x - shownSize.width / 2, center.y - shownSize.height / 2});
            return close(opened, size);
        }
        Size valueSize = place(node.currentValueLabel, valueProposal, valueContext, false);
        placeChildAt(
            node.currentValueLabel, valueProposal, valueContext, true,
            {center.x - valueSize.width / 2, center.y - kGaugeValueLift - valueSize.height / 2});

        // The opening at the bottom holds the bounds' labels when given, else the gauge's label.
        const double bottom = center.y + diameter / 2 - lineWidth / 2;
        const ProposedSize ideal{};
        auto inOpening = [&](const View& label, double centerX) {
            Size labelSize = place(label, ideal, labelContext, false);
            placeChildAt(label, ideal, labelContext, true,
                         {centerX - labelSize.width / 2, bottom - labelSize.height});
        };
        if (!isAbsent(node.minimumValueLabel) || !isAbsent(node.maximumValueLabel)) {
            // The bounds' labels stand inside the ring's two ends (at 8 and 4 o'clock), turned
            // inwards: the minimum's leading edge and the maximum's trailing edge 2 pt inside the
            // ends' round caps, each centred a line width below the ends' middle (the
            // platform's pictures of a gauge with "0" and "100" put them so, within half a
            // point).
            const double reach = radius * std::sqrt(3.0) / 2;
            const double labelY = center.y + radius / 2 + lineWidth;
            const double inside = lineWidth / 2 + kGaugeBoundsLabelInset;
            const Size minSize = place(node.minimumValueLabel, ideal, labelContext, false);
            placeChildAt(node.minimumValueLabel, ideal, labelContext, true,
                         {center.x - reach + inside, labelY - minSize.height / 2});
            const Size maxSize = place(node.maximumValueLabel, ideal, labelContext, false);
            placeChildAt(node.maximumValueLabel, ideal, labelContext, true,
                         {center.x + reach - inside - maxSize.width, labelY - maxSize.height / 2});
        } else {
            inOpening(node.label, center.x);
        }
    }
    return close(opened, size);
}

Size Layouter::node(const ShapeNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    const Environment& environment = context.environment;
    Opened opened =
        open(record, ElementKind::shape, std::string(toString(node.shape.kind())), context);
    if (LayoutElement* element = this->element(opened)) {
        element->color =
            node.style ? environment.resolve(*node.style) : environment.foregroundColor();
        if (const LinearGradient* gradient = node.style ? node.style->gradient() : nullptr) {
            element->gradient = *gradient;
            for (Color& color : element->gradient->colors) color = environment.resolve(color);
        }
        element->shape = PlacedShape{node.shape, node.paint, composedTrim(node.shape.trims()),
                                     environment.container};
    }
    return close(opened, filling(proposal));
}

namespace {

// The share of the bar a progress view fills: value / total within 0...1; a total that is not
// above zero, or a share that is not a number, leaves it empty.
double progressFraction(double value, double total) {
    const double share = value / total;
    if (!(total > 0) || std::isnan(share)) return 0;
    return std::clamp(share, 0.0, 1.0);
}

}  // namespace

Size Layouter::node(const ProgressViewNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    Opened opened = open(record, ElementKind::progress, "ProgressView", context);
    const Context inner = childContext(context);
    // The label is above the bar, as wide as the bar allows; the bar spans the width offered.
    const bool labelled = !isAbsent(node.label);
    const ProposedSize labelProposal{proposal.width, std::nullopt};
    const Size label = labelled ? place(node.label, labelProposal, inner, false) : Size{};
    double width = proposal.width ? *proposal.width : std::max(label.width, kIdealFillingLength);
    if (std::isnan(width) || width < 0) width = 0;
    const double barTop = labelled ? label.height + kProgressLabelGap : 0;
    if (LayoutElement* element = this->element(opened)) {
        element->color = context.environment.controlColor(true);
        element->progress = PlacedProgress{progressFraction(node.value, node.total),
                                           Rect{0, barTop, width, kProgressBarHeight},
                                           systemFill(context.environment.colorScheme)};
    }
    if (record && labelled) place(node.label, labelProposal, inner, true);
    return close(opened, {width, barTop + kProgressBarHeight});
}

Size Layouter::node(const GeometryReaderNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    Opened opened = open(record, ElementKind::geometryReader, "GeometryReader", context);
    Size size = filling(proposal);
    // The content is built for the reader's size and starts at its top-leading corner.
    place(readerContent(node, size), ProposedSize::exactly(size), childContext(context), record);
    return close(opened, size);
}

const View& Layouter::readerContent(const GeometryReaderNode& node, Size size) {
    auto key = std::make_tuple(&node, size.width, size.height);
    auto found = readers_.find(key);
    if (found == readers_.end()) found = readers_.emplace(key, node.contentFor(size)).first;
    return found->second;
}

}  // namespace toolkit::detail
