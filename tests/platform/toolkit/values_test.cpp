#include <gtest/gtest.h>

#include <numbers>

#include "platform/toolkit/color.hpp"
#include "platform/toolkit/font.hpp"
#include "platform/toolkit/geometry.hpp"

namespace toolkit {
namespace {

TEST(ColorTest, OpacityMultipliesAndKeepsComponents) {
    EXPECT_EQ(Color::white().opacity(0.55), Color::sRGB(1, 1, 1, 0.55));
    EXPECT_EQ(Color::black().opacity(0.55).opacity(), 0.55);

    Color half = Color::sRGB(0.2, 0.4, 0.6, 0.5);
    Color quarter = half.opacity(0.5);
    EXPECT_EQ(quarter.red(), 0.2);
    EXPECT_EQ(quarter.green(), 0.4);
    EXPECT_EQ(quarter.blue(), 0.6);
    EXPECT_EQ(quarter.opacity(), 0.25);
    EXPECT_EQ(half.opacity(), 0.5) << "opacity(factor) must not change the original";
}

TEST(ShapeStyleTest, ColorOrHierarchicalLevel) {
    ShapeStyle fromColor = Color::white();
    ASSERT_NE(fromColor.color(), nullptr);
    EXPECT_EQ(*fromColor.color(), Color::white());
    EXPECT_FALSE(fromColor.hierarchical());

    EXPECT_EQ(ShapeStyle::secondary().color(), nullptr);
    EXPECT_EQ(ShapeStyle::secondary().hierarchical(), HierarchicalShapeStyle::secondary);
    EXPECT_NE(ShapeStyle::secondary(), ShapeStyle::primary());
}

TEST(FontTest, WeightIsKeptOnlyWhenGiven) {
    Font title = Font::title3().weight(FontWeight::bold);
    EXPECT_EQ(title.textStyle(), TextStyle::title3);
    EXPECT_EQ(title.weight(), FontWeight::bold);
    EXPECT_FALSE(title.size());
    EXPECT_FALSE(title.design());
    EXPECT_FALSE(Font::title3().weight());

    Font plain = Font::system(26);
    EXPECT_EQ(plain.size(), 26);
    EXPECT_FALSE(plain.weight());
    EXPECT_FALSE(plain.design());
    EXPECT_NE(plain, Font::system(26, FontWeight::regular));

    Font rounded = Font::system(26, FontWeight::light, FontDesign::rounded);
    Font heavier = rounded.weight(FontWeight::heavy);
    EXPECT_EQ(heavier.weight(), FontWeight::heavy);
    EXPECT_EQ(heavier.design(), FontDesign::rounded);
    EXPECT_EQ(heavier.size(), 26);
    EXPECT_EQ(heavier, Font::system(26, FontWeight::heavy, FontDesign::rounded));
}

TEST(AngleTest, QuarterTurnsAreExact) {
    EXPECT_EQ(Angle::degrees(-90).radians(), -1.5707963267948966);
    EXPECT_EQ(Angle::degrees(180).radians(), std::numbers::pi);
    EXPECT_EQ(Angle::radians(std::numbers::pi / 2).degrees(), 90);
    EXPECT_EQ(Angle::degrees(-90), Angle::radians(-std::numbers::pi / 2));
}

}  // namespace
}  // namespace toolkit
