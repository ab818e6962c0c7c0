// Trees read back into views: every kind of node and modifier, and every name in the tables,
// printed, read and printed again unchanged; and trees the reader refuses, named where they go
// wrong.
#include "platform/toolkit/tree_read.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/toolkit/names.hpp"
#include "platform/toolkit/tree_json.hpp"

namespace toolkit {
namespace {

using Json = nlohmann::json;

constexpr Size kProbe = {120, 48};

struct Case {
    std::string name;
    View view;
};

struct Badge {
    static constexpr std::string_view viewName = "Badge";
    View body() const { return Image("flame.fill").foregroundStyle(ShapeStyle::secondary()); }
};

// At least one view of every kind of node and modifier, with the forms of their members.
std::vector<Case> kindSamples() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Shape trimmed = Circle().trim(0, 0.75).trim(0.1, 0.9);
    return {
        {"empty", EmptyView()},
        {"a gradient",
         Capsule().fill(LinearGradient{
             {Color::sRGB(0, 0.5, 1, 0.9), Color::system(SystemColor::blue)}, 0, 0.5, 1, 0.5})},
        {"stacks", VStack(HorizontalAlignment::leading, 2.5,
                          {HStack({Spacer(), Spacer(4)}), ZStack(std::vector<View>{}),
                           VStack({EmptyView()})})},
        {"texts",
         HStack({Text("plain"), Text(LocalizedStringKey::interpolating("", -7, " of 100% ", 9)),
                 Text::verbatim("ккал 100%"), Text::verbatim("")})},
        {"image and label",
         VStack({Image("leaf.fill"),
                 Label(LocalizedStringKey::interpolating("", 12, " g"), "fork.knife"),
                 Label("50% off", "tag")})},
        {"gauge", Gauge(0.25, -1, 2.5, Text("kcal"), Text::verbatim("0.25"), Text("min"))},
        {"shapes", ZStack({Rectangle(), trimmed, RoundedRectangle(6.5), Capsule(),
                           trimmed.fill(Color::sRGB(0.1, 0.2, 0.3, 0.4), FillStyle{.eoFill = true}),
                           trimmed.fill(ShapeStyle::tertiary(), FillStyle{.antialiased = false}),
                           Circle().stroke(Color::black(), StrokeStyle{.lineWidth = 3,
                                                                       .miterLimit = 4,
                                                                       .dash = {2, 1.5},
                                                                       .dashPhase = 0.5}),
                           View(Node{ShapeNode{Capsule(), std::nullopt, StrokeStyle{}}})})},
        {"geometry reader",
         GeometryReader([](Size size) { return View(Spacer()).frame(size.width / 3, 7); })},
        {"wrappers", AnyView(ConditionalContent::second(AnyView(EmptyView())))},
        {"a view of this system's own", View(Badge{})},
        {"frames", EmptyView()
                       .frame(10, std::nullopt)
                       .frame(FlexibleFrame{.minWidth = 0,
                                            .idealWidth = 1e-3,
                                            .maxWidth = inf,
                                            .minHeight = -inf,
                                            .maxHeight = std::numeric_limits<double>::quiet_NaN()})
                       .padding(EdgeInsets{1, 2, 3, 4.25})
                       .padding(EdgeSet::none, 9)},
        {"text environment", Text("x")
                                 .font(Font::caption2().weight(FontWeight::heavy))
                                 .font(Font::system(11.5))
                                 .fontWeight(FontWeight::thin)
                                 .foregroundColor(Color::white().opacity(0.5))
                                 .foregroundStyle(Color::black())
                                 .lineLimit(2)
                                 .lineLimit(std::nullopt)
                                 .minimumScaleFactor(0.6)},
        {"styles and effects", EmptyView()
                                   .labelStyle(LabelStyle::iconOnly)
                                   .gaugeStyle(GaugeStyle::automatic)
                                   .widgetAccentable()
                                   .widgetAccentable(false)
                                   .rotationEffect(Angle::degrees(30), UnitPoint::topTrailing)},
        {"backgrounds",
         EmptyView()
             .background(Color::sRGB(1, 0, 0), EdgeSet::horizontal)
             .background(ShapeStyle::quaternary())
             .containerBackground(ShapeStyle::primary(), ContainerBackgroundPlacement::widget)
             .activityBackgroundTint(std::nullopt)
             .activityBackgroundTint(Color::black())
             .activitySystemActionForegroundColor(std::nullopt)
             .activitySystemActionForegroundColor(Color::white())},
        {"views behind and in front",
         Text("x")
             .background(RoundedRectangle(5).fill(Color::system(SystemColor::blue)))
             .overlay(VStack({Text("y"), ContainerRelativeShape().strokeBorder(
                                             Color::system(SystemColor::clear), 2)}),
                      Alignment::topTrailing)
             .background(EmptyView(), Alignment::bottomLeading)},
        {"sizing and drawing effects", Image("leaf.fill")
                                           .resizable()
                                           .scaledToFit()
                                           .aspectRatio(1.5, ContentMode::fill)
                                           .fixedSize(false, true)
                                           .fixedSize()
                                           .opacity(0.35)},
        {"named colours and the tint",
         Circle()
             .strokeBorder(Color::system(SystemColor::teal).opacity(0.2),
                           StrokeStyle{.lineWidth = 3, .dash = {1, 2}})
             .foregroundColor(Color::system(SystemColor::secondary))
             .tint(Color::system(SystemColor::green).opacity(0.5).opacity(0.3))
             .tint(Color::sRGB(0.1, 0.2, 0.3))},
        {"progress", VStack({ProgressView(0.3), ProgressView(-2, 0, Text("Steps"))})},
        {"tabular figures",
         Text("12:30")
             .font(Font::caption().monospacedDigit())
             .font(Font::system(20, FontWeight::bold, FontDesign::rounded).monospacedDigit())},
    };
}

Shape shapeOf(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::rectangle:
            return Rectangle();
        case ShapeKind::roundedRectangle:
            return RoundedRectangle(3);
        case ShapeKind::circle:
            return Circle();
        case ShapeKind::capsule:
            return Capsule();
        case ShapeKind::containerRelative:
            return ContainerRelativeShape();
    }
    return Rectangle();
}

// One view per name in each table a tree uses, made from the table, so that a new value is
// covered as soon as it has a name.
template <class E, class Make>
void eachNamed(std::vector<Case>& cases, Make make) {
    for (const auto& [value, name] : Names<E>::all)
        cases.push_back({std::string(name), make(value)});
}

std::vector<Case> nameSamples() {
    std::vector<Case> cases;
    const View text = Text("a");
    eachNamed<HorizontalAlignment>(cases, [&](auto v) { return VStack(v, 1, {text}); });
    eachNamed<VerticalAlignment>(cases, [&](auto v) { return HStack(v, std::nullopt, {text}); });
    eachNamed<Alignment>(cases, [&](auto v) {
        return ZStack(v, {text}).frame(1, 2, v).frame(FlexibleFrame{.alignment = v});
    });
    eachNamed<Edge>(cases, [&](auto v) {
        const auto edges = static_cast<EdgeSet>(v);
        return text.padding(edges, 3).background(ShapeStyle::primary(), edges);
    });
    eachNamed<TextStyle>(cases, [&](auto v) {
        return text.font(Font::style(v)).font(Font::style(v).weight(FontWeight::bold));
    });
    eachNamed<FontWeight>(cases,
                          [&](auto v) { return text.fontWeight(v).font(Font::system(9, v)); });
    eachNamed<FontDesign>(cases,
                          [&](auto v) { return text.font(Font::system(9, std::nullopt, v)); });
    eachNamed<HierarchicalShapeStyle>(cases, [&](auto v) {
        return Circle().fill(v).foregroundStyle(v).background(v).containerBackground(
            v, ContainerBackgroundPlacement::widget);
    });
    eachNamed<RoundedCornerStyle>(cases, [&](auto v) {
        return ZStack({Capsule(v), RoundedRectangle(2, v).trim(0, 0.5)});
    });
    eachNamed<LineCap>(cases, [&](auto v) {
        return Circle().stroke(ShapeStyle::primary(), StrokeStyle{.lineCap = v});
    });
    eachNamed<LineJoin>(cases, [&](auto v) {
        return Circle().stroke(ShapeStyle::primary(), StrokeStyle{.lineJoin = v});
    });
    eachNamed<ShapeKind>(cases, [&](auto v) {
        return ZStack({shapeOf(v), shapeOf(v).fill(Color::black()),
                       shapeOf(v).trim(0.5).stroke(ShapeStyle::primary(), 2)});
    });
    eachNamed<LabelStyle>(cases, [&](auto v) { return Label("a", "b").labelStyle(v); });
    eachNamed<GaugeStyle>(cases,
                          [&](auto v) { return Gauge(0.5, 0, 1, text, text).gaugeStyle(v); });
    eachNamed<ContainerBackgroundPlacement>(
        cases, [&](auto v) { return text.containerBackground(Color::black(), v); });
    eachNamed<ConditionalBranch>(cases, [&](auto v) {
        return View(Node{ConditionalNode{v, text}});
    });
    eachNamed<ContentMode>(cases, [&](auto v) { return text.aspectRatio(std::nullopt, v); });
    eachNamed<SystemColor>(cases, [&](auto v) {
        return text.foregroundColor(Color::system(v)).background(Color::system(v).opacity(0.2));
    });
    return cases;
}

// Printed, read back and printed again.
std::string reprinted(const std::string& printed) {
    return toJson(viewFromJson(Json::parse(printed)), -1, kProbe);
}

TEST(TreeReadTest, EveryKindOfNodeAndModifierPrintsTheSameOnceReadBack) {
    for (const auto& c : kindSamples()) {
        SCOPED_TRACE(c.name);
        const std::string printed = toJson(c.view, -1, kProbe);
        EXPECT_EQ(reprinted(printed), printed);
    }
}

TEST(TreeReadTest, EveryNameInTheTablesPrintsTheSameOnceReadBack) {
    for (const auto& c : nameSamples()) {
        SCOPED_TRACE(c.name);
        const std::string printed = toJson(c.view, -1, kProbe);
        EXPECT_NE(printed.find('"' + c.name + '"'), std::string::npos) << printed;
        EXPECT_EQ(reprinted(printed), printed);
    }
}

// The kinds of node and modifier found in `view`, by their place in the variants.
void collectKinds(const View& view, std::set<std::size_t>& nodes,
                  std::set<std::size_t>& modifiers) {
    nodes.insert(view.node().value.index());
    const auto each = [&](const std::vector<View>& views) {
        for (const View& v : views) collectKinds(v, nodes, modifiers);
    };
    if (const auto* n = view.as<VStackNode>()) each(n->children);
    if (const auto* n = view.as<HStackNode>()) each(n->children);
    if (const auto* n = view.as<ZStackNode>()) each(n->children);
    if (const auto* n = view.as<GaugeNode>())
        each({n->label, n->currentValueLabel, n->minimumValueLabel, n->maximumValueLabel});
    if (const auto* n = view.as<GeometryReaderNode>()) each({n->contentFor(kProbe)});
    if (const auto* n = view.as<AnyViewNode>()) each({n->content});
    if (const auto* n = view.as<ConditionalNode>()) each({n->content});
    if (const auto* n = view.as<CustomNode>()) each({n->body});
    if (const auto* n = view.as<ProgressViewNode>()) each({n->label});
    if (const auto* n = view.as<ModifiedNode>()) {
        modifiers.insert(n->modifier.index());
        each({n->content});
        if (const auto* m = std::get_if<BackgroundViewModifier>(&n->modifier))
            each({m->view.view()});
        if (const auto* m = std::get_if<OverlayModifier>(&n->modifier)) each({m->view.view()});
    }
}

TEST(TreeReadTest, TheSamplesHoldEveryKindOfNodeAndModifier) {
    std::set<std::size_t> nodes, modifiers;
    for (const auto& c : kindSamples()) collectKinds(c.view, nodes, modifiers);
    for (std::size_t i = 0; i < std::variant_size_v<decltype(Node::value)>; ++i)
        EXPECT_TRUE(nodes.count(i)) << "no sample of node kind " << i;
    for (std::size_t i = 0; i < std::variant_size_v<Modifier>; ++i)
        EXPECT_TRUE(modifiers.count(i)) << "no sample of modifier kind " << i;
}

TEST(TreeReadTest, PlacesNameEveryNodeByItsMember) {
    const View view = VStack({Text("a").padding(2), Circle().trim(0, 0.5).fill(Color::black())});
    const Json document = {{"tree", Json::parse(toJson(view))}};
    TreePlaces places;
    const View read = viewFromJson(document["tree"], TreePointer("/tree"), &places);
    std::map<std::string, std::size_t> kinds;
    for (const auto& [node, at] : places) kinds[at.to_string()] = node->value.index();
    const auto kind = [](Node node) { return node.value.index(); };
    EXPECT_EQ(kinds, (std::map<std::string, std::size_t>{
                         {"/tree", kind({VStackNode{}})},
                         {"/tree/children/0", kind({ModifiedNode{}})},
                         {"/tree/children/0/content", kind({TextNode{TextContent{std::string()}}})},
                         {"/tree/children/1", kind({ShapeNode{Circle(), {}, {}}})},
                     }));
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places.back().first, &read.node());
}

// What is shown is the tree's "text": an edit of it alone is not undone by the key beside it.
TEST(TreeReadTest, ATextEditedAloneIsReadAsItsTextVerbatim) {
    const struct {
        const char* name;
        View view;
        const char* shown;
        const char* expected;
    } cases[] = {
        {"text", Text(LocalizedStringKey::interpolating("", 3, " kcal")), "4 kcal",
         R"({"type":"Text","text":"4 kcal","verbatim":"4 kcal"})"},
        {"label title", Label("50%", "tag"), "60%",
         R"({"type":"Label","title":{"text":"60%","key":"60%%","arguments":[]},
             "systemImage":"tag"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json tree = Json::parse(toJson(c.view));
        Json& text = tree.contains("title") ? tree["title"]["text"] : tree["text"];
        text = c.shown;
        EXPECT_EQ(Json::parse(toJson(viewFromJson(tree))), Json::parse(c.expected));
    }
}

TEST(TreeReadTest, TreesThatAreNotViewTreesAreNamedWhereTheyGoWrong) {
    const Json empty = {{"type", "EmptyView"}};
    const Json deep = [] {
        Json tree = {{"type", "EmptyView"}};
        for (int i = 0; i < kMaxTreeDepth; ++i) tree = {{"type", "AnyView"}, {"content", tree}};
        return tree;
    }();
    const struct {
        const char* name;
        Json tree;
        const char* message;
    } cases[] = {
        {"no type", {{"text", "a"}}, "not a view tree:  has no \"type\""},
        {"a gradient of no colours",
         {{"type", "fill"},
          {"style",
           {{"linearGradient",
             {{"colors", Json::array()},
              {"startPoint", {{"x", 0}, {"y", 0}}},
              {"endPoint", {{"x", 1}, {"y", 0}}}}}}},
          {"fillStyle", {{"eoFill", false}, {"antialiased", true}}},
          {"content", {{"type", "Capsule"}, {"style", "circular"}}}},
         "not a view tree: /style/linearGradient/colors is not 1 to 64 colours"},
        {"not an object", Json::array({1}), "not a view tree:  has no \"type\""},
        {"a type that is not text", {{"type", 3}}, "not a view tree: /type is not a string"},
        {"an unknown view",
         {{"type", "Marquee"}},
         "not a view tree:  has an unknown type \"Marquee\""},
        {"a bad name deep inside",
         {{"type", "VStack"},
          {"alignment", "center"},
          {"spacing", nullptr},
          {"children",
           {{{"type", "HStack"},
             {"alignment", "middle"},
             {"children", Json::array()},
             {"spacing", 2}}}}},
         "not a view tree: /children/0/alignment is not a known name: \"middle\""},
        {"a name of another table",
         {{"type", "padding"},
          {"edges", {"top", "center"}},
          {"insets", {{"top", 0}, {"leading", 0}, {"bottom", 0}, {"trailing", 0}}},
          {"content", empty}},
         "not a view tree: /edges/1 is not a known name: \"center\""},
        {"a number as text",
         {{"type", "frame"},
          {"width", "wide"},
          {"height", nullptr},
          {"alignment", "center"},
          {"content", empty}},
         "not a view tree: /width is not a number"},
        {"a line limit past any count",
         {{"type", "lineLimit"}, {"limit", 1e300}, {"content", empty}},
         "not a view tree: /limit is not a whole number of lines"},
        {"children that are not a list",
         {{"type", "ZStack"}, {"alignment", "center"}, {"children", empty}},
         "not a view tree: /children is not a list"},
        {"a shape that is not one",
         {{"type", "fill"}, {"style", nullptr}, {"fillStyle", Json::object()}, {"content", empty}},
         "not a view tree: /content is not a shape"},
        {"a fill rule that is not a flag",
         {{"type", "fill"},
          {"style", nullptr},
          {"fillStyle", {{"eoFill", "yes"}}},
          {"content", {{"type", "Circle"}}}},
         "not a view tree: /fillStyle/eoFill is not true or false"},
        {"a design given to a text style",
         {{"type", "font"}, {"font", {{"style", "body"}, {"design", "serif"}}}, {"content", empty}},
         "not a view tree: /font gives a design to a text style"},
        {"nested too deep", deep, "views deep"},
        {"a colour the system has no name for",
         {{"type", "foregroundColor"},
          {"color", {{"system", "chartreuse"}, {"opacity", 1}}},
          {"content", empty}},
         "not a view tree: /color/system is not a known name: \"chartreuse\""},
        {"a named colour with an opacity that is not a number",
         {{"type", "tint"},
          {"color", {{"system", "blue"}, {"opacity", "half"}}},
          {"content", empty}},
         "not a view tree: /color/opacity is not a number"},
        {"a fixed size that is not a flag",
         {{"type", "fixedSize"}, {"horizontal", 1}, {"vertical", true}, {"content", empty}},
         "not a view tree: /horizontal is not true or false"},
        {"an overlay without its view",
         {{"type", "overlay"}, {"alignment", "center"}, {"content", empty}},
         "not a view tree:  has no \"view\""},
        {"a bad view behind",
         {{"type", "backgroundView"},
          {"view", {{"type", "Marquee"}}},
          {"alignment", "center"},
          {"content", empty}},
         "not a view tree: /view has an unknown type \"Marquee\""},
        {"a content mode of another kind",
         {{"type", "aspectRatio"},
          {"ratio", nullptr},
          {"contentMode", "stretch"},
          {"content", empty}},
         "not a view tree: /contentMode is not a known name: \"stretch\""},
        {"a progress view without its total",
         {{"type", "ProgressView"}, {"value", 0.5}, {"label", empty}},
         "not a view tree:  has no \"total\""},
        {"a border around what is not a shape",
         {{"type", "strokeBorder"},
          {"style", nullptr},
          {"strokeStyle", Json::object()},
          {"content", empty}},
         "not a view tree: /content is not a shape"},
        {"tabular figures that are not a flag",
         {{"type", "font"},
          {"font", {{"size", 12}, {"monospacedDigit", "yes"}}},
          {"content", empty}},
         "not a view tree: /font/monospacedDigit is not true or false"},
        {"a resizable image that is not a flag",
         {{"type", "Image"}, {"systemName", "leaf"}, {"resizable", 0}},
         "not a view tree: /resizable is not true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            viewFromJson(c.tree);
            ADD_FAILURE() << "read";
        } catch (const TreeReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The deepest tree allowed is read.
    EXPECT_NO_THROW(viewFromJson(deep["content"]));
}

// A tree written by hand may leave out a named colour's opacity: it is the colour as named.
TEST(TreeReadTest, ANamedColourWithoutAnOpacityIsTheColourItself) {
    const Json tree = {{"type", "foregroundColor"},
                       {"color", {{"system", "blue"}}},
                       {"content", {{"type", "EmptyView"}}}};
    EXPECT_EQ(viewFromJson(tree), EmptyView().foregroundColor(Color::system(SystemColor::blue)));
}

}  // namespace
}  // namespace toolkit
