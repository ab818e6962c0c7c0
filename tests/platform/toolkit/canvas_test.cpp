#include "platform/toolkit/canvas.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/toolkit/render.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {
namespace {

TEST(CanvasTest, ACanvasThatCannotBeMadeIsAnErrorTheCallerGets) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Size points;
        double scale;
        DrawingError::Kind kind;
    } cases[] = {
        {"zero scale", {10, 10}, 0, DrawingError::Kind::badScale},
        {"negative scale", {10, 10}, -2, DrawingError::Kind::badScale},
        {"NaN scale", {10, 10}, nan, DrawingError::Kind::badScale},
        {"infinite scale", {10, 10}, inf, DrawingError::Kind::badScale},
        {"wider than a surface holds", {1e6, 10}, 3, DrawingError::Kind::tooLarge},
        {"one pixel too tall", {10, 32768}, 1, DrawingError::Kind::tooLarge},
        {"a NaN side", {nan, 10}, 1, DrawingError::Kind::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result<Canvas> made = Canvas::makeRaster(c.points, c.scale);
        ASSERT_FALSE(made.ok());
        EXPECT_EQ(made.error().kind, c.kind);
        EXPECT_FALSE(made.error().message.empty());
    }
}

TEST(CanvasTest, PixelsCoverThePointsAtTheScaleAndAtLeastOne) {
    const struct {
        Size points;
        double scale;
        int width, height;
    } cases[] = {
        {{158, 158}, 3, 474, 474},
        {{52.33, 36.67}, 3, 157, 111},
        {{0, 0}, 2, 1, 1},
        {{32767, 1}, 1, 32767, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Result<Canvas> made = Canvas::makeRaster(c.points, c.scale);
        ASSERT_TRUE(made.ok()) << made.error().message;
        Canvas canvas = std::move(made).value();
        Bitmap image = canvas.takeImage();
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
    }
}

TEST(CanvasTest, ARotationAboutAnAnchorThatIsNowhereStillLetsTheRestDraw) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Color red(1, 0, 0, 1);
    for (UnitPoint anchor : {UnitPoint{nan, 0.5}, UnitPoint{0.5, inf}, UnitPoint::center}) {
        SCOPED_TRACE(anchor.x);
        const View turned =
            View(Rectangle()).rotationEffect(Angle::degrees(30), anchor).frame(10, 10);
        const View drawnAfter = View(Rectangle().fill(red)).frame(20, 20);
        RenderResult result =
            render(ZStack({turned, drawnAfter}), RenderRequest{.canvas = {20, 20}, .scale = 1});
        const auto corner = result.image.pixel(1, 1);
        EXPECT_EQ(corner.red, 255);
        EXPECT_EQ(corner.alpha, 255);
    }
}

TEST(CanvasTest, ADashPatternThatCannotBeDrawnStrokesSolidAndLetsTheRestDraw) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> patterns[] = {{-3}, {0, 0}, {4, -1}, {nan}, {4, 2}, {}};
    for (const std::vector<double>& dash : patterns) {
        SCOPED_TRACE(::testing::PrintToString(dash));
        const View ring =
            View(Circle().stroke(Color(0, 0, 1, 1),
                                 StrokeStyle{.lineWidth = 2, .dash = dash, .dashPhase = nan}))
                .frame(10, 10);
        const View drawnAfter = View(Rectangle().fill(Color(1, 0, 0, 1))).frame(20, 20);
        RenderResult result =
            render(ZStack({ring, drawnAfter}), RenderRequest{.canvas = {20, 20}, .scale = 1});
        EXPECT_EQ(result.image.pixel(1, 1).red, 255);
        EXPECT_EQ(result.image.pixel(1, 1).alpha, 255);
    }
}

}  // namespace
}  // namespace toolkit
