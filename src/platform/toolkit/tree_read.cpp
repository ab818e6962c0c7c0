#include "platform/toolkit/tree_read.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

namespace toolkit {

namespace {

using Json = nlohmann::json;
using Pointer = TreePointer;

template <class Kind>
struct Tag {};

[[noreturn]] void fail(const Pointer& at, const std::string& what) {
    throw TreeReadError("not a view tree: " + at.to_string() + " " + what);
}

const Json& member(const Json& object, std::string_view key, const Pointer& at) {
    const auto found = object.is_object() ? object.find(key) : object.end();
    if (found == object.end()) fail(at, "has no \"" + std::string(key) + "\"");
    return *found;
}

std::optional<double> optionalNumber(const Json& object, const char* key, const Pointer& at) {
    const Json& value = member(object, key, at);
    if (value.is_null()) return std::nullopt;
    return treeNumber(value, at / key);
}

double number(const Json& object, const char* key, const Pointer& at) {
    return treeNumber(member(object, key, at), at / key);
}

std::string text(const Json& object, const char* key, const Pointer& at) {
    const Json& value = member(object, key, at);
    if (!value.is_string()) fail(at / key, "is not a string");
    return value.get<std::string>();
}

template <class E>
E name(const Json& object, const char* key, const Pointer& at) {
    return treeName<E>(member(object, key, at), at / key);
}

// Absent: `otherwise`.
bool flag(const Json& object, const char* key, bool otherwise, const Pointer& at) {
    if (!object.is_object()) fail(at, "is not an object");
    const auto found = object.find(key);
    if (found == object.end()) return otherwise;
    if (!found->is_boolean()) fail(at / key, "is not true or false");
    return found->get<bool>();
}

// Given, and true or false.
bool boolean(const Json& object, const char* key, const Pointer& at) {
    const Json& value = member(object, key, at);
    if (!value.is_boolean()) fail(at / key, "is not true or false");
    return value.get<bool>();
}

// A named colour by its name and the opacity given it (absent: as the name has it, so that a
// tree written by hand may say just {"system": "blue"}); any other by its components.
Color color(const Json& object, const Pointer& at) {
    if (object.is_object() && object.contains("system")) {
        const Color named = Color::system(name<SystemColor>(object, "system", at));
        return object.contains("opacity") ? named.opacity(number(object, "opacity", at)) : named;
    }
    return Color::sRGB(number(object, "red", at), number(object, "green", at),
                       number(object, "blue", at), number(object, "opacity", at));
}

std::optional<Color> optionalColor(const Json& object, const char* key, const Pointer& at) {
    const Json& value = member(object, key, at);
    if (value.is_null()) return std::nullopt;
    return color(value, at / key);
}

ShapeStyle style(const Json& value, const Pointer& at) {
    if (value.is_object() && value.contains("linearGradient")) {
        const Json& g = member(value, "linearGradient", at);
        const Pointer in = at / "linearGradient";
        LinearGradient gradient;
        const Json& colors = treeList(g, "colors", in);
        // A gradient is a few stops; a list past this is no view's.
        if (colors.empty() || colors.size() > 64) fail(in / "colors", "is not 1 to 64 colours");
        for (std::size_t i = 0; i < colors.size(); ++i)
            gradient.colors.push_back(color(colors[i], in / "colors" / i));
        const Json& start = member(g, "startPoint", in);
        const Json& end = member(g, "endPoint", in);
        gradient.startX = number(start, "x", in / "startPoint");
        gradient.startY = number(start, "y", in / "startPoint");
        gradient.endX = number(end, "x", in / "endPoint");
        gradient.endY = number(end, "y", in / "endPoint");
        return ShapeStyle(std::move(gradient));
    }
    if (value.is_object() && value.contains("hierarchical"))
        return ShapeStyle(name<HierarchicalShapeStyle>(value, "hierarchical", at));
    return ShapeStyle(color(value, at));
}

EdgeSet edges(const Json& object, const char* key, const Pointer& at) {
    const Json& list = treeList(object, key, at);
    EdgeSet set = EdgeSet::none;
    for (std::size_t i = 0; i < list.size(); ++i)
        set = set | static_cast<EdgeSet>(treeName<Edge>(list[i], at / key / i));
    return set;
}

Font font(const Json& value, const Pointer& at) {
    std::optional<FontWeight> weight;
    std::optional<FontDesign> design;
    if (value.contains("weight")) weight = name<FontWeight>(value, "weight", at);
    if (value.contains("design")) design = name<FontDesign>(value, "design", at);
    const bool monospacedDigit = flag(value, "monospacedDigit", false, at);
    auto withDigits = [&](Font made) { return monospacedDigit ? made.monospacedDigit() : made; };
    if (value.contains("style")) {
        Font styled = Font::style(name<TextStyle>(value, "style", at));
        if (weight) styled = styled.weight(*weight);
        // A text style has its own design: no font made in code has both.
        if (design) fail(at, "gives a design to a text style");
        return withDigits(styled);
    }
    return withDigits(Font::system(number(value, "size", at), weight, design));
}

// The key `value` was printed with, when its "key" and "arguments" still give `shown`.
std::optional<LocalizedStringKey> printedKey(const Json& value, const std::string& shown) {
    const auto key = value.find("key");
    const auto arguments = value.find("arguments");
    if (key == value.end() || !key->is_string() || arguments == value.end() ||
        !arguments->is_array())
        return std::nullopt;
    std::vector<std::int64_t> numbers;
    for (const Json& argument : *arguments) {
        if (!argument.is_number_integer()) return std::nullopt;
        numbers.push_back(argument.get<std::int64_t>());
    }
    auto read = LocalizedStringKey::fromParts(key->get_ref<const std::string&>(), numbers);
    if (!read || read->resolved() != shown) return std::nullopt;
    return read;
}

StrokeStyle strokeStyle(const Json& value, const Pointer& at) {
    StrokeStyle stroke;
    stroke.lineWidth = number(value, "lineWidth", at);
    stroke.lineCap = name<LineCap>(value, "lineCap", at);
    stroke.lineJoin = name<LineJoin>(value, "lineJoin", at);
    stroke.miterLimit = number(value, "miterLimit", at);
    const Json& dash = member(value, "dash", at);
    if (dash.is_array())
        for (std::size_t i = 0; i < dash.size(); ++i)
            stroke.dash.push_back(treeNumber(dash[i], at / "dash" / i));
    stroke.dashPhase = number(value, "dashPhase", at);
    return stroke;
}

FillStyle fillStyle(const Json& value, const Pointer& at) {
    return FillStyle{flag(value, "eoFill", false, at), flag(value, "antialiased", true, at)};
}

// Each modifier from its members, "content" aside.

FrameModifier modifier(Tag<FrameModifier>, const Json& j, const Pointer& at) {
    return {optionalNumber(j, "width", at), optionalNumber(j, "height", at),
            name<Alignment>(j, "alignment", at)};
}

FlexibleFrame modifier(Tag<FlexibleFrame>, const Json& j, const Pointer& at) {
    return {optionalNumber(j, "minWidth", at),    optionalNumber(j, "idealWidth", at),
            optionalNumber(j, "maxWidth", at),    optionalNumber(j, "minHeight", at),
            optionalNumber(j, "idealHeight", at), optionalNumber(j, "maxHeight", at),
            name<Alignment>(j, "alignment", at)};
}

PaddingModifier modifier(Tag<PaddingModifier>, const Json& j, const Pointer& at) {
    const Json& insets = member(j, "insets", at);
    const Pointer in = at / "insets";
    return {edges(j, "edges", at),
            EdgeInsets{number(insets, "top", in), number(insets, "leading", in),
                       number(insets, "bottom", in), number(insets, "trailing", in)}};
}

FontModifier modifier(Tag<FontModifier>, const Json& j, const Pointer& at) {
    return {font(member(j, "font", at), at / "font")};
}

FontWeightModifier modifier(Tag<FontWeightModifier>, const Json& j, const Pointer& at) {
    return {name<FontWeight>(j, "weight", at)};
}

ForegroundColorModifier modifier(Tag<ForegroundColorModifier>, const Json& j, const Pointer& at) {
    return {color(member(j, "color", at), at / "color")};
}

ForegroundStyleModifier modifier(Tag<ForegroundStyleModifier>, const Json& j, const Pointer& at) {
    return {style(member(j, "style", at), at / "style")};
}

LineLimitModifier modifier(Tag<LineLimitModifier>, const Json& j, const Pointer& at) {
    const auto limit = optionalNumber(j, "limit", at);
    if (!limit) return {};
    // Converting a double outside int's range is undefined: refused instead.
    if (!(*limit >= std::numeric_limits<int>::min() && *limit <= std::numeric_limits<int>::max() &&
          *limit == std::trunc(*limit)))
        fail(at / "limit", "is not a whole number of lines");
    return {static_cast<int>(*limit)};
}

MinimumScaleFactorModifier modifier(Tag<MinimumScaleFactorModifier>, const Json& j,
                                    const Pointer& at) {
    return {number(j, "factor", at)};
}

LabelStyleModifier modifier(Tag<LabelStyleModifier>, const Json& j, const Pointer& at) {
    return {name<LabelStyle>(j, "style", at)};
}

GaugeStyleModifier modifier(Tag<GaugeStyleModifier>, const Json& j, const Pointer& at) {
    return {name<GaugeStyle>(j, "style", at)};
}

WidgetAccentableModifier modifier(Tag<WidgetAccentableModifier>, const Json& j, const Pointer& at) {
    const Json& value = member(j, "accentable", at);
    return {value.is_boolean() && value.get<bool>()};
}

RotationEffectModifier modifier(Tag<RotationEffectModifier>, const Json& j, const Pointer& at) {
    const Json& anchor = member(j, "anchor", at);
    return {Angle::radians(number(member(j, "angle", at), "radians", at / "angle")),
            UnitPoint{number(anchor, "x", at / "anchor"), number(anchor, "y", at / "anchor")}};
}

BackgroundModifier modifier(Tag<BackgroundModifier>, const Json& j, const Pointer& at) {
    return {style(member(j, "style", at), at / "style"), edges(j, "ignoresSafeAreaEdges", at)};
}

ContainerBackgroundModifier modifier(Tag<ContainerBackgroundModifier>, const Json& j,
                                     const Pointer& at) {
    return {style(member(j, "style", at), at / "style"),
            name<ContainerBackgroundPlacement>(j, "placement", at)};
}

ActivityBackgroundTintModifier modifier(Tag<ActivityBackgroundTintModifier>, const Json& j,
                                        const Pointer& at) {
    return {optionalColor(j, "color", at)};
}

ActivitySystemActionForegroundColorModifier modifier(
    Tag<ActivitySystemActionForegroundColorModifier>, const Json& j, const Pointer& at) {
    return {optionalColor(j, "color", at)};
}

FixedSizeModifier modifier(Tag<FixedSizeModifier>, const Json& j, const Pointer& at) {
    return {boolean(j, "horizontal", at), boolean(j, "vertical", at)};
}

OpacityModifier modifier(Tag<OpacityModifier>, const Json& j, const Pointer& at) {
    return {number(j, "opacity", at)};
}

TintModifier modifier(Tag<TintModifier>, const Json& j, const Pointer& at) {
    return {color(member(j, "color", at), at / "color")};
}

AspectRatioModifier modifier(Tag<AspectRatioModifier>, const Json& j, const Pointer& at) {
    return {optionalNumber(j, "ratio", at), name<ContentMode>(j, "contentMode", at)};
}

class Reader {
  public:
    explicit Reader(TreePlaces* places) : places_(places) {}

    View view(const Json& j, const Pointer& at) {
        const Deeper deeper(*this, at);
        View made = make(j, at);
        if (places_ != nullptr) places_->emplace_back(&made.node(), at);
        return made;
    }

  private:
    using Kinds = decltype(Node::value);

    // Counts the views (and trims) being read inside one another.
    class Deeper {
      public:
        Deeper(Reader& reader, const Pointer& at) : reader_(reader) {
            if (++reader_.depth_ > kMaxTreeDepth)
                fail(at, "is nested more than " + std::to_string(kMaxTreeDepth) + " views deep");
        }
        ~Deeper() { --reader_.depth_; }
        Deeper(const Deeper&) = delete;
        Deeper& operator=(const Deeper&) = delete;

      private:
        Reader& reader_;
    };

    View make(const Json& j, const Pointer& at) {
        const std::string type = text(j, "type", at);
        if (auto made = ofKind(type, j, at, std::make_index_sequence<std::variant_size_v<Kinds>>()))
            return *std::move(made);
        // One of this system's own views: any name no other kind takes, with its body.
        if (j.contains("body")) return View(Node{CustomNode{type, view(j["body"], at / "body")}});
        fail(at, "has an unknown type \"" + type + "\"");
    }

    // Every kind of node is tried; a kind without a reader below fails to compile here.
    template <std::size_t... I>
    std::optional<View> ofKind(const std::string& type, const Json& j, const Pointer& at,
                               std::index_sequence<I...>) {
        std::optional<View> made;
        ((made = node(Tag<std::variant_alternative_t<I, Kinds>>{}, type, j, at)) || ...);
        return made;
    }

    template <class Kind>
    std::optional<View> node(Tag<Kind>, const std::string& type, const Json& j, const Pointer& at) {
        if (type != kTypeName<Kind>) return std::nullopt;
        return View(Node{read(Tag<Kind>{}, j, at)});
    }

    std::optional<View> node(Tag<ShapeNode>, const std::string& type, const Json& j,
                             const Pointer& at) {
        if (type == kTrim || fromName<ShapeKind>(type)) return View(shape(j, at));
        if (type != kFill && type != kStroke && type != kStrokeBorder) return std::nullopt;
        ShapeNode painted{shape(member(j, "content", at), at / "content"), std::nullopt,
                          FillStyle{}};
        if (const Json& given = member(j, "style", at); !given.is_null())
            painted.style = style(given, at / "style");
        if (type == kFill) {
            painted.paint = fillStyle(member(j, "fillStyle", at), at / "fillStyle");
        } else if (type == kStroke) {
            painted.paint = strokeStyle(member(j, "strokeStyle", at), at / "strokeStyle");
        } else {
            painted.paint =
                StrokeBorder{strokeStyle(member(j, "strokeStyle", at), at / "strokeStyle")};
        }
        return View(Node{std::move(painted)});
    }

    // Read by make(), once every other kind has declined the name.
    std::optional<View> node(Tag<CustomNode>, const std::string&, const Json&, const Pointer&) {
        return std::nullopt;
    }

    std::optional<View> node(Tag<ModifiedNode>, const std::string& type, const Json& j,
                             const Pointer& at) {
        return modified(type, j, at, std::make_index_sequence<std::variant_size_v<Modifier>>());
    }

    // Every kind of modifier is tried; one without a modifier() above fails to compile here.
    template <std::size_t... I>
    std::optional<View> modified(const std::string& type, const Json& j, const Pointer& at,
                                 std::index_sequence<I...>) {
        std::optional<View> made;
        ((made = modifiedBy(Tag<std::variant_alternative_t<I, Modifier>>{}, type, j, at)) || ...);
        return made;
    }

    template <class Kind>
    std::optional<View> modifiedBy(Tag<Kind>, const std::string& type, const Json& j,
                                   const Pointer& at) {
        if (type != kTypeName<Kind>) return std::nullopt;
        Modifier fields = [&]() -> Modifier {
            if constexpr (requires { carrying(Tag<Kind>{}, j, at); }) {
                return carrying(Tag<Kind>{}, j, at);
            } else {
                return modifier(Tag<Kind>{}, j, at);
            }
        }();
        return View(Node{ModifiedNode{view(member(j, "content", at), at / "content"), fields}});
    }

    // The modifiers that carry a view, read with this reader.
    BackgroundViewModifier carrying(Tag<BackgroundViewModifier>, const Json& j, const Pointer& at) {
        return {content(j, "view", at), name<Alignment>(j, "alignment", at)};
    }

    OverlayModifier carrying(Tag<OverlayModifier>, const Json& j, const Pointer& at) {
        return {content(j, "view", at), name<Alignment>(j, "alignment", at)};
    }

    // A shape as printed: its kind, wrapped in a "trim" for each trim, the first innermost.
    Shape shape(const Json& j, const Pointer& at) {
        const Deeper deeper(*this, at);
        const std::string type = text(j, "type", at);
        if (type == kTrim)
            return shape(member(j, "content", at), at / "content")
                .trim(number(j, "from", at), number(j, "to", at));
        const auto kind = fromName<ShapeKind>(type);
        if (!kind) fail(at, "is not a shape");
        switch (*kind) {
            case ShapeKind::rectangle:
                return Rectangle();
            case ShapeKind::roundedRectangle:
                return RoundedRectangle(number(j, "cornerRadius", at),
                                        name<RoundedCornerStyle>(j, "style", at));
            case ShapeKind::circle:
                return Circle();
            case ShapeKind::capsule:
                return Capsule(name<RoundedCornerStyle>(j, "style", at));
            case ShapeKind::containerRelative:
                return ContainerRelativeShape();
        }
        fail(at, "is not a shape");
    }

    std::vector<View> children(const Json& j, const Pointer& at) {
        const Json& list = treeList(j, "children", at);
        std::vector<View> out;
        for (std::size_t i = 0; i < list.size(); ++i)
            out.push_back(view(list[i], at / "children" / i));
        return out;
    }

    View content(const Json& j, const char* key, const Pointer& at) {
        return view(member(j, key, at), at / key);
    }

    EmptyNode read(Tag<EmptyNode>, const Json&, const Pointer&) { return {}; }

    VStackNode read(Tag<VStackNode>, const Json& j, const Pointer& at) {
        return {name<HorizontalAlignment>(j, "alignment", at), optionalNumber(j, "spacing", at),
                children(j, at)};
    }

    HStackNode read(Tag<HStackNode>, const Json& j, const Pointer& at) {
        return {name<VerticalAlignment>(j, "alignment", at), optionalNumber(j, "spacing", at),
                children(j, at)};
    }

    ZStackNode read(Tag<ZStackNode>, const Json& j, const Pointer& at) {
        return {name<Alignment>(j, "alignment", at), children(j, at)};
    }

    SpacerNode read(Tag<SpacerNode>, const Json& j, const Pointer& at) {
        return {optionalNumber(j, "minLength", at)};
    }

    // What layout measures and draws is the text shown; a key that no longer gives it is
    // dropped for it.
    TextNode read(Tag<TextNode>, const Json& j, const Pointer& at) {
        std::string shown = text(j, "text", at);
        if (auto key = printedKey(j, shown)) return {TextContent{std::move(*key)}};
        return {TextContent{std::move(shown)}};
    }

    ImageNode read(Tag<ImageNode>, const Json& j, const Pointer& at) {
        return {text(j, "systemName", at), flag(j, "resizable", false, at)};
    }

    ProgressViewNode read(Tag<ProgressViewNode>, const Json& j, const Pointer& at) {
        return {number(j, "value", at), number(j, "total", at), content(j, "label", at)};
    }

    LabelNode read(Tag<LabelNode>, const Json& j, const Pointer& at) {
        const Json& title = member(j, "title", at);
        const std::string shown = text(title, "text", at / "title");
        auto key = printedKey(title, shown);
        return {key ? std::move(*key) : LocalizedStringKey(std::string_view(shown)),
                text(j, "systemImage", at)};
    }

    GaugeNode read(Tag<GaugeNode>, const Json& j, const Pointer& at) {
        GaugeNode gauge;
        gauge.value = number(j, "value", at);
        gauge.lowerBound = number(j, "lowerBound", at);
        gauge.upperBound = number(j, "upperBound", at);
        gauge.label = content(j, "label", at);
        gauge.currentValueLabel = content(j, "currentValueLabel", at);
        gauge.minimumValueLabel = content(j, "minimumValueLabel", at);
        gauge.maximumValueLabel = content(j, "maximumValueLabel", at);
        return gauge;
    }

    GeometryReaderNode read(Tag<GeometryReaderNode>, const Json& j, const Pointer& at) {
        View printed = content(j, "content", at);
        return {[printed](Size) { return printed; }};
    }

    AnyViewNode read(Tag<AnyViewNode>, const Json& j, const Pointer& at) {
        return {content(j, "content", at)};
    }

    ConditionalNode read(Tag<ConditionalNode>, const Json& j, const Pointer& at) {
        return {name<ConditionalBranch>(j, "branch", at), content(j, "content", at)};
    }

    TreePlaces* places_;
    int depth_ = 0;
};

}  // namespace

const nlohmann::json& treeMember(const nlohmann::json& object, std::string_view key,
                                 const TreePointer& at) {
    return member(object, key, at);
}

const nlohmann::json& treeList(const nlohmann::json& object, std::string_view key,
                               const TreePointer& at) {
    const Json& list = member(object, key, at);
    if (!list.is_array()) fail(at / std::string(key), "is not a list");
    return list;
}

double treeNumber(const nlohmann::json& value, const TreePointer& at) {
    if (value.is_number()) return value.get<double>();
    if (value == "infinity") return std::numeric_limits<double>::infinity();
    if (value == "-infinity") return -std::numeric_limits<double>::infinity();
    if (value == "nan") return std::numeric_limits<double>::quiet_NaN();
    fail(at, "is not a number");
}

void throwUnknownName(const nlohmann::json& value, const TreePointer& at) {
    fail(at, "is not a known name: " + value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

View viewFromJson(const nlohmann::json& tree, const TreePointer& at, TreePlaces* places) {
    return Reader(places).view(tree, at);
}

}  // namespace toolkit
