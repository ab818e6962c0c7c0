#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/canvas.hpp"
#include "platform/toolkit/render.hpp"
#include "platform/toolkit/symbols.hpp"
#include "platform/toolkit/type_table.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {
namespace {

const Color kRed = Color::sRGB(1, 0, 0);
const Color kBlue = Color::sRGB(0, 0, 1);

RenderResult draw(const View& view, Size canvas, double scale = 2) {
    return render(view, RenderRequest{.canvas = canvas, .scale = scale});
}

// The pixel under a point, in points.
Rgba at(const RenderResult& result, double x, double y, double scale = 2) {
    return result.image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

// The pixel on a circle about (50, 50) at a screen angle, clockwise from 3 o'clock.
Rgba onRing(const RenderResult& result, double radius, double degrees) {
    double radians = degrees * std::numbers::pi / 180;
    return at(result, 50 + radius * std::cos(radians), 50 + radius * std::sin(radians));
}

TEST(ShapeDrawingTest, TrimmedArcRunsClockwiseFromItsStart) {
    struct Case {
        std::string name;
        double rotation;
        double to;
        std::vector<double> inked;  // screen angles
        std::vector<double> clear;
    };
    const Case cases[] = {
        {"a quarter from 3 o'clock", 0, 0.25, {45}, {-45, 135, -135}},
        {"a quarter from 12 o'clock", -90, 0.25, {-45, -80, -10}, {45, 135, -135}},
        {"half from 12 o'clock", -90, 0.5, {-45, 45}, {135, -135}},
        {"three quarters from 12 o'clock", -90, 0.75, {-45, 45, 135}, {-135}},
        {"nothing, not even a cap's dot", -90, 0, {}, {-90, -45, 45, 135, -135}},
        {"the whole ring", -90, 1, {-90, -45, 45, 135, -135}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        View ring = Circle()
                        .trim(0, test.to)
                        .stroke(kRed, StrokeStyle{.lineWidth = 10, .lineCap = LineCap::round})
                        .rotationEffect(Angle::degrees(test.rotation))
                        .frame(80, 80);
        RenderResult result = draw(ring, {100, 100});
        for (double angle : test.inked) {
            SCOPED_TRACE("inked at " + std::to_string(angle));
            EXPECT_EQ(onRing(result, 40, angle), (Rgba{255, 0, 0, 255}));
        }
        for (double angle : test.clear) {
            SCOPED_TRACE("clear at " + std::to_string(angle));
            EXPECT_EQ(onRing(result, 40, angle).alpha, 0);
        }
    }
}

TEST(ShapeDrawingTest, StrokeIsCentredOnTheOutline) {
    RenderResult result = draw(Circle().stroke(kRed, 10).frame(80, 80), {100, 100});
    EXPECT_EQ(onRing(result, 44, 30).alpha, 255);  // outside the circle's frame edge
    EXPECT_EQ(onRing(result, 36, 30).alpha, 255);
    EXPECT_EQ(onRing(result, 46, 30).alpha, 0);
    EXPECT_EQ(onRing(result, 34, 30).alpha, 0);
    EXPECT_EQ(at(result, 50, 50).alpha, 0);
}

TEST(ShapeDrawingTest, BarsFillFromTheLeadingEdge) {
    auto bar = [](double fraction) {
        return GeometryReader([fraction](Size size) -> View {
                   return ZStack(Alignment::leading,
                                 {Capsule().fill(kBlue.opacity(0.5)),
                                  Capsule().fill(kRed).frame(size.width * fraction, std::nullopt)});
               })
            .frame(200, 6);
    };
    struct Case {
        double fraction;
        double redUpTo;  // points from the leading edge
    };
    const Case cases[] = {{0.25, 50}, {0.9, 180}, {-0.3, 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.fraction);
        RenderResult result = draw(bar(test.fraction), {200, 6});
        for (double x : {4.0, 20.0, 45.0, 60.0, 120.0, 175.0, 190.0}) {
            SCOPED_TRACE(x);
            Rgba pixel = at(result, x, 3);
            if (x < test.redUpTo - 3) {
                EXPECT_EQ(pixel, (Rgba{255, 0, 0, 255}));
            } else if (x > test.redUpTo + 3) {
                EXPECT_EQ(pixel, (Rgba{0, 0, 255, 128}));
            }
        }
    }
}

TEST(StyleDrawingTest, SecondaryIsThePrimaryAtSixtyPercent) {
    struct Case {
        std::string name;
        Color primary;
        View view;
        Rgba expected;
    };
    const Case cases[] = {
        {"on the dark default",
         Color::white(),
         Rectangle().fill(ShapeStyle::secondary()),
         {255, 255, 255, 153}},
        {"with a host primary",
         Color::black(),
         Rectangle().fill(ShapeStyle::secondary()),
         {0, 0, 0, 153}},
        {"of a foreground colour",
         Color::white(),
         View(Rectangle()).foregroundStyle(ShapeStyle::secondary()).foregroundColor(kRed),
         {255, 0, 0, 153}},
        {"a background behind",
         Color::white(),
         Rectangle().fill(Color::white().opacity(0)).frame(10, 10).background(kBlue),
         {0, 0, 255, 255}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RenderRequest request{.canvas = {10, 10}, .scale = 1};
        request.environment.primary = test.primary;
        RenderResult result = render(test.view, request);
        EXPECT_EQ(result.image.pixel(5, 5), test.expected);
    }
}

int inkedPixels(const Bitmap& image) {
    int count = 0;
    for (std::uint32_t pixel : image.pixels) count += (pixel >> 24) > 0 ? 1 : 0;
    return count;
}

TEST(SymbolDrawingTest, FlameHasBodyAndCutOutAndUnknownNamesShowAPlaceholder) {
    const Size flame = symbolSize("flame.fill", 40);
    EXPECT_NEAR(flame.width, 36, 1e-9);
    EXPECT_NEAR(flame.height, 44.8, 1e-9);
    RenderResult drawn =
        draw(Image("flame.fill").font(Font::system(40)).foregroundColor(kRed), flame, 1);
    auto unit = [&](double x, double y) { return at(drawn, x * flame.width, y * flame.height, 1); };
    EXPECT_EQ(unit(0.55, 0.35), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(unit(0.5, 0.97), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(unit(0.52, 0.78).alpha, 0);  // the cut-out
    EXPECT_EQ(unit(0.05, 0.1).alpha, 0);   // outside, beside the tip

    RenderResult unknown = draw(Image("no.such.symbol").font(Font::system(40)), {40, 40}, 1);
    EXPECT_EQ(symbolSize("no.such.symbol", 40), (Size{40, 40}));
    EXPECT_GT(inkedPixels(unknown.image), 200);
    EXPECT_EQ(at(unknown, 20, 20, 1).alpha, 255);  // where the cross meets
}

// The inked rows and columns of one region of a picture, in pixels.
struct Ink {
    int top = -1, bottom = -1;  // first and last inked row
    int widestRun = 0;          // the longest run of mostly inked pixels in row `runRow`
};

Ink inkIn(const Bitmap& image, int fromX, int toX, int runRow = -1) {
    Ink ink;
    for (int y = 0; y < image.height; ++y) {
        int run = 0;
        for (int x = std::max(fromX, 0); x < std::min(toX, image.width); ++x) {
            const int alpha = image.pixel(x, y).alpha;
            if (alpha >= 128) {
                if (ink.top < 0) ink.top = y;
                ink.bottom = y;
            }
            run = alpha >= 128 ? run + 1 : 0;
            if (y == runRow) ink.widestRun = std::max(ink.widestRun, run);
        }
    }
    return ink;
}

TEST(FaceDrawingTest, RoundedFiguresStandAtTheSystemFigureHeightWithABoldLikeTheStandards) {
    // At 100 pt and one pixel a point, the platform's figures are 70.5 pixels tall (its cap
    // height); the stem of a bold "1" is as wide in either design.
    const Font rounded = Font::system(100, FontWeight::bold, FontDesign::rounded);
    const Font standard = Font::system(100, FontWeight::bold);
    RenderResult four = draw(Text("4").font(rounded).foregroundColor(kRed), {100, 130}, 1);
    Ink figure = inkIn(four.image, 0, four.image.width);
    EXPECT_NEAR(figure.bottom - figure.top + 1, 100 * kCapHeight, 1.5);

    auto stem = [&](const Font& font) {
        RenderResult one = draw(Text("1").font(font).foregroundColor(kRed), {100, 130}, 1);
        Ink whole = inkIn(one.image, 0, one.image.width);
        return inkIn(one.image, 0, one.image.width, (whole.top + whole.bottom) / 2).widestRun;
    };
    const int roundedStem = stem(rounded);
    const int standardStem = stem(standard);
    EXPECT_NEAR(roundedStem, standardStem, 0.1 * standardStem)
        << "rounded " << roundedStem << " px, standard " << standardStem << " px";
}

TEST(SymbolDrawingTest, ALabelsIconStandsOnItsTitlesBaseline) {
    // Ten pixels a point. The title has no descender, so its ink ends on the baseline; the
    // flame's round bottom dips half a point below it, as the platform draws it.
    constexpr double kScale = 10;
    struct Case {
        Font font;
        double size;
    };
    const Case cases[] = {{Font::caption(), 12}, {Font::title3(), 20}, {Font::system(40), 40}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.size);
        View label = Label("Белки", "flame.fill")
                         .font(test.font)
                         .fontWeight(FontWeight::semibold)
                         .foregroundColor(kRed)
                         .labelStyle(LabelStyle::titleAndIcon);
        RenderResult result = draw(label, {10 * test.size, 3 * test.size}, kScale);
        const Rect icon = result.layout.named("Image")[0]->frame;
        const Rect title = result.layout.named("Text")[0]->frame;
        Ink flame = inkIn(result.image, static_cast<int>(icon.x * kScale),
                          static_cast<int>(icon.maxX() * kScale));
        Ink text = inkIn(result.image, static_cast<int>(title.x * kScale),
                         static_cast<int>(title.maxX() * kScale));
        ASSERT_GE(flame.bottom, 0);
        ASSERT_GE(text.bottom, 0);
        const double below = (flame.bottom - text.bottom) / kScale;
        EXPECT_GT(below, 0.01 * test.size);
        EXPECT_LT(below, 0.06 * test.size);
        // Taller than the caps, it reaches above them; nothing is cut off at the top.
        EXPECT_LT(flame.top, text.top);
        EXPECT_GT(flame.top, 0);
    }
}

TEST(ShapeDrawingTest, AGradientRunsAcrossTheShapeFromItsStartToItsEnd) {
    // Red at the leading edge to blue at the trailing one, on a 100 x 20 rectangle at 2x.
    const View bar = Rectangle().fill(
        LinearGradient{{Color::sRGB(1, 0, 0), Color::sRGB(0, 0, 1)}, 0, 0.5, 1, 0.5});
    RenderResult result = draw(bar.frame(100, 20), {100, 20});
    const Rgba leading = at(result, 0.5, 10), middle = at(result, 50, 10),
               trailing = at(result, 99.5, 10);
    EXPECT_GT(leading.red, 250);
    EXPECT_LT(leading.blue, 5);
    EXPECT_GT(trailing.blue, 250);
    EXPECT_LT(trailing.red, 5);
    EXPECT_NEAR(middle.red, 128, 3);
    EXPECT_NEAR(middle.blue, 128, 3);
    // Down the shape nothing changes.
    EXPECT_EQ(at(result, 50, 1), at(result, 50, 19));
}

TEST(GaugeDrawingTest, MarkerSitsWhereTheValueIsOnAnOpenRing) {
    struct Case {
        double value;
        bool bounds;  // with the bounds' labels, whose opening is wider
        double markerDegrees;
    };
    // The ring opens at the bottom: from 135 degrees (7:30) over the top to 405 (4:30), or with
    // the bounds' labels from 150 (8 o'clock) to 390 (4 o'clock).
    const Case cases[] = {{-2, false, 135}, {0.5, false, 270}, {7, false, 405},
                          {0, true, 150},   {0.5, true, 270},  {1, true, 390}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.value << (test.bounds ? " with bounds" : ""));
        const View bound = test.bounds ? View(Text::verbatim("0")) : View(EmptyView());
        View gauge = Gauge(test.value, 0, 1, EmptyView(), EmptyView(), bound, bound)
                         .gaugeStyle(GaugeStyle::accessoryCircular)
                         .frame(100, 100);
        RenderResult result = draw(gauge, {100, 100});
        const double lineWidth = 8.5;
        const double radius = 50 - lineWidth / 2;
        EXPECT_EQ(onRing(result, radius, test.markerDegrees), (Rgba{255, 255, 255, 255}));
        EXPECT_EQ(onRing(result, radius, 90).alpha, 0);  // the opening
        EXPECT_EQ(onRing(result, radius, test.bounds ? 140 : 125).alpha, 0);
        // In full colour the track is the whole foreground, cut away round the marker: the cut
        // is 2 pt wider than the marker's disc (a line width across) all round.
        const double track = test.markerDegrees == 270 ? 180 : 270;
        EXPECT_EQ(onRing(result, radius, track), (Rgba{255, 255, 255, 255}));
        const double cut = (lineWidth / 2 + 1) / radius * 180 / std::numbers::pi;
        const double towardsTrack = test.markerDegrees < 270 ? 1 : -1;
        EXPECT_EQ(onRing(result, radius, test.markerDegrees + towardsTrack * cut).alpha, 0);
    }
}

TEST(GaugeDrawingTest, TracksAreFadedWhenTheHomeScreenIsTintedOrTheLockScreenVibrant) {
    struct Case {
        WidgetRenderingMode mode;
        GaugeStyle style;
        std::uint8_t trackAlpha;
    };
    const Case cases[] = {
        {WidgetRenderingMode::fullColor, GaugeStyle::accessoryCircular, 255},
        {WidgetRenderingMode::fullColor, GaugeStyle::accessoryCircularCapacity, 89},  // 35 %
        {WidgetRenderingMode::vibrant, GaugeStyle::accessoryCircular, 102},           // 40 %
        {WidgetRenderingMode::vibrant, GaugeStyle::accessoryCircularCapacity, 102},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << toString(test.mode) << " " << toString(test.style));
        Environment environment;
        environment.widgetRenderingMode = test.mode;
        View gauge =
            Gauge(0.25, 0, 1, EmptyView(), EmptyView()).gaugeStyle(test.style).frame(100, 100);
        RenderResult result = render(
            gauge, RenderRequest{.canvas = {100, 100}, .scale = 2, .environment = environment});
        EXPECT_EQ(onRing(result, 50 - 8.5 / 2, 180).alpha, test.trackAlpha);
    }
}

TEST(CanvasTest, BackdropIsPaintedFirstAndClipsTheContent) {
    RenderRequest request{.canvas = {100, 60}, .scale = 2};
    request.backdrop = [](Canvas& canvas, const LayoutResult&) {
        canvas.fillRoundedRect({0, 0, 100, 60}, 20, kBlue);
        canvas.clipRoundedRect({0, 0, 100, 60}, 20);
    };
    RenderResult result = render(Rectangle().fill(kRed).frame(100, 20), request);
    EXPECT_EQ(at(result, 50, 30), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(result, 50, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(result, 1, 1).alpha, 0);
    EXPECT_EQ(result.image.width, 200);
    EXPECT_EQ(result.image.height, 120);
}

TEST(CanvasTest, SVGIsTheSameEveryTime) {
    View tree = VStack({Text("ккал"), Circle().trim(0, 0.3).stroke(kRed, 4).frame(30, 30)});
    RenderRequest request{.canvas = {80, 80}};
    SVGResult first = renderSVG(tree, request);
    SVGResult second = renderSVG(tree, request);
    EXPECT_EQ(first.svg, second.svg);
    EXPECT_NE(first.svg.find("<svg"), std::string::npos);
    EXPECT_NE(first.svg.find("width=\"80px\""), std::string::npos);
    EXPECT_EQ(wrongFaces(first.faces), std::vector<std::string>{});
}

TEST(RobustnessTest, DegenerateValuesLayOutAndDrawWithoutHarm) {
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    const View cases[] = {
        Circle().trim(nan, 0.5).stroke(kRed,
                                       StrokeStyle{.lineWidth = 3, .lineCap = LineCap::round}),
        Circle().trim(0.7, 0.2).trim(0.1, 0.9).stroke(kRed, 3),
        Circle().stroke(kRed, StrokeStyle{.lineWidth = nan}),
        Capsule().trim(0.2, 0.6).stroke(kRed, 2),
        View(Circle()).frame(nan, -3),
        View(Rectangle())
            .frame(FlexibleFrame{.minWidth = nan, .maxWidth = -infinity, .minHeight = infinity}),
        View(Rectangle()).padding(nan).rotationEffect(Angle::radians(nan)),
        Text("x").font(Font::system(nan)),
        Text("x").font(Font::system(1e300)).frame(10, 10),
        Text("").lineLimit(0),
        Text("осталось").minimumScaleFactor(nan).lineLimit(-2).frame(1, 1),
        Text("ккал ккал ккал").minimumScaleFactor(-1).frame(3, 2),
        Gauge(nan, 1, 1, Image("flame.fill"), Text("0")).gaugeStyle(GaugeStyle::accessoryCircular),
        Gauge(0.5, 0, 1, EmptyView(), EmptyView()).frame(0, 0),
        HStack({Spacer(nan), Spacer(-4), Spacer(infinity)}),
        Rectangle().fill(kRed).opacity(nan).opacity(-2),
        View(Capsule()).aspectRatio(nan, ContentMode::fit).aspectRatio(-1, ContentMode::fill),
        View(Capsule()).aspectRatio(infinity, ContentMode::fill).frame(0, 0).scaledToFit(),
        ProgressView(infinity, nan, Text("x")),
        ProgressView(0.5).frame(nan, nan),
        RoundedRectangle(3).strokeBorder(kRed, 1e9),
        ContainerRelativeShape().strokeBorder(kRed, StrokeStyle{.lineWidth = -infinity}),
        Image("leaf.fill").resizable().frame(nan, infinity),
        Gauge(infinity, 0, 1, EmptyView(), EmptyView())
            .gaugeStyle(GaugeStyle::accessoryCircularCapacity),
        HStack({Spacer().fixedSize(), Text("x").fixedSize()})
            .overlay(Spacer())
            .background(Text("y")),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        RenderResult result = draw(cases[i], {20, 20});
        EXPECT_EQ(result.image.width, 40);
        EXPECT_TRUE(std::isfinite(result.layout.size.width));
        EXPECT_TRUE(std::isfinite(result.layout.size.height));
        EXPECT_FALSE(renderSVG(cases[i], RenderRequest{.canvas = {20, 20}}).svg.empty());
    }
    EXPECT_THROW(Canvas::raster({1e6, 10}, 3), std::invalid_argument);
}

TEST(BitmapTest, PNGRoundTripKeepsEveryPixel) {
    // Antialiased edges give every level of alpha, the hard case for premultiplied pixels.
    View tree = ZStack(
        {Circle().fill(kRed.opacity(0.7)), Text("1250").foregroundStyle(ShapeStyle::secondary())});
    Bitmap image = draw(tree.frame(60, 40), {61, 41}, 3).image;
    std::string png = encodePNG(image);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    Bitmap decoded = decodePNG(png);
    EXPECT_EQ(decoded.width, 183);
    EXPECT_EQ(decoded.height, 123);
    EXPECT_EQ(decoded, image);
}

TEST(BitmapTest, EveryEncoderChoiceKeepsEveryPixel) {
    // A drawing with every level of alpha, rows that repeat and rows that do not, and the
    // smallest shapes a filter can get wrong at its edges (one pixel, one column, one row).
    Bitmap drawn =
        draw(ZStack({Circle().fill(kRed.opacity(0.7)), Text("1250")}).frame(40, 20), {41, 21}, 3)
            .image;
    const Bitmap pictures[] = {
        drawn,
        Bitmap{1, 1, {0x80402010}},
        Bitmap{1, 3, {0xFF000000, 0x00000000, 0xFFFFFFFF}},
        Bitmap{4, 1, {0xFF102030, 0xFF102030, 0x7F7F0000, 0x01010101}},
    };
    std::vector<PNGOptions> choices;
    for (PNGFilter filter : {PNGFilter::none, PNGFilter::sub, PNGFilter::up}) {
        choices.push_back({filter, 1, PNGCompressor::picture});
        for (int level : {0, 1, 6, 12}) choices.push_back({filter, level, PNGCompressor::general});
    }
    for (const PNGOptions& options : choices) {
        for (const Bitmap& image : pictures) {
            SCOPED_TRACE(testing::Message()
                         << "filter " << static_cast<int>(options.filter) << " compressor "
                         << static_cast<int>(options.compressor) << " level " << options.level
                         << " size " << image.width << "x" << image.height);
            EXPECT_EQ(decodePNG(encodePNG(image, options)), image);
        }
    }
    EXPECT_THROW(encodePNG(drawn, {PNGFilter::up, 13}), std::invalid_argument);
}

TEST(BitmapTest, BadInputIsRefused) {
    EXPECT_THROW(decodePNG("not a png"), std::runtime_error);
    EXPECT_THROW(encodePNG(Bitmap{}), std::invalid_argument);
    EXPECT_THROW(encodePNG(Bitmap{2, 2, {0, 0, 0}}), std::invalid_argument);
}

TEST(ProgressDrawingTest, TheFillEndsAtValueOverTotalOfTheWidth) {
    const struct {
        const char* name;
        double value;
        double total;
        double filledTo;  // points from the leading edge
    } cases[] = {
        {"a quarter", 0.25, 1, 50},
        {"three of four", 3, 4, 150},
        {"past the end", 9, 4, 200},
        {"nothing yet", 0, 10, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RenderResult result = draw(ProgressView(test.value, test.total).tint(kRed), {200, 4});
        for (double x : {3.0, 30.0, 45.0, 55.0, 100.0, 145.0, 155.0, 197.0}) {
            SCOPED_TRACE(x);
            const Rgba pixel = at(result, x, 2);
            if (x < test.filledTo - 3) {
                EXPECT_EQ(pixel, (Rgba{255, 0, 0, 255}));
            } else if (x > test.filledTo + 3) {
                // The dark scheme's fill: 120, 120, 128 at 36 % (premultiplied pixels round).
                EXPECT_NEAR(pixel.alpha, 92, 1);
                EXPECT_NEAR(pixel.blue, 128, 2);
            }
        }
    }
    // Untinted, it fills with the accent blue of the scheme.
    RenderRequest request{.canvas = {200, 4}, .scale = 2};
    request.environment.colorScheme = ColorScheme::light;
    const RenderResult light = render(ProgressView(1), request);
    EXPECT_EQ(at(light, 100, 2), (Rgba{0, 122, 255, 255}));
}

TEST(ShapeDrawingTest, ABorderStrokeStaysInsideTheFrame) {
    // The frame spans 10...90; a 10 pt line centred on it would reach 5...15.
    const struct {
        const char* name;
        View view;
        std::vector<double> inked;  // x at y = 50
        std::vector<double> clear;
    } cases[] = {
        {"rectangle",
         Rectangle().strokeBorder(kRed, 10).frame(80, 80),
         {11, 18, 82, 89},
         {8, 22, 50, 78, 92}},
        {"circle", Circle().strokeBorder(kRed, 10).frame(80, 80), {11, 18, 89}, {8, 22, 50, 92}},
        {"centred stroke for contrast",
         Rectangle().stroke(kRed, 10).frame(80, 80),
         {6, 14},
         {4, 16, 50}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RenderResult result = draw(test.view, {100, 100});
        for (double x : test.inked) EXPECT_EQ(at(result, x, 50), (Rgba{255, 0, 0, 255})) << x;
        for (double x : test.clear) EXPECT_EQ(at(result, x, 50).alpha, 0) << x;
    }
}

TEST(ShapeDrawingTest, AContainerRelativeShapeNestsItsCornersInTheContainers) {
    const View view = ContainerRelativeShape().fill(kRed).padding(10);
    struct Case {
        const char* name;
        std::optional<ContainerShape> container;
        bool cornerInked;  // just inside the shape's frame at its top-left corner
    };
    const Case cases[] = {
        {"inside a container of radius 30: a radius of 20", ContainerShape{{0, 0, 100, 100}, 30},
         false},
        {"inside a container of radius 11: a radius of 1", ContainerShape{{0, 0, 100, 100}, 11},
         true},
        {"with no container known: a rectangle", std::nullopt, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RenderRequest request{.canvas = {100, 100}, .scale = 2};
        request.environment.container = test.container;
        const RenderResult result = render(view, request);
        EXPECT_EQ(at(result, 13, 13).alpha, test.cornerInked ? 255 : 0);
        EXPECT_EQ(at(result, 50, 11), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(at(result, 8, 50).alpha, 0);
    }
}

TEST(LayerDrawingTest, OverlaysDrawInFrontBackgroundsBehindAndOpacityFadesTheWhole) {
    const struct {
        const char* name;
        View view;
        Rgba middle;
        Rgba corner;  // at (0, 0)
    } cases[] = {
        {"overlay in front",
         Rectangle().fill(kRed).overlay(Rectangle().fill(kBlue).frame(10, 10)),
         {0, 0, 255, 255},
         {255, 0, 0, 255}},
        {"background behind, overflowing",
         Rectangle().fill(kRed).frame(10, 10).background(Rectangle().fill(kBlue).frame(20, 20)),
         {255, 0, 0, 255},
         {0, 0, 255, 255}},
        {"a rounded background as in a badge",
         Text("").frame(20, 20).background(RoundedRectangle(5).fill(kBlue)),
         {0, 0, 255, 255},
         {0, 0, 0, 0}},
        // Drawn as one layer: the red underneath does not show through the faded blue.
        {"opacity of a group",
         ZStack({Rectangle().fill(kRed), Rectangle().fill(kBlue)}).opacity(0.5),
         {0, 0, 255, 128},
         {0, 0, 255, 128}},
        {"opacity nested",
         Rectangle().fill(kBlue).opacity(0.5).opacity(0.5),
         {0, 0, 255, 64},
         {0, 0, 255, 64}},
        {"a named colour keeps its own opacity",
         Rectangle().fill(Color::system(SystemColor::blue).opacity(0.2)),
         {10, 132, 255, 51},
         {10, 132, 255, 51}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RenderRequest request{.canvas = {20, 20}, .scale = 1};
        const RenderResult result = render(test.view, request);
        // Within what premultiplied pixels lose to rounding.
        auto expectClose = [](Rgba pixel, Rgba expected) {
            EXPECT_NEAR(pixel.red, expected.red, 3);
            EXPECT_NEAR(pixel.green, expected.green, 3);
            EXPECT_NEAR(pixel.blue, expected.blue, 3);
            EXPECT_NEAR(pixel.alpha, expected.alpha, 1);
        };
        expectClose(result.image.pixel(10, 10), test.middle);
        expectClose(result.image.pixel(0, 0), test.corner);
        // The vector output goes through the same drawing.
        EXPECT_NE(renderSVG(test.view, request).svg.find("<svg"), std::string::npos);
    }
}

TEST(GaugeDrawingTest, TheCapacityRingFillsClockwiseFromTwelveInTheTint) {
    View gauge = Gauge(0.25, 0, 1, EmptyView(), EmptyView())
                     .gaugeStyle(GaugeStyle::accessoryCircularCapacity)
                     .tint(kRed)
                     .frame(100, 100);
    RenderResult result = draw(gauge, {100, 100});
    const double radius = 50 - 8.5 / 2;
    // From 12 o'clock (-90) a quarter turn to 3 o'clock (0); the rest is the track, in full colour
    // 35 % of the tint, with no opening at the bottom.
    EXPECT_EQ(onRing(result, radius, -60), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(onRing(result, radius, -30), (Rgba{255, 0, 0, 255}));
    for (double degrees : {45.0, 90.0, 180.0, 240.0})
        EXPECT_EQ(onRing(result, radius, degrees), (Rgba{255, 0, 0, 89})) << degrees;
    EXPECT_EQ(at(result, 50, 50).alpha, 0);
}

TEST(GaugeDrawingTest, TheOpenRingTakesTheTint) {
    View gauge = Gauge(0.5, 0, 1, EmptyView(), EmptyView())
                     .gaugeStyle(GaugeStyle::accessoryCircular)
                     .tint(kBlue)
                     .frame(100, 100);
    RenderResult result = draw(gauge, {100, 100});
    const double radius = 50 - 8.5 / 2;
    EXPECT_EQ(onRing(result, radius, 270), (Rgba{0, 0, 255, 255}));  // the marker
    EXPECT_EQ(onRing(result, radius, 180), (Rgba{0, 0, 255, 255}));  // the whole tint
}

TEST(FaceDrawingTest, MonospacedDigitsAreAllOneWidth) {
    auto width = [](const char* digits, Font font) {
        return layout(Text::verbatim(digits).font(font), ProposedSize{}).size.width;
    };
    for (const Font font :
         {Font::body(), Font::system(20, FontWeight::medium, FontDesign::rounded)}) {
        const Font tabular = font.monospacedDigit();
        EXPECT_DOUBLE_EQ(width("1111", tabular), width("0000", tabular));
        EXPECT_DOUBLE_EQ(width("1111", tabular), width("8888", tabular));
    }
    // Without it, the narrow one is narrower: the feature is what makes them even.
    EXPECT_LT(width("1111", Font::body()), width("0000", Font::body()));
}

TEST(SymbolDrawingTest, AResizableSymbolFillsItsFrame) {
    const View fixed = Image("flame.fill").frame(80, 80);
    const View resized = Image("flame.fill").resizable().scaledToFit().frame(80, 80);
    const int small = inkedPixels(draw(fixed, {80, 80}).image);
    const int large = inkedPixels(draw(resized, {80, 80}).image);
    EXPECT_GT(large, 8 * small);
}

}  // namespace
}  // namespace toolkit
