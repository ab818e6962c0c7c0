#include "platform/host/check/tree_layout.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "platform/host/check/tree_diff.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/output/json_output.hpp"

namespace host {

namespace {

using Json = nlohmann::json;
using Pointer = Json::json_pointer;
using namespace toolkit;

constexpr const char* kFrameKey = "layoutFrame";

// Every value of an enumeration the tree names by its toString spelling.
template <class E, std::size_t N>
E named(const Json& value, const std::array<E, N>& all, const Pointer& at) {
    if (value.is_string())
        for (E e : all)
            if (toString(e) == value.get<std::string>()) return e;
    throw InputError("not a view tree: " + at.to_string() + " is not a known name: " +
                     value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

constexpr std::array kHorizontal = {HorizontalAlignment::leading, HorizontalAlignment::center,
                                    HorizontalAlignment::trailing};
constexpr std::array kVertical = {VerticalAlignment::top, VerticalAlignment::center,
                                  VerticalAlignment::bottom};
constexpr std::array kAlignments = {
    Alignment::topLeading,    Alignment::top,    Alignment::topTrailing,
    Alignment::leading,       Alignment::center, Alignment::trailing,
    Alignment::bottomLeading, Alignment::bottom, Alignment::bottomTrailing};
constexpr std::array kTextStyles = {
    TextStyle::largeTitle, TextStyle::title,       TextStyle::title2,  TextStyle::title3,
    TextStyle::headline,   TextStyle::subheadline, TextStyle::body,    TextStyle::callout,
    TextStyle::footnote,   TextStyle::caption,     TextStyle::caption2};
constexpr std::array kWeights = {FontWeight::ultraLight, FontWeight::thin,   FontWeight::light,
                                 FontWeight::regular,    FontWeight::medium, FontWeight::semibold,
                                 FontWeight::bold,       FontWeight::heavy,  FontWeight::black};
constexpr std::array kDesigns = {FontDesign::standard, FontDesign::rounded, FontDesign::serif,
                                 FontDesign::monospaced};
constexpr std::array kLevels = {HierarchicalShapeStyle::primary, HierarchicalShapeStyle::secondary,
                                HierarchicalShapeStyle::tertiary,
                                HierarchicalShapeStyle::quaternary};
constexpr std::array kEdges = {Edge::top, Edge::leading, Edge::bottom, Edge::trailing};
constexpr std::array kCornerStyles = {RoundedCornerStyle::circular, RoundedCornerStyle::continuous};
constexpr std::array kCaps = {LineCap::butt, LineCap::round, LineCap::square};
constexpr std::array kJoins = {LineJoin::miter, LineJoin::round, LineJoin::bevel};
constexpr std::array kLabelStyles = {LabelStyle::automatic, LabelStyle::titleAndIcon,
                                     LabelStyle::titleOnly, LabelStyle::iconOnly};
constexpr std::array kGaugeStyles = {GaugeStyle::automatic, GaugeStyle::accessoryCircular};
constexpr std::array kPlacements = {ContainerBackgroundPlacement::widget};
constexpr std::array kBranches = {ConditionalBranch::first, ConditionalBranch::second};
constexpr std::array kRegions = {widgetkit::DynamicIslandExpandedRegionPosition::leading,
                                 widgetkit::DynamicIslandExpandedRegionPosition::trailing,
                                 widgetkit::DynamicIslandExpandedRegionPosition::center,
                                 widgetkit::DynamicIslandExpandedRegionPosition::bottom};

class Reader {
  public:
    std::vector<std::pair<const Node*, Pointer>> where;

    View view(const Json& j, const Pointer& at) {
        View v = make(j, at);
        where.emplace_back(&v.node(), at);
        return v;
    }

    const Json& member(const Json& j, const char* name, const Pointer& at) const {
        if (!j.is_object() || !j.contains(name))
            throw InputError("not a view tree: " + at.to_string() + " has no \"" + name + "\"");
        return j[name];
    }

    double number(const Json& value, const Pointer& at) const {
        if (value.is_number()) return value.get<double>();
        if (value == "infinity") return std::numeric_limits<double>::infinity();
        if (value == "-infinity") return -std::numeric_limits<double>::infinity();
        if (value == "nan") return std::numeric_limits<double>::quiet_NaN();
        throw InputError("not a view tree: " + at.to_string() + " is not a number");
    }
    double number(const Json& j, const char* name, const Pointer& at) const {
        return number(member(j, name, at), at / name);
    }
    std::optional<double> optionalNumber(const Json& j, const char* name, const Pointer& at) const {
        const Json& value = member(j, name, at);
        if (value.is_null()) return std::nullopt;
        return number(value, at / name);
    }
    std::string text(const Json& j, const char* name, const Pointer& at) const {
        const Json& value = member(j, name, at);
        if (!value.is_string())
            throw InputError("not a view tree: " + (at / name).to_string() + " is not a string");
        return value.get<std::string>();
    }
    template <class E, std::size_t N>
    E name(const Json& j, const char* key, const std::array<E, N>& all, const Pointer& at) const {
        return named(member(j, key, at), all, at / key);
    }

    Color color(const Json& j, const Pointer& at) const {
        return Color::sRGB(number(j, "red", at), number(j, "green", at), number(j, "blue", at),
                           number(j, "opacity", at));
    }
    std::optional<Color> optionalColor(const Json& j, const char* key, const Pointer& at) const {
        const Json& value = member(j, key, at);
        if (value.is_null()) return std::nullopt;
        return color(value, at / key);
    }
    ShapeStyle style(const Json& j, const Pointer& at) const {
        if (j.is_object() && j.contains("hierarchical"))
            return ShapeStyle(name(j, "hierarchical", kLevels, at));
        return ShapeStyle(color(j, at));
    }
    EdgeSet edges(const Json& j, const char* key, const Pointer& at) const {
        const Json& list = member(j, key, at);
        if (!list.is_array())
            throw InputError("not a view tree: " + (at / key).to_string() + " is not a list");
        EdgeSet set = EdgeSet::none;
        for (std::size_t i = 0; i < list.size(); ++i)
            set = set | static_cast<EdgeSet>(named(list[i], kEdges, at / key / i));
        return set;
    }
    Font font(const Json& j, const Pointer& at) const {
        std::optional<FontWeight> weight;
        std::optional<FontDesign> design;
        if (j.contains("weight")) weight = name(j, "weight", kWeights, at);
        if (j.contains("design")) design = name(j, "design", kDesigns, at);
        if (j.contains("style")) {
            Font f = [&] {
                switch (name(j, "style", kTextStyles, at)) {
                    case TextStyle::largeTitle:
                        return Font::largeTitle();
                    case TextStyle::title:
                        return Font::title();
                    case TextStyle::title2:
                        return Font::title2();
                    case TextStyle::title3:
                        return Font::title3();
                    case TextStyle::headline:
                        return Font::headline();
                    case TextStyle::subheadline:
                        return Font::subheadline();
                    case TextStyle::body:
                        return Font::body();
                    case TextStyle::callout:
                        return Font::callout();
                    case TextStyle::footnote:
                        return Font::footnote();
                    case TextStyle::caption:
                        return Font::caption();
                    case TextStyle::caption2:
                        return Font::caption2();
                }
                return Font::body();
            }();
            if (weight) f = f.weight(*weight);
            if (design)
                throw InputError("not a view tree: " + at.to_string() +
                                 " gives a design to a text style");
            return f;
        }
        return Font::system(number(j, "size", at), weight, design);
    }

    // A shape as printed: its kind, wrapped in a "trim" for each trim, the first innermost.
    Shape shape(const Json& j, const Pointer& at) const {
        const std::string type = text(j, "type", at);
        if (type == "trim")
            return shape(member(j, "content", at), at / "content")
                .trim(number(j, "from", at), number(j, "to", at));
        if (type == toString(ShapeKind::rectangle)) return Rectangle();
        if (type == toString(ShapeKind::circle)) return Circle();
        if (type == toString(ShapeKind::capsule))
            return Capsule(name(j, "style", kCornerStyles, at));
        if (type == toString(ShapeKind::roundedRectangle))
            return RoundedRectangle(number(j, "cornerRadius", at),
                                    name(j, "style", kCornerStyles, at));
        throw InputError("not a view tree: " + at.to_string() + " is not a shape");
    }
    static bool isShape(const std::string& type) {
        return type == "trim" || type == toString(ShapeKind::rectangle) ||
               type == toString(ShapeKind::circle) || type == toString(ShapeKind::capsule) ||
               type == toString(ShapeKind::roundedRectangle);
    }

    std::vector<View> children(const Json& j, const Pointer& at) {
        const Json& list = member(j, "children", at);
        if (!list.is_array())
            throw InputError("not a view tree: " + (at / "children").to_string() +
                             " is not a list");
        std::vector<View> out;
        for (std::size_t i = 0; i < list.size(); ++i)
            out.push_back(view(list[i], at / "children" / i));
        return out;
    }

    std::optional<Modifier> modifier(const std::string& type, const Json& j, const Pointer& at) {
        if (type == "frame")
            return FrameModifier{optionalNumber(j, "width", at), optionalNumber(j, "height", at),
                                 name(j, "alignment", kAlignments, at)};
        if (type == "flexibleFrame")
            return FlexibleFrame{
                optionalNumber(j, "minWidth", at),    optionalNumber(j, "idealWidth", at),
                optionalNumber(j, "maxWidth", at),    optionalNumber(j, "minHeight", at),
                optionalNumber(j, "idealHeight", at), optionalNumber(j, "maxHeight", at),
                name(j, "alignment", kAlignments, at)};
        if (type == "padding") {
            const Json& i = member(j, "insets", at);
            const Pointer p = at / "insets";
            return PaddingModifier{edges(j, "edges", at),
                                   EdgeInsets{number(i, "top", p), number(i, "leading", p),
                                              number(i, "bottom", p), number(i, "trailing", p)}};
        }
        if (type == "font") return FontModifier{font(member(j, "font", at), at / "font")};
        if (type == "fontWeight") return FontWeightModifier{name(j, "weight", kWeights, at)};
        if (type == "foregroundColor")
            return ForegroundColorModifier{color(member(j, "color", at), at / "color")};
        if (type == "foregroundStyle")
            return ForegroundStyleModifier{style(member(j, "style", at), at / "style")};
        if (type == "lineLimit") {
            const auto limit = optionalNumber(j, "limit", at);
            if (!limit) return LineLimitModifier{};
            // Converting a double outside int's range is undefined: refused instead.
            if (!(*limit >= std::numeric_limits<int>::min() &&
                  *limit <= std::numeric_limits<int>::max() && *limit == std::trunc(*limit)))
                throw InputError("not a view tree: " + (at / "limit").to_string() +
                                 " is not a whole number of lines");
            return LineLimitModifier{static_cast<int>(*limit)};
        }
        if (type == "minimumScaleFactor")
            return MinimumScaleFactorModifier{number(j, "factor", at)};
        if (type == "labelStyle") return LabelStyleModifier{name(j, "style", kLabelStyles, at)};
        if (type == "gaugeStyle") return GaugeStyleModifier{name(j, "style", kGaugeStyles, at)};
        if (type == "widgetAccentable") {
            const Json& value = member(j, "accentable", at);
            return WidgetAccentableModifier{value.is_boolean() && value.get<bool>()};
        }
        if (type == "rotationEffect") {
            const Json& anchor = member(j, "anchor", at);
            return RotationEffectModifier{
                Angle::radians(number(member(j, "angle", at), "radians", at / "angle")),
                UnitPoint{number(anchor, "x", at / "anchor"), number(anchor, "y", at / "anchor")}};
        }
        if (type == "background")
            return BackgroundModifier{style(member(j, "style", at), at / "style"),
                                      edges(j, "ignoresSafeAreaEdges", at)};
        if (type == "containerBackground")
            return ContainerBackgroundModifier{style(member(j, "style", at), at / "style"),
                                               name(j, "placement", kPlacements, at)};
        if (type == "activityBackgroundTint")
            return ActivityBackgroundTintModifier{optionalColor(j, "color", at)};
        if (type == "activitySystemActionForegroundColor")
            return ActivitySystemActionForegroundColorModifier{optionalColor(j, "color", at)};
        return std::nullopt;
    }

    View make(const Json& j, const Pointer& at) {
        const std::string type = text(j, "type", at);
        if (auto m = modifier(type, j, at))
            return View(Node{ModifiedNode{view(member(j, "content", at), at / "content"), *m}});
        if (isShape(type)) return View(shape(j, at));
        if (type == "EmptyView") return View(Node{EmptyNode{}});
        if (type == "VStack")
            return View(Node{VStackNode{name(j, "alignment", kHorizontal, at),
                                        optionalNumber(j, "spacing", at), children(j, at)}});
        if (type == "HStack")
            return View(Node{HStackNode{name(j, "alignment", kVertical, at),
                                        optionalNumber(j, "spacing", at), children(j, at)}});
        if (type == "ZStack")
            return View(Node{ZStackNode{name(j, "alignment", kAlignments, at), children(j, at)}});
        if (type == "Spacer") return View(Node{SpacerNode{optionalNumber(j, "minLength", at)}});
        // The resolved text is what is measured and drawn; no table translates a key.
        if (type == "Text") return View(Node{TextNode{TextContent{text(j, "text", at)}}});
        if (type == "Image") return View(Node{ImageNode{text(j, "systemName", at)}});
        if (type == "Label") {
            const std::string title = text(member(j, "title", at), "text", at / "title");
            return View(Node{LabelNode{LocalizedStringKey(std::string_view(title)),
                                       text(j, "systemImage", at)}});
        }
        if (type == "Gauge") {
            GaugeNode g;
            g.value = number(j, "value", at);
            g.lowerBound = number(j, "lowerBound", at);
            g.upperBound = number(j, "upperBound", at);
            g.label = view(member(j, "label", at), at / "label");
            g.currentValueLabel =
                view(member(j, "currentValueLabel", at), at / "currentValueLabel");
            g.minimumValueLabel =
                view(member(j, "minimumValueLabel", at), at / "minimumValueLabel");
            g.maximumValueLabel =
                view(member(j, "maximumValueLabel", at), at / "maximumValueLabel");
            return View(Node{std::move(g)});
        }
        if (type == "fill" || type == "stroke") {
            ShapeNode s{shape(member(j, "content", at), at / "content"), std::nullopt, FillStyle{}};
            if (!member(j, "style", at).is_null()) s.style = style(j["style"], at / "style");
            if (type == "fill") {
                const Json& f = member(j, "fillStyle", at);
                s.paint = FillStyle{f.value("eoFill", false), f.value("antialiased", true)};
            } else {
                const Json& k = member(j, "strokeStyle", at);
                const Pointer p = at / "strokeStyle";
                StrokeStyle stroke;
                stroke.lineWidth = number(k, "lineWidth", p);
                stroke.lineCap = name(k, "lineCap", kCaps, p);
                stroke.lineJoin = name(k, "lineJoin", kJoins, p);
                stroke.miterLimit = number(k, "miterLimit", p);
                const Json& dash = member(k, "dash", p);
                if (dash.is_array())
                    for (std::size_t i = 0; i < dash.size(); ++i)
                        stroke.dash.push_back(number(dash[i], p / "dash" / i));
                stroke.dashPhase = number(k, "dashPhase", p);
                s.paint = stroke;
            }
            return View(Node{std::move(s)});
        }
        if (type == "GeometryReader") {
            const View content = view(member(j, "content", at), at / "content");
            return View(Node{GeometryReaderNode{[content](Size) { return content; }}});
        }
        if (type == "AnyView")
            return View(Node{AnyViewNode{view(member(j, "content", at), at / "content")}});
        if (type == "_ConditionalContent")
            return View(Node{ConditionalNode{name(j, "branch", kBranches, at),
                                             view(member(j, "content", at), at / "content")}});
        // One of the system's own views: its name and body.
        if (j.contains("body")) return View(Node{CustomNode{type, view(j["body"], at / "body")}});
        throw InputError("not a view tree: " + at.to_string() + " has an unknown type \"" + type +
                         "\"");
    }
};

Json frameValue(const Rect& r) {
    return Json::array(
        {json::points(r.x), json::points(r.y), json::points(r.width), json::points(r.height)});
}

std::optional<Rect> frameOf(const Json& value) {
    if (!value.is_array() || value.size() != 4) return std::nullopt;
    return Rect{value[0].get<double>(), value[1].get<double>(), value[2].get<double>(),
                value[3].get<double>()};
}

// "12,30 40×14": numbers to a thousandth of a point, without trailing zeros.
std::string frameText(const std::optional<Rect>& r) {
    if (!r) return "none";
    const auto n = [](double v) { return json::points(v).dump(); };
    return n(r->x) + "," + n(r->y) + " " + n(r->width) + "×" + n(r->height);
}

}  // namespace

ReadTree readViewTree(const nlohmann::json& tree) {
    Reader reader;
    const Pointer root;
    ReadTree out;
    const std::string type = tree.is_object() && tree.contains("type") && tree["type"].is_string()
                                 ? tree["type"].get<std::string>()
                                 : std::string();
    if (type == "DynamicIslandCompact") {
        out.content.presentation = ActivityPresentation::compact;
        out.content.view = reader.view(reader.member(tree, "leading", root), root / "leading");
        out.content.trailing =
            reader.view(reader.member(tree, "trailing", root), root / "trailing");
    } else if (type == "DynamicIslandExpanded") {
        out.content.presentation = ActivityPresentation::expanded;
        const Json& regions = reader.member(tree, "regions", root);
        if (!regions.is_array()) throw InputError("not a view tree: /regions is not a list");
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const Pointer at = root / "regions" / i;
            out.content.regions.push_back(
                {reader.name(regions[i], "region", kRegions, at),
                 reader.number(regions[i], "priority", at),
                 reader.view(reader.member(regions[i], "content", at), at / "content")});
        }
    } else {
        out.content.view = reader.view(tree, root);
    }
    out.where = std::move(reader.where);
    return out;
}

nlohmann::json withLayoutFrames(const nlohmann::json& tree, const LayoutPlace& place) {
    ReadTree read = readViewTree(tree);
    const bool island = read.content.presentation == ActivityPresentation::compact ||
                        read.content.presentation == ActivityPresentation::expanded;
    if (place.family && island)
        throw InputError(
            "a tree of the Dynamic Island is laid out as a presentation, not in a "
            "widget family");
    if (!island && !place.family) {
        if (place.presentation == ActivityPresentation::compact ||
            place.presentation == ActivityPresentation::expanded)
            throw InputError("a tree of the " + std::string(toString(place.presentation)) +
                             " island holds its parts (as activity --format tree prints it)");
        read.content.presentation = place.presentation;
    }
    const auto placed = place.family && !island
                            ? layoutWidget(read.content.view, *place.family, place.options)
                            : layoutActivity(read.content, place.options);
    std::map<const Node*, const Pointer*> pointers;
    for (const auto& [node, pointer] : read.where) pointers.emplace(node, &pointer);
    Json out = tree;
    for (const auto& p : placed) {
        const auto found = pointers.find(p.node);
        if (found == pointers.end()) continue;
        Json& view = out[*found->second];
        // A node's first element is its outermost one.
        if (!view.contains(kFrameKey)) view[kFrameKey] = frameValue(p.frame);
    }
    return out;
}

std::vector<FrameChange> layoutChanges(const nlohmann::json& a, const nlohmann::json& b,
                                       const LayoutPlace& place) {
    const Json x = withLayoutFrames(a, place), y = withLayoutFrames(b, place);
    std::vector<FrameChange> out;
    const auto collect = [&](const Json& from, const Json& to, const std::string& prefix) {
        for (const auto& c : diffTrees(from, to))
            if (c.kind == TreeChange::Kind::changed && c.member == kFrameKey)
                out.push_back({prefix + c.path, frameOf(c.from), frameOf(c.to),
                               c.path.find("GeometryReader > ") != std::string::npos});
    };
    // The island's regions are not views of one tree: each region's content is laid out and
    // compared on its own, by its place in the list.
    if (x.value("type", Json()) == "DynamicIslandExpanded" &&
        y.value("type", Json()) == "DynamicIslandExpanded" && x["regions"].is_array() &&
        y["regions"].is_array()) {
        for (std::size_t i = 0; i < std::min(x["regions"].size(), y["regions"].size()); ++i)
            collect(x["regions"][i]["content"], y["regions"][i]["content"],
                    "DynamicIslandExpanded > regions[" + std::to_string(i) + "] > ");
    } else {
        collect(x, y, "");
    }
    return out;
}

std::string describeFrameChanges(const std::vector<FrameChange>& changes) {
    std::string out;
    for (const auto& c : changes)
        out += c.path + ": frame " + frameText(c.from) + " → " + frameText(c.to) +
               (c.probed ? " (in a GeometryReader: as printed for its probe size)" : "") + "\n";
    return out;
}

nlohmann::json frameChangesAsJson(const std::vector<FrameChange>& changes) {
    const auto rect = [](const std::optional<Rect>& r) {
        if (!r) return Json();
        return Json{{"x", json::points(r->x)},
                    {"y", json::points(r->y)},
                    {"width", json::points(r->width)},
                    {"height", json::points(r->height)}};
    };
    Json out = Json::array();
    for (const auto& c : changes) {
        Json j{{"change", "frame"}, {"path", c.path}, {"from", rect(c.from)}, {"to", rect(c.to)}};
        if (c.probed) j["probe"] = true;
        out.push_back(std::move(j));
    }
    return out;
}

std::vector<FrameChange> frameChangesFromJson(const nlohmann::json& changes) {
    const auto rect = [](const Json& r) -> std::optional<Rect> {
        if (!r.is_object()) return std::nullopt;
        return Rect{r.value("x", 0.0), r.value("y", 0.0), r.value("width", 0.0),
                    r.value("height", 0.0)};
    };
    std::vector<FrameChange> out;
    if (!changes.is_array()) return out;
    for (const auto& c : changes)
        if (c.is_object() && c.value("change", "") == "frame")
            out.push_back({c.value("path", ""), rect(c.value("from", Json())),
                           rect(c.value("to", Json())), c.value("probe", false)});
    return out;
}

}  // namespace host
