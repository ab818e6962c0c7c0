#include "platform/toolkit/layout.hpp"

#include <utility>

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
        if (record) layouter.hostStyle(m);
        return inEnvironment();
    }
    Size operator()(const ActivitySystemActionForegroundColorModifier& m) const {
        if (record) layouter.hostStyle(m);
        return inEnvironment();
    }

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

void Layouter::hostStyle(const ActivityBackgroundTintModifier& modifier) {
    if (!out_->activityBackgroundTint) out_->activityBackgroundTint = modifier.color;
}

void Layouter::hostStyle(const ActivitySystemActionForegroundColorModifier& modifier) {
    if (!out_->activitySystemActionForegroundColor) {
        out_->activitySystemActionForegroundColor = modifier.color;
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
        for (LayoutElement& element : result.elements)
            element.color = renderedColor(element.color, element.accentable, environment);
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
