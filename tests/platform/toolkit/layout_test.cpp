#include "platform/toolkit/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/type_table.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A rectangle whose frames are easy to pick out: the nth element called `name`.
struct Expected {
    std::string name;
    int occurrence;
    Rect frame;
};

struct LayoutCase {
    std::string name;
    View view;
    ProposedSize proposal;
    Size size;
    std::vector<Expected> frames;
};

View box(double width, double height) {
    return Rectangle().fill(Color::black()).frame(width, height);
}

void expectFrames(const LayoutCase& test) {
    SCOPED_TRACE(test.name);
    LayoutResult result = layout(test.view, test.proposal);
    EXPECT_NEAR(result.size.width, test.size.width, 1e-9);
    EXPECT_NEAR(result.size.height, test.size.height, 1e-9);
    for (const Expected& expected : test.frames) {
        SCOPED_TRACE(expected.name + " #" + std::to_string(expected.occurrence));
        std::vector<const LayoutElement*> found = result.named(expected.name);
        ASSERT_GT(found.size(), static_cast<std::size_t>(expected.occurrence));
        const Rect& frame = found[static_cast<std::size_t>(expected.occurrence)]->frame;
        EXPECT_NEAR(frame.x, expected.frame.x, 1e-9);
        EXPECT_NEAR(frame.y, expected.frame.y, 1e-9);
        EXPECT_NEAR(frame.width, expected.frame.width, 1e-9);
        EXPECT_NEAR(frame.height, expected.frame.height, 1e-9);
    }
}

TEST(StackLayoutTest, SharesSpaceByFlexibilitySpacingAndAlignment) {
    const LayoutCase cases[] = {
        {"spacer between two boxes takes what is left, no gap beside it",
         VStack({box(40, 20), Spacer(), box(40, 30)}),
         {100, 200},
         {40, 200},
         {{"Spacer", 0, {20, 20, 0, 150}}, {"Rectangle", 1, {0, 170, 40, 30}}}},
        {"ring between spacers is sized first, spacers share the rest",
         HStack({Spacer(), box(96, 96), Spacer()}),
         {142, 96},
         {142, 96},
         {{"Spacer", 0, {0, 48, 23, 0}},
          {"frame", 0, {23, 0, 96, 96}},
          {"Spacer", 1, {119, 48, 23, 0}}}},
        {"spacers keep their minimum when the row is too narrow",
         HStack({Spacer(), box(96, 96), Spacer()}),
         {110, 96},
         {112, 96},
         {{"frame", 0, {8, 0, 96, 96}}, {"Spacer", 1, {104, 48, 8, 0}}}},
        {"least flexible first: a capped frame before an unbounded one",
         HStack(VerticalAlignment::center, 0,
                {View(Rectangle()).frame(FlexibleFrame{.maxWidth = 100}),
                 View(Rectangle()).frame(FlexibleFrame{.minWidth = 100})}),
         {150, 10},
         {175, 10},
         {{"Rectangle", 0, {0, 0, 75, 10}}, {"Rectangle", 1, {75, 0, 100, 10}}}},
        {"equal shapes split evenly",
         HStack(VerticalAlignment::center, 0, {Rectangle(), Rectangle(), Rectangle()}),
         {300, 50},
         {300, 50},
         {{"Rectangle", 2, {200, 0, 100, 50}}}},
        {"default gap of 8 between ordinary views, explicit spacing otherwise",
         HStack(VerticalAlignment::top, std::nullopt,
                {box(10, 10), box(10, 30),
                 HStack(VerticalAlignment::bottom, 3, {box(5, 5), box(5, 15)})}),
         {200, 100},
         {49, 30},
         {{"Rectangle", 1, {18, 0, 10, 30}},
          {"HStack", 1, {36, 0, 13, 15}},
          {"Rectangle", 2, {36, 10, 5, 5}},
          {"Rectangle", 3, {44, 0, 5, 15}}}},
        {"leading alignment in a VStack",
         VStack(HorizontalAlignment::leading, 4, {box(20, 10), box(50, 10)}),
         {100, 100},
         {50, 24},
         {{"Rectangle", 0, {0, 0, 20, 10}}, {"Rectangle", 1, {0, 14, 50, 10}}}},
        {"an empty view and an empty branch take no place and no gap",
         HStack({box(10, 10), EmptyView(), ConditionalContent::second(EmptyView()), box(10, 10)}),
         {100, 10},
         {28, 10},
         {{"Rectangle", 1, {18, 0, 10, 10}}}},
        {"without a proposal a stack takes its children's ideal sizes",
         HStack(VerticalAlignment::center, 0, {Circle(), box(7, 7)}),
         {},
         {17, 10},
         {{"Circle", 0, {0, 0, 10, 10}}, {"Rectangle", 0, {10, 1.5, 7, 7}}}},
    };
    for (const LayoutCase& test : cases) expectFrames(test);
}

TEST(FrameLayoutTest, FixedFlexibleAndPaddedFrames) {
    const LayoutCase cases[] = {
        {"padding insets the proposal and the content",
         View(Rectangle()).padding(10),
         {100, 50},
         {100, 50},
         {{"Rectangle", 0, {10, 10, 80, 30}}}},
        {"padding on some edges only",
         View(Rectangle()).padding(EdgeSet::leading | EdgeSet::top, 6),
         {100, 50},
         {100, 50},
         {{"Rectangle", 0, {6, 6, 94, 44}}}},
        {"a fixed frame centres smaller content",
         box(20, 10).frame(60, 40),
         {300, 300},
         {60, 40},
         {{"Rectangle", 0, {20, 15, 20, 10}}}},
        {"a fixed frame aligns content to its corner",
         box(20, 10).frame(60, 40, Alignment::bottomTrailing),
         {300, 300},
         {60, 40},
         {{"Rectangle", 0, {40, 30, 20, 10}}}},
        {"a 58 frame inside a 48 frame overflows evenly",
         Circle().stroke(Color::white(), 7).frame(58, 58).frame(48, 48),
         {100, 100},
         {48, 48},
         {{"frame", 1, {-5, -5, 58, 58}}, {"Circle", 0, {-5, -5, 58, 58}}}},
        {"a frame with one side given passes the other through",
         View(Rectangle()).frame(30, std::nullopt),
         {100, 70},
         {30, 70},
         {{"Rectangle", 0, {0, 0, 30, 70}}}},
        {"a negative width is no width",
         View(Capsule()).frame(-12.5, 6),
         {100, 100},
         {0, 6},
         {{"Capsule", 0, {0, 0, 0, 6}}}},
        {"a non-finite width is no width",
         View(Capsule()).frame(std::nan(""), 6),
         {100, 100},
         {0, 6},
         {{"Capsule", 0, {0, 0, 0, 6}}}},
        {"max width infinity takes the offered width, content at the leading edge",
         box(40, 20).frame(FlexibleFrame{.maxWidth = kInfinity, .alignment = Alignment::leading}),
         {200, 100},
         {200, 20},
         {{"Rectangle", 0, {0, 0, 40, 20}}}},
        {"a max width caps a shape",
         View(Rectangle()).frame(FlexibleFrame{.maxWidth = 50}),
         {200, 10},
         {50, 10},
         {{"Rectangle", 0, {0, 0, 50, 10}}}},
        {"min and max clamp the proposal whatever the content",
         box(10, 10).frame(
             FlexibleFrame{.minWidth = 30, .maxWidth = 60, .minHeight = 30, .maxHeight = 60}),
         {100, 20},
         {60, 30},
         {{"Rectangle", 0, {25, 10, 10, 10}}}},
        {"an ideal width answers a missing proposal",
         View(Rectangle()).frame(FlexibleFrame{.idealWidth = 44}),
         {std::nullopt, 10},
         {44, 10},
         {{"Rectangle", 0, {0, 0, 44, 10}}}},
    };
    for (const LayoutCase& test : cases) expectFrames(test);
}

TEST(ZStackLayoutTest, AlignsChildrenInTheUnionOfTheirSizes) {
    struct Case {
        Alignment alignment;
        Point small;
    };
    const Case cases[] = {
        {Alignment::center, {40, 25}}, {Alignment::topLeading, {0, 0}},
        {Alignment::leading, {0, 25}}, {Alignment::bottomTrailing, {80, 50}},
        {Alignment::top, {40, 0}},     {Alignment::trailing, {80, 25}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(toString(test.alignment)));
        LayoutResult result =
            layout(ZStack(test.alignment, {box(100, 60), box(20, 10)}), {300, 300});
        EXPECT_EQ(result.size, (Size{100, 60}));
        const Rect& small = result.named("Rectangle")[1]->frame;
        EXPECT_EQ((Point{small.x, small.y}), test.small);
    }
}

TEST(GeometryReaderLayoutTest, BuildsContentForTheSizeItIsGiven) {
    std::vector<Size> seen;
    View reader = GeometryReader([&seen](Size size) -> View {
        seen.push_back(size);
        return ZStack(Alignment::leading,
                      {Capsule().fill(Color::white()),
                       Capsule().fill(Color::black()).frame(size.width * 0.25, std::nullopt)});
    });
    LayoutResult result = layout(
        VStack(HorizontalAlignment::leading, 0, {reader.frame(std::nullopt, 6)}), {152, 300});

    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (Size{152, 6}));
    EXPECT_EQ(result.named("GeometryReader")[0]->frame, (Rect{0, 0, 152, 6}));
    EXPECT_EQ(result.named("Capsule")[1]->frame, (Rect{0, 0, 38, 6}));
}

TEST(LayoutResultTest, PreOrderWithSubtreeEndsAndDepths) {
    LayoutResult result = layout(VStack({View(Rectangle()).padding(2), Circle()}), {50, 50});
    ASSERT_EQ(result.elements.size(), 4u);
    EXPECT_EQ(result.elements[0].name, "VStack");
    EXPECT_EQ(result.elements[0].end, 4u);
    EXPECT_EQ(result.elements[1].name, "padding");
    EXPECT_EQ(result.elements[1].end, 3u);
    EXPECT_EQ(result.elements[2].depth, 2);
    EXPECT_EQ(result.elements[3].name, "Circle");
    EXPECT_EQ(result.elements[3].depth, 1);
}

TEST(LayoutResultTest, HostCentresTheRootInItsContentRect) {
    LayoutResult result = layoutIn(box(20, 10), Rect{16, 16, 126, 126});
    EXPECT_EQ(result.named("Rectangle")[0]->frame, (Rect{69, 74, 20, 10}));
}

TEST(EnvironmentTest, ModifiersFlowDownAndInnerOnesWin) {
    Environment host;
    host.primary = Color::black();
    View tree =
        VStack({
                   Text("a"),
                   Text("b").foregroundStyle(ShapeStyle::secondary()),
                   Text("c").font(Font::caption()).fontWeight(FontWeight::bold),
                   Text("d").font(Font::headline()),
                   Circle(),
                   Circle().fill(ShapeStyle::secondary()).foregroundColor(Color::sRGB(1, 0, 0)),
               })
            .foregroundStyle(ShapeStyle::primary());
    LayoutResult result = layout(tree, {200, 400}, host);

    std::vector<const LayoutElement*> texts = result.named("Text");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0]->color, Color::black());
    EXPECT_EQ(texts[0]->text->font, (ResolvedFont{17, FontWeight::regular, FontDesign::standard}));
    EXPECT_EQ(texts[1]->color, Color::black().opacity(0.6));
    EXPECT_EQ(texts[2]->text->font, (ResolvedFont{12, FontWeight::bold, FontDesign::standard}));
    EXPECT_EQ(texts[3]->text->font, (ResolvedFont{17, FontWeight::semibold, FontDesign::standard}));
    std::vector<const LayoutElement*> circles = result.named("Circle");
    EXPECT_EQ(circles[0]->color, Color::black());
    EXPECT_EQ(circles[1]->color, Color::sRGB(1, 0, 0).opacity(0.6));
}

TEST(EnvironmentTest, HostDrawnStylesAreReportedNotLaidOut) {
    const Color tint = Color::sRGB(0.1, 0.2, 0.3, 0.5);
    View tree =
        box(10, 10)
            .containerBackground(ShapeStyle::secondary(), ContainerBackgroundPlacement::widget)
            .activityBackgroundTint(tint)
            .activitySystemActionForegroundColor(std::nullopt);
    LayoutResult result = layout(tree, {100, 100});

    EXPECT_EQ(result.size, (Size{10, 10}));
    ASSERT_TRUE(result.containerBackground.has_value());
    EXPECT_EQ(result.containerBackground->color, Color::white().opacity(0.6));
    EXPECT_EQ(result.activityBackgroundTint, std::optional<std::optional<Color>>(tint));
    ASSERT_TRUE(result.activitySystemActionForegroundColor.has_value());
    EXPECT_FALSE(result.activitySystemActionForegroundColor->has_value());
    EXPECT_FALSE(layout(box(1, 1), {}).containerBackground.has_value());
}

TEST(LabelLayoutTest, IconThenTitleOnOneLineSizedFromTheFont) {
    View label = Label("Калории", "flame.fill")
                     .font(Font::caption())
                     .fontWeight(FontWeight::semibold)
                     .labelStyle(LabelStyle::titleAndIcon);
    LayoutResult result = layout(label, {200, 50});
    const Rect icon = result.named("Image")[0]->frame;
    const Rect title = result.named("Text")[0]->frame;

    EXPECT_NEAR(icon.width, 0.9 * 12, 1e-9);
    EXPECT_NEAR(icon.height, 1.12 * 12, 1e-9);
    EXPECT_NEAR(title.x, icon.maxX() + 6, 1e-9);  // half an em between them
    EXPECT_NEAR(title.height, 14 + 1.0 / 3, 1e-9);
    // The icon's bottom a little below the title's baseline; the row holds both.
    EXPECT_NEAR(icon.maxY() - 0.03 * 12, title.y + kAscent * 12, 1e-9);
    EXPECT_NEAR(icon.y, 0, 1e-9);
    EXPECT_NEAR(result.size.height, std::max(icon.maxY(), title.maxY()), 1e-9);
    EXPECT_EQ(result.named("Text")[0]->text->font.weight, FontWeight::semibold);
    EXPECT_NEAR(result.size.width, title.maxX(), 1e-9);

    LayoutResult narrow = layout(label, {40, 50});
    EXPECT_EQ(narrow.named("Text")[0]->text->lines.size(), 1u);
    EXPECT_TRUE(narrow.named("Text")[0]->text->truncated);
    EXPECT_LE(narrow.size.width, 40 + 1e-9);
}

TEST(GaugeLayoutTest, ValuePastItsBoundsIsClampedAndLabelsSitInPlace) {
    struct Case {
        double value;
        double fraction;
    };
    const Case cases[] = {{0.25, 0.25}, {-0.4, 0}, {1.7, 1}, {std::nan(""), 0}, {1, 1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.value);
        View gauge = Gauge(test.value, 0, 1, Image("flame.fill"), Text("750"))
                         .gaugeStyle(GaugeStyle::accessoryCircular);
        LayoutResult result = layout(gauge, {72, 72});
        const LayoutElement& element = *result.named("Gauge")[0];
        EXPECT_DOUBLE_EQ(element.gauge->fraction, test.fraction);
        EXPECT_NEAR(element.gauge->lineWidth, 0.085 * 72, 1e-9);

        const Rect value = result.named("Text")[0]->frame;
        EXPECT_NEAR(value.center().x, 36, 1e-9);
        EXPECT_NEAR(value.center().y, 34, 1e-9);
        const Rect icon = result.named("Image")[0]->frame;
        EXPECT_NEAR(icon.center().x, 36, 1e-9);
        EXPECT_NEAR(icon.maxY(), 72 - element.gauge->lineWidth / 2, 1e-9);
    }
}

TEST(GaugeLayoutTest, AFigureTooWideShrinksOnOneLineInsideTheRing) {
    View gauge =
        Gauge(0.5, 0, 1, Image("flame.fill"), Text::verbatim("1234567890").minimumScaleFactor(0.5))
            .gaugeStyle(GaugeStyle::accessoryCircular);
    LayoutResult result = layout(gauge, {72, 72});
    const LayoutElement& figure = *result.named("Text")[0];
    const PlacedGauge& ring = *result.named("Gauge")[0]->gauge;
    EXPECT_EQ(figure.text->lines.size(), 1u);
    EXPECT_LT(figure.text->scale, 1);
    EXPECT_EQ(figure.text->font.design, FontDesign::rounded);
    EXPECT_LE(figure.frame.width, 2 * ring.radius - ring.lineWidth);
}

TEST(LayeredLayoutTest, LayersTakeTheContentsSizeAndSizingModifiersChangeTheProposal) {
    const View layerSquare = View(Capsule()).frame(10, 10);
    const LayoutCase cases[] = {
        {"a background shape is the content's size, the content keeps its own",
         box(40, 20).background(Capsule().fill(Color::black())),
         {100, 100},
         {40, 20},
         {{"background", 0, {0, 0, 40, 20}}, {"Capsule", 0, {0, 0, 40, 20}}}},
        {"a smaller layer sits where its alignment puts it",
         box(40, 20).overlay(layerSquare, Alignment::bottomTrailing),
         {100, 100},
         {40, 20},
         {{"overlay", 0, {0, 0, 40, 20}}, {"Capsule", 0, {30, 10, 10, 10}}}},
        {"a larger layer overflows about its alignment and leaves the size alone",
         box(20, 20).background(View(Capsule()).frame(40, 30), Alignment::topLeading),
         {100, 100},
         {20, 20},
         {{"Capsule", 0, {0, 0, 40, 30}}}},
        {"a layer takes the content's size, not the proposal",
         View(Capsule()).frame(FlexibleFrame{.maxWidth = 60}).overlay(Circle()),
         {100, 30},
         {60, 30},
         {{"Circle", 0, {0, 0, 60, 30}}}},
        {"fixedSize proposes nothing: a shape takes its ideal size",
         View(Capsule()).fixedSize(),
         {100, 100},
         {10, 10},
         {{"Capsule", 0, {0, 0, 10, 10}}}},
        {"fixedSize on one axis keeps the other's proposal",
         View(Capsule()).fixedSize(true, false),
         {100, 70},
         {10, 70},
         {{"Capsule", 0, {0, 0, 10, 70}}}},
        {"fixedSize of a fixed frame changes nothing",
         box(30, 12).fixedSize(),
         {5, 5},
         {30, 12},
         {{"Rectangle", 0, {0, 0, 30, 12}}}},
        {"a border stroke keeps the shape's frame",
         Circle().strokeBorder(Color::black(), 6).frame(30, 20),
         {100, 100},
         {30, 20},
         {{"Circle", 0, {0, 0, 30, 20}}}},
        {"a ratio fits inside the proposal",
         View(Capsule()).aspectRatio(2, ContentMode::fit),
         {100, 100},
         {100, 50},
         {{"Capsule", 0, {0, 0, 100, 50}}}},
        {"a ratio fills beyond the proposal",
         View(Capsule()).aspectRatio(2, ContentMode::fill),
         {100, 100},
         {200, 100},
         {{"Capsule", 0, {0, 0, 200, 100}}}},
        {"without a ratio, the content's ideal shape is kept",
         box(30, 10)
             .frame(FlexibleFrame{.idealWidth = 30,
                                  .maxWidth = kInfinity,
                                  .idealHeight = 10,
                                  .maxHeight = kInfinity})
             .scaledToFit(),
         {60, 60},
         {60, 20},
         {{"Rectangle", 0, {15, 5, 30, 10}}}},
        {"a resizable symbol takes its frame",
         Image("leaf.fill").resizable().frame(30, 44),
         {100, 100},
         {30, 44},
         {{"Image", 0, {0, 0, 30, 44}}}},
    };
    for (const LayoutCase& test : cases) expectFrames(test);
}

TEST(LayeredLayoutTest, TheLayerBehindIsRecordedBeforeTheContentAndTheOneInFrontAfter) {
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "background" : "overlay");
        const View view =
            behind ? box(40, 20).background(Capsule()) : box(40, 20).overlay(Capsule());
        const LayoutResult result = layout(view, {100, 100});
        const auto index = [&](const char* name) {
            return result.named(name)[0] - result.elements.data();
        };
        EXPECT_EQ(index("Capsule") < index("Rectangle"), behind);
    }
}

TEST(ProgressLayoutTest, TheBarSpansTheWidthUnderItsLabelFilledByValueOverTotal) {
    const struct {
        const char* name;
        View view;
        ProposedSize proposal;
        Size size;
        Rect bar;
        double fraction;
    } cases[] = {
        {"a bare bar is four points high across the width",
         ProgressView(0.25),
         {200, 100},
         {200, 4},
         {0, 0, 200, 4},
         0.25},
        {"a label stands above the bar",
         ProgressView(3, 4, box(30, 12)),
         {150, 100},
         {150, 20},
         {0, 16, 150, 4},
         0.75},
        {"past the total is full", ProgressView(7, 4), {50, 10}, {50, 4}, {0, 0, 50, 4}, 1},
        {"below zero is empty", ProgressView(-1), {50, 10}, {50, 4}, {0, 0, 50, 4}, 0},
        {"no total is empty", ProgressView(1, 0), {50, 10}, {50, 4}, {0, 0, 50, 4}, 0},
        {"no number is empty", ProgressView(std::nan(""), 1), {50, 10}, {50, 4}, {0, 0, 50, 4}, 0},
        {"offered no width it is as wide as its label",
         ProgressView(0.5, 1, box(30, 12)),
         {std::nullopt, std::nullopt},
         {30, 20},
         {0, 16, 30, 4},
         0.5},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const LayoutResult result = layout(test.view, test.proposal);
        EXPECT_EQ(result.size, test.size);
        const LayoutElement& element = *result.named("ProgressView")[0];
        ASSERT_TRUE(element.progress);
        EXPECT_EQ(element.progress->bar, test.bar);
        EXPECT_DOUBLE_EQ(element.progress->fraction, test.fraction);
        if (auto label = result.named("Rectangle"); !label.empty()) {
            EXPECT_EQ(label[0]->frame, (Rect{0, 0, 30, 12}));
        }
    }
}

TEST(GaugeLayoutTest, TheCapacityRingCentresItsOneLabel) {
    const struct {
        const char* name;
        View currentValueLabel;
        Rect centred;  // of the Capsule
        bool labelShown;
    } cases[] = {
        {"the current value's label when given",
         View(Capsule()).frame(20, 8),
         {26, 32, 20, 8},
         false},
        {"else the gauge's label", EmptyView(), {31, 31, 10, 10}, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const View label = test.labelShown ? View(View(Capsule()).frame(10, 10)) : View(Circle());
        const View gauge = Gauge(0.25, 0, 1, label, test.currentValueLabel)
                               .gaugeStyle(GaugeStyle::accessoryCircularCapacity);
        const LayoutResult result = layout(gauge, {72, 72});
        EXPECT_EQ(result.size, (Size{72, 72}));
        const PlacedGauge& ring = *result.named("Gauge")[0]->gauge;
        EXPECT_TRUE(ring.closed);
        EXPECT_NEAR(ring.lineWidth, 0.085 * 72, 1e-9);
        EXPECT_DOUBLE_EQ(ring.fraction, 0.25);
        ASSERT_EQ(result.named("Capsule").size(), 1u);
        EXPECT_EQ(result.named("Capsule")[0]->frame, test.centred);
        EXPECT_TRUE(result.named("Circle").empty());  // never shown beside the value
    }
}

TEST(GaugeLayoutTest, TheBoundsLabelsStandInsideTheOpenRingsEnds) {
    const View gauge = Gauge(0.5, 0, 1, EmptyView(), EmptyView(), View(Capsule()).frame(6, 4),
                             View(Circle()).frame(8, 4))
                           .gaugeStyle(GaugeStyle::accessoryCircular);
    const LayoutResult result = layout(gauge, {100, 100});
    const PlacedGauge& ring = *result.named("Gauge")[0]->gauge;
    EXPECT_TRUE(ring.wideOpening);
    // The ends are at 8 and 4 o'clock; each label's outer edge 2 pt inside the end's round cap,
    // its middle a line width below the ends' middle.
    const double reach = ring.radius * std::sqrt(3.0) / 2;
    const double inside = ring.lineWidth / 2 + 2;
    const Rect minimum = result.named("Capsule")[0]->frame;
    const Rect maximum = result.named("Circle")[0]->frame;
    EXPECT_NEAR(minimum.x, 50 - reach + inside, 1e-9);
    EXPECT_NEAR(maximum.maxX(), 50 + reach - inside, 1e-9);
    for (const Rect& label : {minimum, maximum})
        EXPECT_NEAR(label.center().y, 50 + ring.radius / 2 + ring.lineWidth, 1e-9);
}

TEST(GaugeLayoutTest, OnAnAppsScreenTheGaugeKeepsItsOwnSize) {
    // Proposed 100 x 100 on its own, the style keeps its 58-pt ring with 5.5-pt lines; in a widget
    // it fills the family's square; proposed less, it shrinks with its lines.
    struct Case {
        bool standalone;
        double proposed;
        double side, lineWidth;
    };
    const Case cases[] = {{true, 100, 58, 5.5}, {false, 100, 100, 8.5}, {true, 29, 29, 2.75}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.standalone << " " << test.proposed);
        Environment environment;
        environment.standalone = test.standalone;
        const LayoutResult result = layout(
            Gauge(0.5, 0, 1, EmptyView(), EmptyView()).gaugeStyle(GaugeStyle::accessoryCircular),
            {test.proposed, test.proposed}, environment);
        EXPECT_EQ(result.size, (Size{test.side, test.side}));
        EXPECT_NEAR(result.named("Gauge")[0]->gauge->lineWidth, test.lineWidth, 1e-9);
    }
}

TEST(LayeredLayoutTest, NamedColoursAreResolvedInTheSchemeWhenLaidOut) {
    const View view = ZStack({Capsule().fill(Color::system(SystemColor::blue)),
                              View(Circle()).foregroundColor(Color::system(SystemColor::red)),
                              ProgressView(0.5).tint(Color::system(SystemColor::orange))});
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(toString(scheme));
        Environment environment;
        environment.colorScheme = scheme;
        const LayoutResult result = layout(view, {50, 50}, environment);
        EXPECT_EQ(result.named("Capsule")[0]->color,
                  Color::system(SystemColor::blue).resolved(scheme));
        EXPECT_EQ(result.named("Circle")[0]->color,
                  Color::system(SystemColor::red).resolved(scheme));
        const LayoutElement& bar = *result.named("ProgressView")[0];
        EXPECT_EQ(bar.color, Color::system(SystemColor::orange).resolved(scheme));
        EXPECT_EQ(bar.progress->track, systemFill(scheme));
        for (const LayoutElement& element : result.elements)
            EXPECT_EQ(element.color.systemName(), std::nullopt) << element.name;
    }
}

}  // namespace
TEST(StackLayoutTest, TextsPaddedOnlyAcrossKeepTheirSpacingAsLinesOfText) {
    // Two texts stacked sit as lines of one paragraph (no gap between their line boxes); padding
    // across keeps that, padding above or below is a view's edge and takes the default 8 pt.
    struct Case {
        const char* name;
        EdgeInsets insets;
        double gap;  // from the first text's bottom to the second's top
    };
    const Case cases[] = {
        {"unpadded", {}, 0},
        {"padded across", {0, 6, 0, 6}, 0},
        {"padded below", {0, 0, 2, 0}, 2 + 8},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const View stack = VStack({Text::verbatim("50").font(Font::system(22)).padding(test.insets),
                                   Text::verbatim("km/h").padding(test.insets)});
        const LayoutResult result = layout(stack, ProposedSize{});
        const auto texts = result.named("Text");
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_NEAR(texts[1]->frame.y - texts[0]->frame.maxY(), test.gap, 1e-9);
    }
}

}  // namespace toolkit
