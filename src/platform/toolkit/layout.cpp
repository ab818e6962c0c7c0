#include "platform/toolkit/layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/toolkit/symbols.hpp"
#include "platform/toolkit/text_engine.hpp"

namespace toolkit {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kDefaultSpacing = 8;
// What a view that fills its proposal takes when asked for its ideal size.
constexpr double kIdealFillingLength = 10;
// A Label's gap between icon and title, in ems of its font.
constexpr double kLabelGapEm = 0.5;
// The circular gauge, relative to its diameter, and its labels' fonts.
constexpr double kGaugeLineWidth = 0.085;
constexpr double kGaugeIdealDiameter = 72;
constexpr double kGaugeValueInset = 6;
constexpr double kGaugeValueLift = 2;
constexpr double kGaugeLabelFontSize = 12;
constexpr double kGaugeValueFontSize = 20;
// The system font's cap height, for the gap below a text in a VStack.
constexpr double kCapHeight = 0.705;
constexpr double kLargestFontSize = 1024;

enum class Axis { horizontal, vertical };

struct Context {
    Environment environment;
    std::optional<Axis> stackAxis;  // of the stack this view is a direct child of
    int depth = 0;
    // Names `environment` by the path of modifiers that made it, for the measurement cache.
    std::uint64_t environmentKey = 0;
};

std::uint64_t mixed(std::uint64_t key, const void* node, std::uint64_t salt = 0) {
    std::uint64_t value = key ^ (reinterpret_cast<std::uintptr_t>(node) + salt +
                                 0x9E3779B97F4A7C15ULL + (key << 6) + (key >> 2));
    value ^= value >> 31;
    value *= 0xBF58476D1CE4E5B9ULL;
    return value ^ (value >> 29);
}

double along(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.width : size.height;
}
double across(Size size, Axis axis) {
    return axis == Axis::horizontal ? size.height : size.width;
}
std::optional<double> along(ProposedSize size, Axis axis) {
    return axis == Axis::horizontal ? size.width : size.height;
}
std::optional<double> across(ProposedSize size, Axis axis) {
    return axis == Axis::horizontal ? size.height : size.width;
}
ProposedSize proposedAlong(Axis axis, std::optional<double> main, std::optional<double> cross) {
    return axis == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}
Size sized(Axis axis, double main, double cross) {
    return axis == Axis::horizontal ? Size{main, cross} : Size{cross, main};
}
Point at(Axis axis, double main, double cross) {
    return axis == Axis::horizontal ? Point{main, cross} : Point{cross, main};
}

double fraction(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::leading:
            return 0;
        case HorizontalAlignment::center:
            return 0.5;
        case HorizontalAlignment::trailing:
            return 1;
    }
    return 0.5;
}
double fraction(VerticalAlignment alignment) {
    switch (alignment) {
        case VerticalAlignment::top:
            return 0;
        case VerticalAlignment::center:
            return 0.5;
        case VerticalAlignment::bottom:
            return 1;
    }
    return 0.5;
}

// Where a child of `child` size sits in `container` under `alignment`; negative when it is
// larger, so it overflows evenly (or on the trailing side) rather than being cut.
Point aligned(Alignment alignment, Size container, Size child) {
    return {(container.width - child.width) * fraction(alignment.horizontal),
            (container.height - child.height) * fraction(alignment.vertical)};
}

// Negative, NaN and infinite frame lengths become 0, so a computed width below zero hides the
// content instead of letting it take the whole proposal.
std::optional<double> frameLength(std::optional<double> length) {
    if (!length) return std::nullopt;
    if (!std::isfinite(*length) || *length < 0) return 0.0;
    return *length;
}

// Bounds of a flexible frame: NaN is dropped, negatives are 0, a max may be infinite.
std::optional<double> flexibleBound(std::optional<double> length, bool allowInfinite) {
    if (!length || std::isnan(*length)) return std::nullopt;
    if (*length < 0) return 0.0;
    if (std::isinf(*length) && !allowInfinite) return std::nullopt;
    return *length;
}

// The size of a view that takes whatever it is offered.
Size filling(ProposedSize proposal, double ideal = kIdealFillingLength) {
    return {proposal.width.value_or(ideal), proposal.height.value_or(ideal)};
}

std::optional<double> inset(std::optional<double> length, double insets) {
    if (!length) return std::nullopt;
    return std::max(*length - insets, 0.0);
}

Environment withModifier(Environment environment, const Modifier& modifier) {
    if (const auto* font = std::get_if<FontModifier>(&modifier)) {
        environment.font = font->font;
    } else if (const auto* weight = std::get_if<FontWeightModifier>(&modifier)) {
        environment.fontWeight = weight->weight;
    } else if (const auto* color = std::get_if<ForegroundColorModifier>(&modifier)) {
        environment.foreground = color->color;
    } else if (const auto* style = std::get_if<ForegroundStyleModifier>(&modifier)) {
        environment.foreground = environment.resolve(style->style);
    } else if (const auto* limit = std::get_if<LineLimitModifier>(&modifier)) {
        environment.lineLimit = limit->limit;
    } else if (const auto* scale = std::get_if<MinimumScaleFactorModifier>(&modifier)) {
        environment.minimumScaleFactor = scale->factor;
    } else if (const auto* label = std::get_if<LabelStyleModifier>(&modifier)) {
        environment.labelStyle = label->style;
    } else if (const auto* gauge = std::get_if<GaugeStyleModifier>(&modifier)) {
        environment.gaugeStyle = gauge->style;
    }
    return environment;
}

bool changesEnvironmentOnly(const Modifier& modifier) {
    return std::holds_alternative<FontModifier>(modifier) ||
           std::holds_alternative<FontWeightModifier>(modifier) ||
           std::holds_alternative<ForegroundColorModifier>(modifier) ||
           std::holds_alternative<ForegroundStyleModifier>(modifier) ||
           std::holds_alternative<LineLimitModifier>(modifier) ||
           std::holds_alternative<MinimumScaleFactorModifier>(modifier) ||
           std::holds_alternative<LabelStyleModifier>(modifier) ||
           std::holds_alternative<GaugeStyleModifier>(modifier) ||
           std::holds_alternative<ContainerBackgroundModifier>(modifier) ||
           std::holds_alternative<ActivityBackgroundTintModifier>(modifier) ||
           std::holds_alternative<ActivitySystemActionForegroundColorModifier>(modifier);
}

// The view under wrappers that add nothing to layout (and, if asked, under every modifier).
// `modifiers` sees each modifier passed, outermost first.
template <class OnModifier>
const View* unwrapped(const View& view, bool throughLayoutModifiers, OnModifier&& modifiers) {
    const View* current = &view;
    while (true) {
        if (const auto* any = current->as<AnyViewNode>()) {
            current = &any->content;
        } else if (const auto* conditional = current->as<ConditionalNode>()) {
            current = &conditional->content;
        } else if (const auto* custom = current->as<CustomNode>()) {
            current = &custom->body;
        } else if (const auto* modified = current->as<ModifiedNode>()) {
            if (!throughLayoutModifiers && !changesEnvironmentOnly(modified->modifier)) break;
            modifiers(modified->modifier);
            current = &modified->content;
        } else {
            break;
        }
    }
    return current;
}

const View* unwrapped(const View& view) {
    return unwrapped(view, true, [](const Modifier&) {});
}

// An EmptyView, or a wrapper around one, takes no place and no spacing in a stack.
bool isAbsent(const View& view) {
    return unwrapped(view)->as<EmptyNode>() != nullptr;
}

// Spacers are sized after every other child; wrapping one in a frame or padding keeps that.
bool isSpacer(const View& view) {
    return unwrapped(view)->as<SpacerNode>() != nullptr;
}

// How a stack child takes part in the default spacing.
struct SpacingTrait {
    enum class Kind { spacer, text, other } kind = Kind::other;
    double fontSize = 0;
};

SpacingTrait spacingTrait(const View& view, const Environment& environment) {
    if (isSpacer(view)) return {SpacingTrait::Kind::spacer};
    // Only the innermost font counts, so the last one met on the way in wins.
    const Font* font = nullptr;
    const View* inner = unwrapped(view, false, [&font](const Modifier& modifier) {
        if (const auto* set = std::get_if<FontModifier>(&modifier)) font = &set->font;
    });
    if (inner->as<TextNode>() == nullptr) return {};
    return {SpacingTrait::Kind::text, resolveFont(font != nullptr ? *font : environment.font).size};
}

double lineHeightOf(double fontSize) {
    return kLineHeight * fontSize;
}

// The gap a stack leaves between two neighbours when it was given no spacing: texts in a
// VStack sit like lines of one paragraph and keep a typographic distance from other views.
double defaultSpacing(Axis axis, const SpacingTrait& before, const SpacingTrait& after) {
    using Kind = SpacingTrait::Kind;
    if (before.kind == Kind::spacer || after.kind == Kind::spacer) return 0;
    if (axis == Axis::horizontal) return kDefaultSpacing;
    if (before.kind == Kind::text && after.kind == Kind::text) return 0;
    if (before.kind == Kind::text) {
        double size = before.fontSize;
        double lineHeight = lineHeightOf(size);
        double leading = detail::ceilToGrid(0.1 * lineHeight);
        return std::max(lineHeight + leading - kCapHeight * size, leading + kDescent * size);
    }
    if (after.kind == Kind::text) {
        double size = after.fontSize;
        double lineHeight = lineHeightOf(size);
        return lineHeight + detail::ceilToGrid(0.1 * lineHeight) - kAscent * size;
    }
    return kDefaultSpacing;
}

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

using TextKey = std::tuple<std::string, double, int, int, std::optional<double>,
                           std::optional<double>, std::optional<int>, double>;

class Layouter {
  public:
    explicit Layouter(LayoutResult* out) : out_(out) {}

    // Lays `view` out with its top-left corner at (0, 0). Recording only when `record`: probes
    // of a child's flexibility leave no trace.
    Size place(const View& view, ProposedSize proposal, const Context& context, bool record,
               bool cached = true);

  private:
    struct Opened {
        std::size_t index = 0;
        bool recording = false;
    };

    Opened open(bool record, ElementKind kind, std::string name, const Context& context) {
        if (!record) return {};
        LayoutElement element;
        element.kind = kind;
        element.name = std::move(name);
        element.depth = context.depth;
        element.color = context.environment.foregroundColor();
        out_->elements.push_back(std::move(element));
        return {out_->elements.size() - 1, true};
    }
    Size close(Opened opened, Size size) {
        if (opened.recording) {
            LayoutElement& element = out_->elements[opened.index];
            element.frame = Rect{0, 0, size.width, size.height};
            element.end = out_->elements.size();
        }
        return size;
    }
    LayoutElement* element(Opened opened) {
        return opened.recording ? &out_->elements[opened.index] : nullptr;
    }
    std::size_t mark() const { return out_ != nullptr ? out_->elements.size() : 0; }
    void shift(bool record, std::size_t from, Point offset) {
        if (!record) return;
        for (std::size_t i = from; i < out_->elements.size(); ++i) {
            out_->elements[i].frame.x += offset.x;
            out_->elements[i].frame.y += offset.y;
        }
    }
    // Lays a child out with its top-left corner at `origin` in this view.
    Size placeChildAt(const View& child, ProposedSize proposal, const Context& context, bool record,
                      Point origin) {
        std::size_t from = mark();
        Size size = place(child, proposal, context, record);
        shift(record, from, origin);
        return size;
    }

    Context childContext(const Context& context, std::optional<Axis> axis = std::nullopt) const {
        Context child = context;
        child.depth = context.depth + 1;
        child.stackAxis = axis;
        return child;
    }

    Size stack(const std::vector<View>& children, Axis axis, double crossAlignment,
               std::optional<double> spacing, std::string name, ProposedSize proposal,
               const Context& context, bool record);
    Size zstack(const ZStackNode& node, ProposedSize proposal, const Context& context, bool record);
    Size frame(const FrameModifier& modifier, const View& content, ProposedSize proposal,
               const Context& context, bool record);
    Size flexibleFrame(const FlexibleFrame& modifier, const View& content, ProposedSize proposal,
                       const Context& context, bool record);
    Size padding(const PaddingModifier& modifier, const View& content, ProposedSize proposal,
                 const Context& context, bool record);
    Size modified(const ModifiedNode& node, ProposedSize proposal, const Context& context,
                  bool record);
    Size text(const std::string& content, ProposedSize proposal, const Context& context,
              bool record, std::optional<int> lineLimit);
    Size symbol(const std::string& name, const Context& context, bool record);
    Size label(const LabelNode& node, ProposedSize proposal, const Context& context, bool record);
    Size gauge(const GaugeNode& node, ProposedSize proposal, const Context& context, bool record);
    Size spacer(const SpacerNode& node, ProposedSize proposal, const Context& context, bool record);

    const detail::FittedText& fit(const std::string& content, const ResolvedFont& font,
                                  ProposedSize proposal, std::optional<int> lineLimit,
                                  double minimumScale) {
        TextKey key{content,
                    font.size,
                    static_cast<int>(font.weight),
                    static_cast<int>(font.design),
                    proposal.width,
                    proposal.height,
                    lineLimit,
                    minimumScale};
        auto found = texts_.find(key);
        if (found != texts_.end()) return found->second;
        return texts_
            .emplace(std::move(key),
                     detail::fitText(content, font, proposal, lineLimit, minimumScale))
            .first->second;
    }

    // Stacks ask each child for its size several times, and nested stacks multiply that; a
    // view's answer depends only on the proposal and its environment, so it is kept.
    struct MeasureKey {
        const Node* node;
        std::optional<double> width;
        std::optional<double> height;
        int axis;
        std::uint64_t environment;
        bool operator==(const MeasureKey&) const = default;
    };
    struct MeasureHash {
        std::size_t operator()(const MeasureKey& key) const {
            auto bits = [](std::optional<double> length) -> std::uint64_t {
                return length ? std::hash<double>{}(*length) : 0x51ED270B27F4E3A1ULL;
            };
            std::uint64_t hash =
                mixed(key.environment, key.node, static_cast<std::uint64_t>(key.axis + 1));
            hash = mixed(hash, nullptr, bits(key.width));
            return mixed(hash, nullptr, bits(key.height) * 31);
        }
    };
    static MeasureKey keyFor(const View& view, ProposedSize proposal, const Context& context) {
        return {&view.node(), proposal.width, proposal.height,
                context.stackAxis ? static_cast<int>(*context.stackAxis) : -1,
                context.environmentKey};
    }
    Size measured(const View& view, ProposedSize proposal, const Context& context);
    // A reader's content for a size, built once and kept alive for the whole layout so that its
    // nodes (and the cache entries naming them) stay valid.
    const View& readerContent(const GeometryReaderNode& node, Size size) {
        auto key = std::make_tuple(&node, size.width, size.height);
        auto found = readers_.find(key);
        if (found == readers_.end()) found = readers_.emplace(key, node.contentFor(size)).first;
        return found->second;
    }

    LayoutResult* out_;
    std::map<TextKey, detail::FittedText> texts_;
    std::unordered_map<MeasureKey, Size, MeasureHash> sizes_;
    std::map<std::tuple<const GeometryReaderNode*, double, double>, View> readers_;
};

Size Layouter::measured(const View& view, ProposedSize proposal, const Context& context) {
    MeasureKey key = keyFor(view, proposal, context);
    auto found = sizes_.find(key);
    if (found != sizes_.end()) return found->second;
    Size size = place(view, proposal, context, false, false);
    sizes_.emplace(key, size);
    return size;
}

Size Layouter::place(const View& view, ProposedSize proposal, const Context& context, bool record,
                     bool cached) {
    record = record && out_ != nullptr;
    if (!record && cached) return measured(view, proposal, context);
    const Environment& environment = context.environment;
    if (view.as<EmptyNode>() != nullptr) return {0, 0};
    if (const auto* node = view.as<VStackNode>()) {
        return stack(node->children, Axis::vertical, fraction(node->alignment), node->spacing,
                     "VStack", proposal, context, record);
    }
    if (const auto* node = view.as<HStackNode>()) {
        return stack(node->children, Axis::horizontal, fraction(node->alignment), node->spacing,
                     "HStack", proposal, context, record);
    }
    if (const auto* node = view.as<ZStackNode>()) return zstack(*node, proposal, context, record);
    if (const auto* node = view.as<SpacerNode>()) return spacer(*node, proposal, context, record);
    if (const auto* node = view.as<TextNode>()) {
        return text(node->content.resolved(), proposal, context, record, environment.lineLimit);
    }
    if (const auto* node = view.as<ImageNode>()) return symbol(node->systemName, context, record);
    if (const auto* node = view.as<LabelNode>()) return label(*node, proposal, context, record);
    if (const auto* node = view.as<GaugeNode>()) return gauge(*node, proposal, context, record);
    if (const auto* node = view.as<ShapeNode>()) {
        Opened opened =
            open(record, ElementKind::shape, std::string(toString(node->shape.kind())), context);
        if (LayoutElement* element = this->element(opened)) {
            element->color =
                node->style ? environment.resolve(*node->style) : environment.foregroundColor();
            element->shape =
                PlacedShape{node->shape, node->paint, composedTrim(node->shape.trims())};
        }
        return close(opened, filling(proposal));
    }
    if (const auto* node = view.as<GeometryReaderNode>()) {
        Opened opened = open(record, ElementKind::geometryReader, "GeometryReader", context);
        Size size = filling(proposal);
        // The content is built for the reader's size and starts at its top-leading corner.
        place(readerContent(*node, size), ProposedSize::exactly(size), childContext(context),
              record);
        return close(opened, size);
    }
    if (const auto* node = view.as<AnyViewNode>()) {
        return place(node->content, proposal, context, record);
    }
    if (const auto* node = view.as<ConditionalNode>()) {
        return place(node->content, proposal, context, record);
    }
    if (const auto* node = view.as<CustomNode>()) {
        Opened opened = open(record, ElementKind::custom, node->name, context);
        Context inner = childContext(context, context.stackAxis);
        return close(opened, place(node->body, proposal, inner, record));
    }
    if (const auto* node = view.as<ModifiedNode>()) {
        return modified(*node, proposal, context, record);
    }
    return {0, 0};
}

Size Layouter::stack(const std::vector<View>& allChildren, Axis axis, double crossAlignment,
                     std::optional<double> spacing, std::string name, ProposedSize proposal,
                     const Context& context, bool record) {
    Opened opened = open(record, ElementKind::stack, std::move(name), context);
    const Context inner = childContext(context, axis);

    std::vector<const View*> children;
    for (const View& child : allChildren) {
        if (!isAbsent(child)) children.push_back(&child);
    }
    const std::size_t count = children.size();
    std::vector<double> gaps(count, 0);
    std::vector<SpacingTrait> traits;
    for (const View* child : children) traits.push_back(spacingTrait(*child, context.environment));
    for (std::size_t i = 1; i < count; ++i) {
        gaps[i] = spacing ? *spacing : defaultSpacing(axis, traits[i - 1], traits[i]);
    }
    const double totalGaps = std::accumulate(gaps.begin(), gaps.end(), 0.0);

    const std::optional<double> main = along(proposal, axis);
    const std::optional<double> cross = across(proposal, axis);
    std::vector<std::optional<double>> offered(count, main);
    std::vector<Size> sizes(count);

    if (main && std::isfinite(*main)) {
        // Least flexible first, spacers last; what a child leaves is shared by those after it.
        struct Flexibility {
            std::size_t index;
            bool spacer;
            double min;
            double flex;
        };
        std::vector<Flexibility> order;
        for (std::size_t i = 0; i < count; ++i) {
            double min =
                along(place(*children[i], proposedAlong(axis, 0.0, cross), inner, false), axis);
            double max = along(
                place(*children[i], proposedAlong(axis, kInfinity, cross), inner, false), axis);
            order.push_back({i, isSpacer(*children[i]), min, max - min});
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const Flexibility& a, const Flexibility& b) {
                             if (a.spacer != b.spacer) return !a.spacer;
                             if (std::isinf(a.flex) && std::isinf(b.flex)) return a.min > b.min;
                             return a.flex < b.flex;
                         });
        double reserved = 0;
        std::size_t firstSpacer = order.size();
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (order[k].spacer) {
                firstSpacer = std::min(firstSpacer, k);
                reserved += order[k].min;
            }
        }
        double available = *main - totalGaps - reserved;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k == firstSpacer) available += reserved;
            std::size_t groupEnd = k < firstSpacer ? firstSpacer : order.size();
            double share = std::max(available / static_cast<double>(groupEnd - k), 0.0);
            std::size_t i = order[k].index;
            offered[i] = share;
            sizes[i] = place(*children[i], proposedAlong(axis, share, cross), inner, false);
            available -= along(sizes[i], axis);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            sizes[i] = place(*children[i], proposedAlong(axis, main, cross), inner, false);
        }
    }

    double length = totalGaps;
    double thickness = 0;
    for (const Size& size : sizes) {
        length += along(size, axis);
        thickness = std::max(thickness, across(size, axis));
    }
    if (record) {
        double position = 0;
        for (std::size_t i = 0; i < count; ++i) {
            position += gaps[i];
            double offset = (thickness - across(sizes[i], axis)) * crossAlignment;
            placeChildAt(*children[i], proposedAlong(axis, offered[i], cross), inner, true,
                         at(axis, position, offset));
            position += along(sizes[i], axis);
        }
    }
    return close(opened, sized(axis, length, thickness));
}

Size Layouter::zstack(const ZStackNode& node, ProposedSize proposal, const Context& context,
                      bool record) {
    Opened opened = open(record, ElementKind::stack, "ZStack", context);
    const Context inner = childContext(context);
    std::vector<std::pair<const View*, Size>> children;
    Size size;
    for (const View& child : node.children) {
        if (isAbsent(child)) continue;
        Size childSize = place(child, proposal, inner, false);
        size.width = std::max(size.width, childSize.width);
        size.height = std::max(size.height, childSize.height);
        children.emplace_back(&child, childSize);
    }
    if (record) {
        for (const auto& [child, childSize] : children) {
            placeChildAt(*child, proposal, inner, true, aligned(node.alignment, size, childSize));
        }
    }
    return close(opened, size);
}

Size Layouter::spacer(const SpacerNode& node, ProposedSize proposal, const Context& context,
                      bool record) {
    Opened opened = open(record, ElementKind::spacer, "Spacer", context);
    double minLength = node.minLength.value_or(kDefaultSpacing);
    if (!std::isfinite(minLength) || minLength < 0) minLength = 0;
    auto grow = [&](std::optional<double> offered) {
        return offered ? std::max(*offered, minLength) : minLength;
    };
    Size size;
    if (context.stackAxis) {
        // Inside a stack it only grows along the stack and never thickens it.
        size = sized(*context.stackAxis, grow(along(proposal, *context.stackAxis)), 0);
    } else {
        size = {grow(proposal.width), grow(proposal.height)};
    }
    return close(opened, size);
}

Size Layouter::frame(const FrameModifier& modifier, const View& content, ProposedSize proposal,
                     const Context& context, bool record) {
    Opened opened = open(record, ElementKind::frame, "frame", context);
    const std::optional<double> width = frameLength(modifier.width);
    const std::optional<double> height = frameLength(modifier.height);
    const ProposedSize offered{width ? width : proposal.width, height ? height : proposal.height};
    const Context inner = childContext(context);
    Size child = place(content, offered, inner, false);
    Size size{width.value_or(child.width), height.value_or(child.height)};
    if (record)
        placeChildAt(content, offered, inner, true, aligned(modifier.alignment, size, child));
    return close(opened, size);
}

Size Layouter::flexibleFrame(const FlexibleFrame& modifier, const View& content,
                             ProposedSize proposal, const Context& context, bool record) {
    Opened opened = open(record, ElementKind::frame, "frame", context);
    struct Bounds {
        std::optional<double> min, ideal, max;
    };
    const Bounds horizontal{flexibleBound(modifier.minWidth, false),
                            flexibleBound(modifier.idealWidth, false),
                            flexibleBound(modifier.maxWidth, true)};
    const Bounds vertical{flexibleBound(modifier.minHeight, false),
                          flexibleBound(modifier.idealHeight, false),
                          flexibleBound(modifier.maxHeight, true)};

    auto childProposal = [](const Bounds& bounds, std::optional<double> offered) {
        std::optional<double> length = offered ? offered : bounds.ideal;
        if (!length) return length;
        double value = *length;
        if (bounds.max) value = std::min(value, *bounds.max);
        if (bounds.min) value = std::max(value, *bounds.min);
        return std::optional<double>(value);
    };
    auto ownLength = [](const Bounds& bounds, std::optional<double> offered, double child) {
        if (!offered && bounds.ideal) return *bounds.ideal;
        if (bounds.min && bounds.max) {
            double value = offered.value_or(child);
            return std::max(std::min(value, *bounds.max), *bounds.min);
        }
        if (bounds.min) return std::max(std::min(offered.value_or(kInfinity), child), *bounds.min);
        if (bounds.max) return std::min(std::max(offered.value_or(-kInfinity), child), *bounds.max);
        return child;
    };

    const ProposedSize offered{childProposal(horizontal, proposal.width),
                               childProposal(vertical, proposal.height)};
    const Context inner = childContext(context);
    Size child = place(content, offered, inner, false);
    Size size{ownLength(horizontal, proposal.width, child.width),
              ownLength(vertical, proposal.height, child.height)};
    if (record) {
        // The content is offered the frame's final size on the axes that had a proposal.
        ProposedSize final{proposal.width ? std::optional<double>(size.width) : offered.width,
                           proposal.height ? std::optional<double>(size.height) : offered.height};
        Size placed = place(content, final, inner, false);
        placeChildAt(content, final, inner, true, aligned(modifier.alignment, size, placed));
    }
    return close(opened, size);
}

Size Layouter::padding(const PaddingModifier& modifier, const View& content, ProposedSize proposal,
                       const Context& context, bool record) {
    Opened opened = open(record, ElementKind::padding, "padding", context);
    auto length = [&](Edge edge, double value) {
        return contains(modifier.edges, edge) && std::isfinite(value) ? value : 0.0;
    };
    const EdgeInsets insets{length(Edge::top, modifier.insets.top),
                            length(Edge::leading, modifier.insets.leading),
                            length(Edge::bottom, modifier.insets.bottom),
                            length(Edge::trailing, modifier.insets.trailing)};
    const double horizontal = insets.leading + insets.trailing;
    const double vertical = insets.top + insets.bottom;
    const ProposedSize offered{inset(proposal.width, horizontal), inset(proposal.height, vertical)};
    Context inner = childContext(context, context.stackAxis);
    Size child = placeChildAt(content, offered, inner, record, {insets.leading, insets.top});
    return close(opened, {child.width + horizontal, child.height + vertical});
}

Size Layouter::modified(const ModifiedNode& node, ProposedSize proposal, const Context& context,
                        bool record) {
    const Modifier& modifier = node.modifier;
    if (const auto* fixed = std::get_if<FrameModifier>(&modifier)) {
        return frame(*fixed, node.content, proposal, context, record);
    }
    if (const auto* flexible = std::get_if<FlexibleFrame>(&modifier)) {
        return flexibleFrame(*flexible, node.content, proposal, context, record);
    }
    if (const auto* insets = std::get_if<PaddingModifier>(&modifier)) {
        return padding(*insets, node.content, proposal, context, record);
    }
    if (const auto* rotation = std::get_if<RotationEffectModifier>(&modifier)) {
        // Turns the drawing only: the content keeps its size and place.
        Opened opened = open(record, ElementKind::rotation, "rotationEffect", context);
        if (LayoutElement* element = this->element(opened)) {
            element->angle = rotation->angle;
            element->anchor = rotation->anchor;
        }
        return close(opened, place(node.content, proposal, childContext(context, context.stackAxis),
                                   record));
    }
    if (const auto* background = std::get_if<BackgroundModifier>(&modifier)) {
        Opened opened = open(record, ElementKind::background, "background", context);
        if (LayoutElement* element = this->element(opened)) {
            element->color = context.environment.resolve(background->style);
        }
        return close(opened, place(node.content, proposal, childContext(context, context.stackAxis),
                                   record));
    }
    if (record) {
        // The host paints these; the outermost one found is the one in effect.
        if (const auto* container = std::get_if<ContainerBackgroundModifier>(&modifier)) {
            if (!out_->containerBackground) {
                out_->containerBackground =
                    HostStyle{container->style, context.environment.resolve(container->style)};
            }
        } else if (const auto* tint = std::get_if<ActivityBackgroundTintModifier>(&modifier)) {
            if (!out_->activityBackgroundTint) out_->activityBackgroundTint = tint->color;
        } else if (const auto* action =
                       std::get_if<ActivitySystemActionForegroundColorModifier>(&modifier)) {
            if (!out_->activitySystemActionForegroundColor) {
                out_->activitySystemActionForegroundColor = action->color;
            }
        }
    }
    if (!changesEnvironmentOnly(modifier)) return place(node.content, proposal, context, record);
    Context inner = context;
    inner.environment = withModifier(context.environment, modifier);
    inner.environmentKey = mixed(context.environmentKey, &node);
    return place(node.content, proposal, inner, record);
}

Size Layouter::text(const std::string& content, ProposedSize proposal, const Context& context,
                    bool record, std::optional<int> lineLimit) {
    const Environment& environment = context.environment;
    const ResolvedFont font = resolveFont(environment.font, environment.fontWeight);
    const detail::FittedText& fitted =
        fit(content, font, proposal, lineLimit, environment.minimumScaleFactor);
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

Size Layouter::symbol(const std::string& name, const Context& context, bool record) {
    const double fontSize =
        resolveFont(context.environment.font, context.environment.fontWeight).size;
    Opened opened = open(record, ElementKind::symbol, "Image", context);
    if (LayoutElement* element = this->element(opened)) element->symbol = name;
    return close(opened, symbolSize(name, fontSize));
}

Size Layouter::label(const LabelNode& node, ProposedSize proposal, const Context& context,
                     bool record) {
    Opened opened = open(record, ElementKind::label, "Label", context);
    const Context inner = childContext(context);
    const LabelStyle style = context.environment.labelStyle;
    const bool showsIcon = style != LabelStyle::titleOnly;
    const bool showsTitle = style != LabelStyle::iconOnly;
    const double fontSize =
        resolveFont(context.environment.font, context.environment.fontWeight).size;

    Size icon = showsIcon ? symbolSize(node.systemImage, fontSize) : Size{};
    double gap = showsIcon && showsTitle ? kLabelGapEm * fontSize : 0;
    ProposedSize titleProposal{inset(proposal.width, icon.width + gap), proposal.height};
    const std::string title = node.title.resolved();
    Size titleSize = showsTitle ? text(title, titleProposal, inner, false, 1) : Size{};
    const double height = std::max(icon.height, titleSize.height);
    if (record) {
        if (showsIcon) {
            std::size_t from = mark();
            symbol(node.systemImage, inner, true);
            shift(true, from, {0, (height - icon.height) / 2});
        }
        if (showsTitle) {
            std::size_t from = mark();
            text(title, titleProposal, inner, true, 1);
            shift(true, from, {icon.width + gap, (height - titleSize.height) / 2});
        }
    }
    return close(opened, {icon.width + gap + titleSize.width, height});
}

Size Layouter::gauge(const GaugeNode& node, ProposedSize proposal, const Context& context,
                     bool record) {
    Opened opened = open(record, ElementKind::gauge, "Gauge", context);
    const Size size = filling(proposal, kGaugeIdealDiameter);
    const double diameter = std::min(size.width, size.height);
    const double lineWidth = kGaugeLineWidth * diameter;
    const double radius = std::max(diameter / 2 - lineWidth / 2, 0.0);
    const Point center{size.width / 2, size.height / 2};

    double value = (node.value - node.lowerBound) / (node.upperBound - node.lowerBound);
    if (!std::isfinite(value)) {
        value = node.value > node.upperBound ? 1 : 0;  // also NaN and empty ranges
    }
    if (LayoutElement* element = this->element(opened)) {
        element->gauge = PlacedGauge{std::clamp(value, 0.0, 1.0), lineWidth, radius, center};
    }

    if (record) {
        // The style sets its own fonts; a font set on a label itself still wins.
        Context valueContext = childContext(context);
        valueContext.environmentKey = mixed(context.environmentKey, &node, 1);
        valueContext.environment.font =
            Font::system(kGaugeValueFontSize, FontWeight::medium, FontDesign::rounded);
        valueContext.environment.fontWeight.reset();
        valueContext.environment.lineLimit = 1;  // the figure in the ring is never wrapped
        Context labelContext = childContext(context);
        labelContext.environmentKey = mixed(context.environmentKey, &node, 2);
        labelContext.environment.font = Font::system(kGaugeLabelFontSize);

        const ProposedSize valueProposal{std::max(2 * radius - lineWidth - kGaugeValueInset, 0.0),
                                         std::nullopt};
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
            const double reach = radius * std::sqrt(0.5);
            inOpening(node.minimumValueLabel, center.x - reach);
            inOpening(node.maximumValueLabel, center.x + reach);
        } else {
            inOpening(node.label, center.x);
        }
    }
    return close(opened, size);
}

}  // namespace

Color Environment::resolve(const ShapeStyle& style) const {
    if (const Color* color = style.color()) return *color;
    Color base = foreground.value_or(primary);
    return base.opacity(opacityOf(*style.hierarchical()));
}

double opacityOf(HierarchicalShapeStyle level) {
    switch (level) {
        case HierarchicalShapeStyle::primary:
            return 1;
        case HierarchicalShapeStyle::secondary:
            return 0.6;
        case HierarchicalShapeStyle::tertiary:
            return 0.3;
        case HierarchicalShapeStyle::quaternary:
            return 0.18;
    }
    return 1;
}

double pointSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return 34;
        case TextStyle::title:
            return 28;
        case TextStyle::title2:
            return 22;
        case TextStyle::title3:
            return 20;
        case TextStyle::headline:
        case TextStyle::body:
            return 17;
        case TextStyle::callout:
            return 16;
        case TextStyle::subheadline:
            return 15;
        case TextStyle::footnote:
            return 13;
        case TextStyle::caption:
            return 12;
        case TextStyle::caption2:
            return 11;
    }
    return 17;
}

ResolvedFont resolveFont(const Font& font, std::optional<FontWeight> override) {
    ResolvedFont resolved;
    if (auto style = font.textStyle()) {
        resolved.size = pointSize(*style);
        if (*style == TextStyle::headline) resolved.weight = FontWeight::semibold;
    } else {
        double size = font.size().value_or(17);
        // Sizes beyond any screen are capped so shaping never sees absurd numbers.
        resolved.size = std::isfinite(size) && size > 0 ? std::min(size, kLargestFontSize) : 17;
    }
    if (override) resolved.weight = *override;
    if (font.weight()) resolved.weight = *font.weight();
    resolved.design = font.design().value_or(FontDesign::standard);
    return resolved;
}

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
    Layouter layouter(&result);
    result.size = layouter.place(view, proposal, Context{environment, std::nullopt, 0}, true);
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
