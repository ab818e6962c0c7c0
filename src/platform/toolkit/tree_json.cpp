#include "platform/toolkit/tree_json.hpp"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

namespace toolkit {

namespace {

using Json = nlohmann::ordered_json;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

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

Json color(const Color& c) {
    Json out = Json::object();
    out["red"] = number(c.red());
    out["green"] = number(c.green());
    out["blue"] = number(c.blue());
    out["opacity"] = number(c.opacity());
    return out;
}

Json color(const std::optional<Color>& c) {
    return c ? color(*c) : Json(nullptr);
}

Json style(const ShapeStyle& s) {
    if (const Color* c = s.color()) return color(*c);
    Json out = Json::object();
    out["hierarchical"] = name(toString(*s.hierarchical()));
    return out;
}

Json font(const Font& f) {
    Json out = Json::object();
    if (auto textStyle = f.textStyle()) out["style"] = name(toString(*textStyle));
    if (auto size = f.size()) out["size"] = number(*size);
    if (auto weight = f.weight()) out["weight"] = name(toString(*weight));
    if (auto design = f.design()) out["design"] = name(toString(*design));
    return out;
}

Json edges(EdgeSet set) {
    Json out = Json::array();
    for (Edge edge : {Edge::top, Edge::leading, Edge::bottom, Edge::trailing}) {
        if (contains(set, edge)) out.push_back(name(toString(edge)));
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
    out["lineCap"] = name(toString(s.lineCap));
    out["lineJoin"] = name(toString(s.lineJoin));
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
    Json out = typed(toString(s.kind()));
    if (s.kind() == ShapeKind::roundedRectangle) out["cornerRadius"] = number(s.cornerRadius());
    if (s.kind() == ShapeKind::roundedRectangle || s.kind() == ShapeKind::capsule) {
        out["style"] = name(toString(s.cornerStyle()));
    }
    for (const Trim& t : s.trims()) {
        Json trimmed = typed("trim");
        trimmed["from"] = number(t.from);
        trimmed["to"] = number(t.to);
        trimmed["content"] = std::move(out);
        out = std::move(trimmed);
    }
    return out;
}

// Fills `out` (which already holds "type") with the modifier's fields.
void modifierFields(Json& out, const Modifier& modifier) {
    std::visit(Overloaded{
                   [&](const FrameModifier& m) {
                       out["type"] = "frame";
                       out["width"] = number(m.width);
                       out["height"] = number(m.height);
                       out["alignment"] = name(toString(m.alignment));
                   },
                   [&](const FlexibleFrame& m) {
                       out["type"] = "flexibleFrame";
                       out["minWidth"] = number(m.minWidth);
                       out["idealWidth"] = number(m.idealWidth);
                       out["maxWidth"] = number(m.maxWidth);
                       out["minHeight"] = number(m.minHeight);
                       out["idealHeight"] = number(m.idealHeight);
                       out["maxHeight"] = number(m.maxHeight);
                       out["alignment"] = name(toString(m.alignment));
                   },
                   [&](const PaddingModifier& m) {
                       out["type"] = "padding";
                       out["edges"] = edges(m.edges);
                       out["insets"] = insets(m.insets);
                   },
                   [&](const FontModifier& m) {
                       out["type"] = "font";
                       out["font"] = font(m.font);
                   },
                   [&](const FontWeightModifier& m) {
                       out["type"] = "fontWeight";
                       out["weight"] = name(toString(m.weight));
                   },
                   [&](const ForegroundColorModifier& m) {
                       out["type"] = "foregroundColor";
                       out["color"] = color(m.color);
                   },
                   [&](const ForegroundStyleModifier& m) {
                       out["type"] = "foregroundStyle";
                       out["style"] = style(m.style);
                   },
                   [&](const LineLimitModifier& m) {
                       out["type"] = "lineLimit";
                       out["limit"] = m.limit ? Json(*m.limit) : Json(nullptr);
                   },
                   [&](const MinimumScaleFactorModifier& m) {
                       out["type"] = "minimumScaleFactor";
                       out["factor"] = number(m.factor);
                   },
                   [&](const LabelStyleModifier& m) {
                       out["type"] = "labelStyle";
                       out["style"] = name(toString(m.style));
                   },
                   [&](const GaugeStyleModifier& m) {
                       out["type"] = "gaugeStyle";
                       out["style"] = name(toString(m.style));
                   },
                   [&](const WidgetAccentableModifier& m) {
                       out["type"] = "widgetAccentable";
                       out["accentable"] = m.accentable;
                   },
                   [&](const RotationEffectModifier& m) {
                       out["type"] = "rotationEffect";
                       Json angle = Json::object();
                       angle["radians"] = number(m.angle.radians());
                       out["angle"] = std::move(angle);
                       out["anchor"] = point(m.anchor);
                   },
                   [&](const BackgroundModifier& m) {
                       out["type"] = "background";
                       out["style"] = style(m.style);
                       out["ignoresSafeAreaEdges"] = edges(m.ignoresSafeAreaEdges);
                   },
                   [&](const ContainerBackgroundModifier& m) {
                       out["type"] = "containerBackground";
                       out["style"] = style(m.style);
                       out["placement"] = name(toString(m.placement));
                   },
                   [&](const ActivityBackgroundTintModifier& m) {
                       out["type"] = "activityBackgroundTint";
                       out["color"] = color(m.color);
                   },
                   [&](const ActivitySystemActionForegroundColorModifier& m) {
                       out["type"] = "activitySystemActionForegroundColor";
                       out["color"] = color(m.color);
                   },
               },
               modifier);
}

class Printer {
  public:
    explicit Printer(Size probe) : probe_(probe) {}

    Json operator()(const View& view) const { return view.visit(*this); }

    Json operator()(const EmptyNode&) const { return typed("EmptyView"); }

    Json operator()(const VStackNode& n) const {
        Json out = typed("VStack");
        out["alignment"] = name(toString(n.alignment));
        out["spacing"] = number(n.spacing);
        out["children"] = children(n.children);
        return out;
    }

    Json operator()(const HStackNode& n) const {
        Json out = typed("HStack");
        out["alignment"] = name(toString(n.alignment));
        out["spacing"] = number(n.spacing);
        out["children"] = children(n.children);
        return out;
    }

    Json operator()(const ZStackNode& n) const {
        Json out = typed("ZStack");
        out["alignment"] = name(toString(n.alignment));
        out["children"] = children(n.children);
        return out;
    }

    Json operator()(const SpacerNode& n) const {
        Json out = typed("Spacer");
        out["minLength"] = number(n.minLength);
        return out;
    }

    Json operator()(const TextNode& n) const {
        Json out = typed("Text");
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
        Json out = typed("Image");
        out["systemName"] = n.systemName;
        return out;
    }

    Json operator()(const LabelNode& n) const {
        Json out = typed("Label");
        out["title"] = key(n.title);
        out["systemImage"] = n.systemImage;
        return out;
    }

    Json operator()(const GaugeNode& n) const {
        Json out = typed("Gauge");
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
        bool fill = std::holds_alternative<FillStyle>(n.paint);
        // A bare shape is filled with the foreground style; print it as it was written.
        if (fill && !n.style && std::get<FillStyle>(n.paint) == FillStyle{}) return shape(n.shape);
        Json out = typed(fill ? "fill" : "stroke");
        out["style"] = n.style ? style(*n.style) : Json(nullptr);
        if (fill) {
            out["fillStyle"] = fillStyle(std::get<FillStyle>(n.paint));
        } else {
            out["strokeStyle"] = strokeStyle(std::get<StrokeStyle>(n.paint));
        }
        out["content"] = shape(n.shape);
        return out;
    }

    Json operator()(const GeometryReaderNode& n) const {
        Json out = typed("GeometryReader");
        out["probe"] = size(probe_);
        out["content"] = (*this)(n.contentFor(probe_));
        return out;
    }

    Json operator()(const AnyViewNode& n) const {
        Json out = typed("AnyView");
        out["content"] = (*this)(n.content);
        return out;
    }

    Json operator()(const ConditionalNode& n) const {
        Json out = typed("_ConditionalContent");
        out["branch"] = name(toString(n.branch));
        out["content"] = (*this)(n.content);
        return out;
    }

    Json operator()(const CustomNode& n) const {
        Json out = typed(n.name);
        out["body"] = (*this)(n.body);
        return out;
    }

    Json operator()(const ModifiedNode& n) const {
        Json out = typed("");
        modifierFields(out, n.modifier);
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
