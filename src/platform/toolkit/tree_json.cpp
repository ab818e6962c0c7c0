#include "platform/toolkit/tree_json.hpp"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "platform/toolkit/names.hpp"

namespace toolkit {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no infinity or NaN; whole values print as integers so goldens read naturally.
Json number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (value == std::trunc(value) && std::fabs(value) <= kExactIntegers) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

Json number(const std::optional<double>& value) {
    return value ? number(*value) : Json(nullptr);
}

Json name(std::string_view text) {
    return std::string(text);
}

// A named colour keeps its name and the opacity given it: it is resolved when laid out.
Json color(const Color& c) {
    Json out = Json::object();
    if (auto system = c.systemName()) {
        out["system"] = name(nameOf(*system));
        out["opacity"] = number(c.givenOpacity());
        return out;
    }
    out["red"] = number(c.red());
    out["green"] = number(c.green());
    out["blue"] = number(c.blue());
    out["opacity"] = number(c.opacity());
    return out;
}

Json color(const std::optional<Color>& c) {
    return c ? color(*c) : Json(nullptr);
}

Json point(UnitPoint p);

Json style(const ShapeStyle& s) {
    if (const Color* c = s.color()) return color(*c);
    if (const LinearGradient* g = s.gradient()) {
        Json colors = Json::array();
        for (const Color& c : g->colors) colors.push_back(color(c));
        Json gradient = Json::object();
        gradient["colors"] = std::move(colors);
        gradient["startPoint"] = point(UnitPoint{g->startX, g->startY});
        gradient["endPoint"] = point(UnitPoint{g->endX, g->endY});
        Json out = Json::object();
        out["linearGradient"] = std::move(gradient);
        return out;
    }
    Json out = Json::object();
    out["hierarchical"] = name(nameOf(*s.hierarchical()));
    return out;
}

Json font(const Font& f) {
    Json out = Json::object();
    if (auto textStyle = f.textStyle()) out["style"] = name(nameOf(*textStyle));
    if (auto size = f.size()) out["size"] = number(*size);
    if (auto weight = f.weight()) out["weight"] = name(nameOf(*weight));
    if (auto design = f.design()) out["design"] = name(nameOf(*design));
    if (f.hasMonospacedDigits()) out["monospacedDigit"] = true;
    return out;
}

Json edges(EdgeSet set) {
    Json out = Json::array();
    for (const auto& [edge, edgeName] : Names<Edge>::all) {
        if (contains(set, edge)) out.push_back(name(edgeName));
    }
    return out;
}

Json insets(const EdgeInsets& i) {
    Json out = Json::object();
    out["top"] = number(i.top);
    out["leading"] = number(i.leading);
    out["bottom"] = number(i.bottom);
    out["trailing"] = number(i.trailing);
    return out;
}

Json size(Size s) {
    Json out = Json::object();
    out["width"] = number(s.width);
    out["height"] = number(s.height);
    return out;
}

Json point(UnitPoint p) {
    Json out = Json::object();
    out["x"] = number(p.x);
    out["y"] = number(p.y);
    return out;
}

Json key(const LocalizedStringKey& k) {
    Json out = Json::object();
    out["text"] = k.resolved();
    out["key"] = k.key();
    out["arguments"] = k.arguments();
    return out;
}

Json strokeStyle(const StrokeStyle& s) {
    Json out = Json::object();
    out["lineWidth"] = number(s.lineWidth);
    out["lineCap"] = name(nameOf(s.lineCap));
    out["lineJoin"] = name(nameOf(s.lineJoin));
    out["miterLimit"] = number(s.miterLimit);
    Json dash = Json::array();
    for (double d : s.dash) dash.push_back(number(d));
    out["dash"] = std::move(dash);
    out["dashPhase"] = number(s.dashPhase);
    return out;
}

Json fillStyle(const FillStyle& s) {
    Json out = Json::object();
    out["eoFill"] = s.eoFill;
    out["antialiased"] = s.antialiased;
    return out;
}

Json typed(std::string_view type) {
    Json out = Json::object();
    out["type"] = name(type);
    return out;
}

Json shape(const Shape& s) {
    Json out = typed(nameOf(s.kind()));
    if (s.kind() == ShapeKind::roundedRectangle) out["cornerRadius"] = number(s.cornerRadius());
    if (s.kind() == ShapeKind::roundedRectangle || s.kind() == ShapeKind::capsule) {
        out["style"] = name(nameOf(s.cornerStyle()));
    }
    for (const Trim& t : s.trims()) {
        Json trimmed = typed(kTrim);
        trimmed["from"] = number(t.from);
        trimmed["to"] = number(t.to);
        trimmed["content"] = std::move(out);
        out = std::move(trimmed);
    }
    return out;
}

// Each modifier's members, "type" and "content" aside.

void fields(Json& out, const FrameModifier& m) {
    out["width"] = number(m.width);
    out["height"] = number(m.height);
    out["alignment"] = name(nameOf(m.alignment));
}

void fields(Json& out, const FlexibleFrame& m) {
    out["minWidth"] = number(m.minWidth);
    out["idealWidth"] = number(m.idealWidth);
    out["maxWidth"] = number(m.maxWidth);
    out["minHeight"] = number(m.minHeight);
    out["idealHeight"] = number(m.idealHeight);
    out["maxHeight"] = number(m.maxHeight);
    out["alignment"] = name(nameOf(m.alignment));
}

void fields(Json& out, const PaddingModifier& m) {
    out["edges"] = edges(m.edges);
    out["insets"] = insets(m.insets);
}

void fields(Json& out, const FontModifier& m) {
    out["font"] = font(m.font);
}

void fields(Json& out, const FontWeightModifier& m) {
    out["weight"] = name(nameOf(m.weight));
}

void fields(Json& out, const ForegroundColorModifier& m) {
    out["color"] = color(m.color);
}

void fields(Json& out, const ForegroundStyleModifier& m) {
    out["style"] = style(m.style);
}

void fields(Json& out, const LineLimitModifier& m) {
    out["limit"] = m.limit ? Json(*m.limit) : Json(nullptr);
}

void fields(Json& out, const MinimumScaleFactorModifier& m) {
    out["factor"] = number(m.factor);
}

void fields(Json& out, const LabelStyleModifier& m) {
    out["style"] = name(nameOf(m.style));
}

void fields(Json& out, const GaugeStyleModifier& m) {
    out["style"] = name(nameOf(m.style));
}

void fields(Json& out, const WidgetAccentableModifier& m) {
    out["accentable"] = m.accentable;
}

void fields(Json& out, const RotationEffectModifier& m) {
    Json angle = Json::object();
    angle["radians"] = number(m.angle.radians());
    out["angle"] = std::move(angle);
    out["anchor"] = point(m.anchor);
}

void fields(Json& out, const BackgroundModifier& m) {
    out["style"] = style(m.style);
    out["ignoresSafeAreaEdges"] = edges(m.ignoresSafeAreaEdges);
}

void fields(Json& out, const ContainerBackgroundModifier& m) {
    out["style"] = style(m.style);
    out["placement"] = name(nameOf(m.placement));
}

void fields(Json& out, const ActivityBackgroundTintModifier& m) {
    out["color"] = color(m.color);
}

void fields(Json& out, const ActivitySystemActionForegroundColorModifier& m) {
    out["color"] = color(m.color);
}

void fields(Json& out, const FixedSizeModifier& m) {
    out["horizontal"] = m.horizontal;
    out["vertical"] = m.vertical;
}

void fields(Json& out, const OpacityModifier& m) {
    out["opacity"] = number(m.opacity);
}

void fields(Json& out, const TintModifier& m) {
    out["color"] = color(m.color);
}

void fields(Json& out, const AspectRatioModifier& m) {
    out["ratio"] = number(m.ratio);
    out["contentMode"] = name(nameOf(m.contentMode));
}

// The modifiers that carry a view print it with the tree's printer.
template <class Print>
void fields(Json& out, const BackgroundViewModifier& m, const Print& print) {
    out["view"] = print(m.view.view());
    out["alignment"] = name(nameOf(m.alignment));
}

template <class Print>
void fields(Json& out, const OverlayModifier& m, const Print& print) {
    out["view"] = print(m.view.view());
    out["alignment"] = name(nameOf(m.alignment));
}

// A modifier kind without its fields() fails to compile here.
template <class Print>
Json modified(const Modifier& modifier, const Print& print) {
    return std::visit(
        [&print](const auto& m) {
            Json out = typed(kTypeName<std::decay_t<decltype(m)>>);
            if constexpr (requires { fields(out, m, print); }) {
                fields(out, m, print);
            } else {
                fields(out, m);
            }
            return out;
        },
        modifier);
}

// A painted shape's type and paint members; a paint without them fails to compile here.
struct PaintFields {
    Json& out;
    void operator()(const FillStyle& f) const {
        out["type"] = name(kFill);
        out["fillStyle"] = fillStyle(f);
    }
    void operator()(const StrokeStyle& s) const {
        out["type"] = name(kStroke);
        out["strokeStyle"] = strokeStyle(s);
    }
    void operator()(const StrokeBorder& b) const {
        out["type"] = name(kStrokeBorder);
        out["strokeStyle"] = strokeStyle(b.style);
    }
};

class Printer {
  public:
    explicit Printer(Size probe) : probe_(probe) {}

    Json operator()(const View& view) const { return view.visit(*this); }

    Json operator()(const EmptyNode&) const { return typed(kTypeName<EmptyNode>); }

    Json operator()(const VStackNode& n) const {
        Json out = typed(kTypeName<VStackNode>);
        out["alignment"] = name(nameOf(n.alignment));
        out["spacing"] = number(n.spacing);
        out["children"] = children(n.children);
        return out;
    }

    Json operator()(const HStackNode& n) const {
        Json out = typed(kTypeName<HStackNode>);
        out["alignment"] = name(nameOf(n.alignment));
        out["spacing"] = number(n.spacing);
        out["children"] = children(n.children);
        return out;
    }

    Json operator()(const ZStackNode& n) const {
        Json out = typed(kTypeName<ZStackNode>);
        out["alignment"] = name(nameOf(n.alignment));
        out["children"] = children(n.children);
        return out;
    }

    Json operator()(const SpacerNode& n) const {
        Json out = typed(kTypeName<SpacerNode>);
        out["minLength"] = number(n.minLength);
        return out;
    }

    Json operator()(const TextNode& n) const {
        Json out = typed(kTypeName<TextNode>);
        out["text"] = n.content.resolved();
        if (const auto* k = std::get_if<LocalizedStringKey>(&n.content.source)) {
            out["key"] = k->key();
            out["arguments"] = k->arguments();
        } else {
            out["verbatim"] = std::get<std::string>(n.content.source);
        }
        return out;
    }

    Json operator()(const ImageNode& n) const {
        Json out = typed(kTypeName<ImageNode>);
        out["systemName"] = n.systemName;
        if (n.resizable) out["resizable"] = true;
        return out;
    }

    Json operator()(const ProgressViewNode& n) const {
        Json out = typed(kTypeName<ProgressViewNode>);
        out["value"] = number(n.value);
        out["total"] = number(n.total);
        out["label"] = (*this)(n.label);
        return out;
    }

    Json operator()(const LabelNode& n) const {
        Json out = typed(kTypeName<LabelNode>);
        out["title"] = key(n.title);
        out["systemImage"] = n.systemImage;
        return out;
    }

    Json operator()(const GaugeNode& n) const {
        Json out = typed(kTypeName<GaugeNode>);
        out["value"] = number(n.value);
        out["lowerBound"] = number(n.lowerBound);
        out["upperBound"] = number(n.upperBound);
        out["label"] = (*this)(n.label);
        out["currentValueLabel"] = (*this)(n.currentValueLabel);
        out["minimumValueLabel"] = (*this)(n.minimumValueLabel);
        out["maximumValueLabel"] = (*this)(n.maximumValueLabel);
        return out;
    }

    Json operator()(const ShapeNode& n) const {
        // A bare shape is filled with the foreground style; print it as it was written.
        if (!n.style && n.paint == ShapePaint(FillStyle{})) return shape(n.shape);
        Json out = typed(kFill);  // its type set again by the paint, in the same place
        out["style"] = n.style ? style(*n.style) : Json(nullptr);
        std::visit(PaintFields{out}, n.paint);
        out["content"] = shape(n.shape);
        return out;
    }

    Json operator()(const GeometryReaderNode& n) const {
        Json out = typed(kTypeName<GeometryReaderNode>);
        out["probe"] = size(probe_);
        out["content"] = (*this)(n.contentFor(probe_));
        return out;
    }

    Json operator()(const AnyViewNode& n) const {
        Json out = typed(kTypeName<AnyViewNode>);
        out["content"] = (*this)(n.content);
        return out;
    }

    Json operator()(const ConditionalNode& n) const {
        Json out = typed(kTypeName<ConditionalNode>);
        out["branch"] = name(nameOf(n.branch));
        out["content"] = (*this)(n.content);
        return out;
    }

    Json operator()(const CustomNode& n) const {
        Json out = typed(n.name);
        out["body"] = (*this)(n.body);
        return out;
    }

    Json operator()(const ModifiedNode& n) const {
        Json out = modified(n.modifier, *this);
        out["content"] = (*this)(n.content);
        return out;
    }

  private:
    Json children(const std::vector<View>& views) const {
        Json out = Json::array();
        for (const View& view : views) out.push_back((*this)(view));
        return out;
    }

    Size probe_;
};

}  // namespace

std::string toJson(const View& view, int indent, Size geometryProbe) {
    // Replace rather than throw on malformed UTF-8 in verbatim text: printing is for diagnostics.
    return Printer(geometryProbe)(view).dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace toolkit
