#include "platform/toolkit/type_table.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "platform/toolkit/pixel_grid.hpp"

namespace toolkit {
namespace {

TEST(TypeTableTest, TextStylesResolveToTheHostsSizesAndWeights) {
    const struct {
        Font font;
        ResolvedFont want;
    } cases[] = {
        {Font::caption(), {12, FontWeight::regular}},
        {Font::caption2(), {11, FontWeight::regular}},
        {Font::footnote(), {13, FontWeight::regular}},
        {Font::subheadline(), {15, FontWeight::regular}},
        {Font::body(), {17, FontWeight::regular}},
        {Font::headline(), {17, FontWeight::semibold}},
        {Font::title3(), {20, FontWeight::regular}},
        {Font::largeTitle(), {34, FontWeight::regular}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.size);
        EXPECT_EQ(resolveFont(c.font), c.want);
    }
}

TEST(TypeTableTest, AWeightInTheFontWinsOverTheOneAroundIt) {
    const struct {
        const char* name;
        Font font;
        std::optional<FontWeight> around;
        FontWeight want;
    } cases[] = {
        {"fontWeight() around a style", Font::caption(), FontWeight::bold, FontWeight::bold},
        {"fontWeight() around the headline", Font::headline(), FontWeight::light,
         FontWeight::light},
        {"the font's own weight", Font::system(12, FontWeight::heavy), FontWeight::light,
         FontWeight::heavy},
        {"nothing given", Font::system(12), std::nullopt, FontWeight::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveFont(c.font, c.around).weight, c.want);
    }
    EXPECT_EQ(resolveFont(Font::system(20, {}, FontDesign::rounded)).design, FontDesign::rounded);
    EXPECT_EQ(resolveFont(Font::caption()).design, FontDesign::standard);
}

TEST(TypeTableTest, SystemSizesThatCannotBeShapedFallBackOrAreCapped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double given, want;
    } cases[] = {{9.5, 9.5}, {0, 17}, {-4, 17}, {nan, 17}, {inf, 17}, {5000, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(resolveFont(Font::system(c.given)).size, c.want);
    }
}

TEST(PixelGridTest, LayoutRoundsUpToAThirdOfAPointWithoutGrowingOnNoise) {
    const struct {
        double given, want;
    } cases[] = {
        {0, 0}, {14, 14}, {14.000000001, 14}, {14.1, 14 + 1.0 / 3}, {2.0 / 3, 2.0 / 3}, {-0.2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_DOUBLE_EQ(kLayoutGrid.ceil(c.given), c.want);
    }
}

TEST(PixelGridTest, DrawingSnapsEdgesToTheNearestDevicePixel) {
    const PixelGrid twice{2};
    EXPECT_EQ(twice.nearest(1.26), 1.5);
    EXPECT_EQ(twice.nearest(1.24), 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(twice.nearest(inf), inf);
    // The size follows from the snapped edges, so neighbours meet with neither gap nor overlap.
    const PixelGrid once{1};
    const Rect left = once.snapped({0.3, 0.2, 5.2, 10.1});
    const Rect right = once.snapped({5.5, 0.2, 4.7, 10.1});
    EXPECT_EQ(left, (Rect{0, 0, 6, 10}));
    EXPECT_EQ(left.maxX(), right.x);
    EXPECT_EQ(right, (Rect{6, 0, 4, 10}));
}

}  // namespace
}  // namespace toolkit
