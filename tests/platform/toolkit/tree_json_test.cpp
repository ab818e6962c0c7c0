#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/toolkit/tree_json.hpp"

namespace toolkit {
namespace {

// Ordered so that member order is compared too; numbers compare by value (58 == 58.0).
using Json = nlohmann::ordered_json;

Json printed(const View& view, Size probe = {100, 100}) {
    return Json::parse(toJson(view, -1, probe));
}

TEST(TreeJsonTest, SmallTreeGolden) {
    View ring =
        ZStack(Alignment::center,
               {
                   Circle().stroke(Color::white().opacity(0.25), StrokeStyle{.lineWidth = 6}),
                   Circle()
                       .trim(0, 0.25)
                       .stroke(ShapeStyle::secondary(),
                               StrokeStyle{.lineWidth = 6, .lineCap = LineCap::round})
                       .rotationEffect(Angle::degrees(-90)),
                   VStack(HorizontalAlignment::center, 2,
                          {
                              Image("flame.fill").font(Font::caption2()),
                              Text(LocalizedStringKey::interpolating("", 1200, " / ", 2000))
                                  .font(Font::system(26, FontWeight::bold, FontDesign::rounded)),
                              Text::verbatim("ккал"),
                          }),
               });
    View tree = ring.frame(58, 58).padding(4);

    Json expected = Json::parse(R"({
      "type": "padding",
      "edges": ["top", "leading", "bottom", "trailing"],
      "insets": {"top": 4, "leading": 4, "bottom": 4, "trailing": 4},
      "content": {
        "type": "frame", "width": 58, "height": 58, "alignment": "center",
        "content": {
          "type": "ZStack", "alignment": "center",
          "children": [
            {"type": "stroke",
             "style": {"red": 1, "green": 1, "blue": 1, "opacity": 0.25},
             "strokeStyle": {"lineWidth": 6, "lineCap": "butt", "lineJoin": "miter",
                             "miterLimit": 10, "dash": [], "dashPhase": 0},
             "content": {"type": "Circle"}},
            {"type": "rotationEffect",
             "angle": {"radians": -1.5707963267948966},
             "anchor": {"x": 0.5, "y": 0.5},
             "content": {
               "type": "stroke",
               "style": {"hierarchical": "secondary"},
               "strokeStyle": {"lineWidth": 6, "lineCap": "round", "lineJoin": "miter",
                               "miterLimit": 10, "dash": [], "dashPhase": 0},
               "content": {"type": "trim", "from": 0, "to": 0.25,
                           "content": {"type": "Circle"}}}},
            {"type": "VStack", "alignment": "center", "spacing": 2,
             "children": [
               {"type": "font", "font": {"style": "caption2"},
                "content": {"type": "Image", "systemName": "flame.fill"}},
               {"type": "font", "font": {"size": 26, "weight": "bold", "design": "rounded"},
                "content": {"type": "Text", "text": "1200 / 2000", "key": "%lld / %lld",
                            "arguments": [1200, 2000]}},
               {"type": "Text", "text": "ккал", "verbatim": "ккал"}
             ]}
          ]
        }
      }
    })");
    EXPECT_EQ(printed(tree), expected) << printed(tree).dump(2);
}

TEST(TreeJsonTest, NodeAndValueForms) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        View view;
        const char* expected;
    };
    const Case cases[] = {
        {"infinity in a flexible frame",
         Spacer().frame(FlexibleFrame{.maxWidth = inf, .alignment = Alignment::leading}),
         R"({"type":"flexibleFrame","minWidth":null,"idealWidth":null,"maxWidth":"infinity",
             "minHeight":null,"idealHeight":null,"maxHeight":null,"alignment":"leading",
             "content":{"type":"Spacer","minLength":null}})"},
        {"default spacing and a fixed-size system font without weight",
         HStack({Text("a").font(Font::system(12))}),
         R"({"type":"HStack","alignment":"center","spacing":null,"children":[
             {"type":"font","font":{"size":12},
              "content":{"type":"Text","text":"a","key":"a","arguments":[]}}]})"},
        {"text style with weight and standard design",
         EmptyView()
             .font(Font::title3().weight(FontWeight::bold))
             .font(Font::system(9.5, std::nullopt, FontDesign::standard)),
         R"({"type":"font","font":{"size":9.5,"design":"default"},
             "content":{"type":"font","font":{"style":"title3","weight":"bold"},
                        "content":{"type":"EmptyView"}}})"},
        {"label", Label(LocalizedStringKey::interpolating("", -5, " г"), "leaf.fill"),
         R"({"type":"Label","title":{"text":"-5 г","key":"%lld г","arguments":[-5]},
             "systemImage":"leaf.fill"})"},
        {"gauge with default end labels",
         Gauge(0.3, 0, 1, Text::verbatim("Б"), Text::verbatim("30"))
             .gaugeStyle(GaugeStyle::accessoryCircular),
         R"({"type":"gaugeStyle","style":"accessoryCircular","content":{
             "type":"Gauge","value":0.3,"lowerBound":0,"upperBound":1,
             "label":{"type":"Text","text":"Б","verbatim":"Б"},
             "currentValueLabel":{"type":"Text","text":"30","verbatim":"30"},
             "minimumValueLabel":{"type":"EmptyView"},
             "maximumValueLabel":{"type":"EmptyView"}}})"},
        {"shapes and fill",
         ZStack(Alignment::bottomTrailing,
                {Capsule(RoundedCornerStyle::continuous),
                 RoundedRectangle(8).fill(Color::black(), FillStyle{.eoFill = true})}),
         R"({"type":"ZStack","alignment":"bottomTrailing","children":[
             {"type":"Capsule","style":"continuous"},
             {"type":"fill","style":{"red":0,"green":0,"blue":0,"opacity":1},
              "fillStyle":{"eoFill":true,"antialiased":true},
              "content":{"type":"RoundedRectangle","cornerRadius":8,"style":"circular"}}]})"},
        {"environment modifiers",
         Text::verbatim("x")
             .lineLimit(1)
             .lineLimit(std::nullopt)
             .minimumScaleFactor(0.5)
             .fontWeight(FontWeight::semibold)
             .labelStyle(LabelStyle::titleAndIcon),
         R"({"type":"labelStyle","style":"titleAndIcon","content":
             {"type":"fontWeight","weight":"semibold","content":
             {"type":"minimumScaleFactor","factor":0.5,"content":
             {"type":"lineLimit","limit":null,"content":
             {"type":"lineLimit","limit":1,"content":
             {"type":"Text","text":"x","verbatim":"x"}}}}}})"},
        {"background and host modifiers",
         EmptyView()
             .background(ShapeStyle::secondary(), EdgeSet::top | EdgeSet::bottom)
             .containerBackground(Color::black(), ContainerBackgroundPlacement::widget)
             .activityBackgroundTint(std::nullopt)
             .activitySystemActionForegroundColor(Color::white()),
         R"({"type":"activitySystemActionForegroundColor",
             "color":{"red":1,"green":1,"blue":1,"opacity":1},"content":
             {"type":"activityBackgroundTint","color":null,"content":
             {"type":"containerBackground","style":{"red":0,"green":0,"blue":0,"opacity":1},
              "placement":"widget","content":
             {"type":"background","style":{"hierarchical":"secondary"},
              "ignoresSafeAreaEdges":["top","bottom"],"content":{"type":"EmptyView"}}}}})"},
        {"conditional and type-erased content", AnyView(ConditionalContent::second(Spacer(4))),
         R"({"type":"AnyView","content":{"type":"_ConditionalContent","branch":"second",
             "content":{"type":"Spacer","minLength":4}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printed(c.view), Json::parse(c.expected)) << printed(c.view).dump();
    }
}

TEST(TreeJsonTest, GeometryReaderPrintsContentForTheProbe) {
    GeometryReader reader([](Size size) { return View(Spacer()).frame(size.width / 2, 7); });
    EXPECT_EQ(printed(reader), Json::parse(R"({"type":"GeometryReader",
        "probe":{"width":100,"height":100},
        "content":{"type":"frame","width":50,"height":7,"alignment":"center",
                   "content":{"type":"Spacer","minLength":null}}})"));
    EXPECT_EQ(printed(reader, {320, 40})["content"]["width"], 160);
}

struct Badge {
    static constexpr std::string_view viewName = "Badge";
    std::string symbol;
    View body() const { return Image(symbol); }
};

TEST(TreeJsonTest, CustomViewPrintsNameAndBody) {
    EXPECT_EQ(printed(Badge{"flame.fill"}),
              Json::parse(R"({"type":"Badge","body":{"type":"Image","systemName":"flame.fill"}})"));
}

TEST(TreeJsonTest, IndentOnlyChangesWhitespace) {
    View view = VStack({Text("a"), Spacer()}).padding(1);
    std::string compact = toJson(view);
    std::string indented = toJson(view, 2);
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    EXPECT_NE(indented.find('\n'), std::string::npos);
    EXPECT_EQ(Json::parse(compact), Json::parse(indented));
}

}  // namespace
}  // namespace toolkit
