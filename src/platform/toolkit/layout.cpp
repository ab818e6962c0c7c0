#include "platform/toolkit/layout.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/toolkit/frame_layout.hpp"

#include "platform/toolkit/layouter.hpp"

namespace toolkit {

namespace detail {

namespace {

// Every modifier is listed, so a new one fails to compile until layout decides what it does.
struct ModifierLayout {
    Layouter& layouter;
    const ModifiedNode& node;
    ProposedSize proposal;
    const Context& context;
    bool record;

    Size operator()(const FrameModifier& m) const {
        return layouter.frame(m, node.content, proposal, context, record);
    }
    Size operator()(const FlexibleFrame& m) const {
        return layouter.flexibleFrame(m, node.content, proposal, context, record);
    }
    Size operator()(const PaddingModifier& m) const {
        return layouter.padding(m, node.content, proposal, context, record);
    }
    Size operator()(const RotationEffectModifier& m) const {
        return layouter.rotation(m, node.content, proposal, context, record);
    }
    Size operator()(const BackgroundModifier& m) const {
        return layouter.background(m, node.content, proposal, context, record);
    }
    Size operator()(const FontModifier&) const { return inEnvironment(); }
    Size operator()(const FontWeightModifier&) const { return inEnvironment(); }
    Size operator()(const ForegroundColorModifier&) const { return inEnvironment(); }
    Size operator()(const ForegroundStyleModifier&) const { return inEnvironment(); }
    Size operator()(const LineLimitModifier&) const { return inEnvironment(); }
    Size operator()(const MinimumScaleFactorModifier&) const { return inEnvironment(); }
    Size operator()(const LabelStyleModifier&) const { return inEnvironment(); }
    Size operator()(const GaugeStyleModifier&) const { return inEnvironment(); }
    Size operator()(const WidgetAccentableModifier&) const { return inEnvironment(); }
    Size operator()(const ContainerBackgroundModifier& m) const {
        if (record) layouter.hostStyle(m, context);
        return inEnvironment();
    }
    Size operator()(const ActivityBackgroundTintModifier& m) const {
        if (record) layouter.hostStyle(m, context);
        return inEnvironment();
    }
    Size operator()(const ActivitySystemActionForegroundColorModifier& m) const {
        if (record) layouter.hostStyle(m, context);
        return inEnvironment();
    }
    Size operator()(const BackgroundViewModifier& m) const {
        return layouter.layered(m.view.view(), m.alignment, true, node.content, proposal, context,
                                record);
    }
    Size operator()(const OverlayModifier& m) const {
        return layouter.layered(m.view.view(), m.alignment, false, node.content, proposal, context,
                                record);
    }
    Size operator()(const FixedSizeModifier& m) const {
        return layouter.fixedSize(m, node.content, proposal, context, record);
    }
    Size operator()(const OpacityModifier& m) const {
        return layouter.opacity(m, node.content, proposal, context, record);
    }
    Size operator()(const AspectRatioModifier& m) const {
        return layouter.aspectRatio(m, node.content, proposal, context, record);
    }
    Size operator()(const TintModifier&) const { return inEnvironment(); }

    Size inEnvironment() const { return layouter.inEnvironment(node, proposal, context, record); }
};

}  // namespace

Size Layouter::place(const View& view, ProposedSize proposal, const Context& context, bool record,
                     bool cached) {
    record = record && out_ != nullptr;
    if (!record && cached) return measured(view, proposal, context);
    // A node kind may measure its children before it opens its own element.
    const Node* outer = std::exchange(placing_, &view.node());
    const Size size = view.visit(
        [&](const auto& alternative) { return node(alternative, proposal, context, record); });
    placing_ = outer;
    return size;
}

Size Layouter::measured(const View& view, ProposedSize proposal, const Context& context) {
    const MeasureKey key{&view.node(), proposal.width, proposal.height,
                         context.stackAxis ? static_cast<int>(*context.stackAxis) : -1,
                         context.environmentKey};
    return sizes_.get(key, [&] { return place(view, proposal, context, false, false); });
}

Layouter::Opened Layouter::open(bool record, ElementKind kind, std::string name,
                                const Context& context) {
    if (!record) return {};
    LayoutElement element;
    element.kind = kind;
    element.name = std::move(name);
    element.depth = context.depth;
    element.node = placing_;
    element.color = context.environment.foregroundColor();
    element.accentable = context.environment.widgetAccentable;
    out_->elements.push_back(std::move(element));
    return {out_->elements.size() - 1, true};
}

Size Layouter::close(Opened opened, Size size) {
    if (opened.recording) {
        LayoutElement& element = out_->elements[opened.index];
        element.frame = Rect{0, 0, size.width, size.height};
        element.end = out_->elements.size();
    }
    return size;
}

void Layouter::shift(bool record, std::size_t from, Point offset) {
    if (!record) return;
    for (std::size_t i = from; i < out_->elements.size(); ++i) {
        out_->elements[i].frame.x += offset.x;
        out_->elements[i].frame.y += offset.y;
    }
}

Size Layouter::placeChildAt(const View& child, ProposedSize proposal, const Context& context,
                            bool record, Point origin) {
    std::size_t from = mark();
    Size size = place(child, proposal, context, record);
    shift(record, from, origin);
    return size;
}

Context Layouter::childContext(const Context& context, std::optional<Axis> axis) const {
    Context child = context;
    child.depth = context.depth + 1;
    child.stackAxis = axis;
    return child;
}

Size Layouter::node(const EmptyNode&, ProposedSize, const Context&, bool) {
    return {0, 0};
}

Size Layouter::node(const AnyViewNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    return place(node.content, proposal, context, record);
}

Size Layouter::node(const ConditionalNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    return place(node.content, proposal, context, record);
}

Size Layouter::node(const CustomNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    Opened opened = open(record, ElementKind::custom, node.name, context);
    Context inner = childContext(context, context.stackAxis);
    return close(opened, place(node.body, proposal, inner, record));
}

Size Layouter::node(const ModifiedNode& node, ProposedSize proposal, const Context& context,
                    bool record) {
    return std::visit(ModifierLayout{*this, node, proposal, context, record}, node.modifier);
}

Size Layouter::rotation(const RotationEffectModifier& modifier, const View& content,
                        ProposedSize proposal, const Context& context, bool record) {
    // Turns the drawing only: the content keeps its size and place.
    Opened opened = open(record, ElementKind::rotation, "rotationEffect", context);
    if (LayoutElement* element = this->element(opened)) {
        element->angle = modifier.angle;
        element->anchor = modifier.anchor;
    }
    return close(opened,
                 place(content, proposal, childContext(context, context.stackAxis), record));
}

Size Layouter::background(const BackgroundModifier& modifier, const View& content,
                          ProposedSize proposal, const Context& context, bool record) {
    Opened opened = open(record, ElementKind::background, "background", context);
    if (LayoutElement* element = this->element(opened)) {
        element->color = context.environment.resolve(modifier.style);
    }
    return close(opened,
                 place(content, proposal, childContext(context, context.stackAxis), record));
}

Size Layouter::layered(const View& layer, Alignment alignment, bool behind, const View& content,
                       ProposedSize proposal, const Context& context, bool record) {
    Opened opened = open(record, ElementKind::layered, behind ? "background" : "overlay", context);
    const Context inner = childContext(context, context.stackAxis);
    const Size size = place(content, proposal, inner, false);
    if (!record) return close(opened, size);
    // The layer is offered exactly the content's size and placed in it; drawing follows the
    // order the elements are recorded in, so the one behind goes first.
    const Context layerContext = childContext(context);
    const ProposedSize offered = ProposedSize::exactly(size);
    auto placeLayer = [&] {
        const Size layerSize = place(layer, offered, layerContext, false);
        placeChildAt(layer, offered, layerContext, true, aligned(alignment, size, layerSize));
    };
    if (behind) placeLayer();
    place(content, proposal, inner, true);
    if (!behind) placeLayer();
    return close(opened, size);
}

Size Layouter::fixedSize(const FixedSizeModifier& modifier, const View& content,
                         ProposedSize proposal, const Context& context, bool record) {
    Opened opened = open(record, ElementKind::frame, "fixedSize", context);
    const ProposedSize offered{modifier.horizontal ? std::nullopt : proposal.width,
                               modifier.vertical ? std::nullopt : proposal.height};
    return close(opened, place(content, offered, childContext(context, context.stackAxis), record));
}

Size Layouter::opacity(const OpacityModifier& modifier, const View& content, ProposedSize proposal,
                       const Context& context, bool record) {
    Opened opened = open(record, ElementKind::opacity, "opacity", context);
    if (LayoutElement* element = this->element(opened)) {
        // NaN hides the content, as a non-finite colour component draws nothing.
        element->opacity =
            std::isnan(modifier.opacity) ? 0 : std::clamp(modifier.opacity, 0.0, 1.0);
    }
    return close(opened,
                 place(content, proposal, childContext(context, context.stackAxis), record));
}

Size Layouter::aspectRatio(const AspectRatioModifier& modifier, const View& content,
                           ProposedSize proposal, const Context& context, bool record) {
    Opened opened = open(record, ElementKind::frame, "aspectRatio", context);
    const Context inner = childContext(context);
    const auto usable = [](std::optional<double> length) {
        return length && std::isfinite(*length) ? std::optional<double>(std::max(*length, 0.0))
                                                : std::nullopt;
    };
    // Without a usable ratio of its own, the content's ideal shape gives it; a content with no
    // ideal shape (a zero or flexible side) is taken as square.
    std::optional<double> ratio;
    if (modifier.ratio && std::isfinite(*modifier.ratio) && *modifier.ratio > 0) {
        ratio = modifier.ratio;
    } else {
        const Size ideal = place(content, ProposedSize{}, inner, false);
        const double shape = ideal.width / ideal.height;
        ratio = std::isfinite(shape) && shape > 0 ? shape : 1.0;
    }
    const std::optional<double> width = usable(proposal.width);
    const std::optional<double> height = usable(proposal.height);
    ProposedSize offered;
    if (width && height) {
        // Fit: the largest such size inside the offer; fill: the smallest that covers it.
        const bool fit = modifier.contentMode == ContentMode::fit;
        const double w =
            fit ? std::min(*width, *height * *ratio) : std::max(*width, *height * *ratio);
        offered = {w, w / *ratio};
    } else if (width) {
        offered = {*width, *width / *ratio};
    } else if (height) {
        offered = {*height * *ratio, *height};
    } else {
        const Size ideal = place(content, ProposedSize{}, inner, false);
        offered = {ideal.width, ideal.width / *ratio};
    }
    return close(opened, place(content, offered, inner, record));
}

Size Layouter::inEnvironment(const ModifiedNode& node, ProposedSize proposal,
                             const Context& context, bool record) {
    Context inner = context;
    inner.environment = applying(context.environment, node.modifier);
    inner.environmentKey = mixedKey(context.environmentKey, &node);
    return place(node.content, proposal, inner, record);
}

void Layouter::hostStyle(const ContainerBackgroundModifier& modifier, const Context& context) {
    if (!out_->containerBackground) {
        out_->containerBackground =
            HostStyle{modifier.style, context.environment.resolve(modifier.style)};
    }
}

// The host is handed these as colours: a named one is resolved in the tree's scheme first.
void Layouter::hostStyle(const ActivityBackgroundTintModifier& modifier, const Context& context) {
    if (!out_->activityBackgroundTint) {
        out_->activityBackgroundTint =
            modifier.color ? std::optional<Color>(context.environment.resolve(*modifier.color))
                           : std::nullopt;
    }
}

void Layouter::hostStyle(const ActivitySystemActionForegroundColorModifier& modifier,
                         const Context& context) {
    if (!out_->activitySystemActionForegroundColor) {
        out_->activitySystemActionForegroundColor =
            modifier.color ? std::optional<Color>(context.environment.resolve(*modifier.color))
                           : std::nullopt;
    }
}

}  // namespace detail

std::string_view toString(ElementKind kind) {
    switch (kind) {
        case ElementKind::empty:
            return "empty";
        case ElementKind::stack:
            return "stack";
        case ElementKind::spacer:
            return "spacer";
        case ElementKind::frame:
            return "frame";
        case ElementKind::padding:
            return "padding";
        case ElementKind::text:
            return "text";
        case ElementKind::symbol:
            return "symbol";
        case ElementKind::label:
            return "label";
        case ElementKind::gauge:
            return "gauge";
        case ElementKind::shape:
            return "shape";
        case ElementKind::geometryReader:
            return "geometryReader";
        case ElementKind::custom:
            return "custom";
        case ElementKind::rotation:
            return "rotation";
        case ElementKind::background:
            return "background";
        case ElementKind::layered:
            return "layered";
        case ElementKind::opacity:
            return "opacity";
        case ElementKind::progress:
            return "progress";
    }
    return "?";
}

void LayoutResult::translate(Point offset) {
    for (LayoutElement& element : elements) {
        element.frame.x += offset.x;
        element.frame.y += offset.y;
    }
}

std::vector<const LayoutElement*> LayoutResult::named(std::string_view name) const {
    std::vector<const LayoutElement*> found;
    for (const LayoutElement& element : elements) {
        if (element.name == name) found.push_back(&element);
    }
    return found;
}

LayoutResult layout(const View& view, ProposedSize proposal, const Environment& environment) {
    LayoutResult result;
    detail::Layouter layouter(&result);
    result.size =
        layouter.place(view, proposal, detail::Context{environment, std::nullopt, 0}, true);
    if (environment.widgetRenderingMode != WidgetRenderingMode::fullColor) {
        for (LayoutElement& element : result.elements) {
            element.color = renderedColor(element.color, element.accentable, environment);
            if (element.gradient)
                for (Color& color : element.gradient->colors)
                    color = renderedColor(color, element.accentable, environment);
            if (element.progress) {
                element.progress->track =
                    renderedColor(element.progress->track, element.accentable, environment);
            }
        }
    }
    return result;
}

LayoutResult layoutIn(const View& view, Rect bounds, const Environment& environment) {
    LayoutResult result =
        layout(view, ProposedSize::exactly({bounds.width, bounds.height}), environment);
    result.translate({bounds.x + (bounds.width - result.size.width) / 2,
                      bounds.y + (bounds.height - result.size.height) / 2});
    return result;
}

}  // namespace toolkit
