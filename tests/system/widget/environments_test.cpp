// The nutrition widget's views in the phone's environments: tinted colours, text sizes, and the
// medium widget at the largest text size.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/toolkit/layout.hpp"
#include "widget/nutrition_presentations.hpp"

namespace quillon {
namespace {

using toolkit::Color;
using toolkit::DynamicTypeSize;
using toolkit::ElementKind;
using toolkit::Environment;
using toolkit::LayoutResult;
using toolkit::WidgetRenderingMode;

const NutritionWidgetSnapshot kDay{500, 2000, 45, 120, 30, 70, 100, 250, 1797022800};

LayoutResult medium(const Environment& environment) {
    return toolkit::layout(MediumNutritionView{kDay},
                           toolkit::ProposedSize::exactly({338 - 32, 158 - 32}), environment);
}

// The hue of a colour as its components, opacity left out.
std::tuple<double, double, double> hueOf(Color c) {
    return {c.red(), c.green(), c.blue()};
}

TEST(WidgetEnvironmentsTest, AccentedModeLeavesTheArcTrackAndBarsOneHueApartFromOpacity) {
    Environment accented;
    accented.widgetRenderingMode = WidgetRenderingMode::accented;
    for (const auto& [name, environment, hues] :
         {std::tuple{"fullColor", Environment{}, std::size_t{5}},
          std::tuple{"accented", accented, std::size_t{1}}}) {
        SCOPED_TRACE(name);
        const LayoutResult laid = medium(environment);
        std::set<std::tuple<double, double, double>> shapeHues;
        std::set<double> opacities;
        for (const auto& e : laid.elements) {
            if (e.kind != ElementKind::shape) continue;
            shapeHues.insert(hueOf(e.color));
            opacities.insert(e.color.opacity());
        }
        // Full colour: orange arc, white track, blue, yellow and green bars. Accented: one hue,
        // the arc and bars opaque against the faint tracks.
        EXPECT_EQ(shapeHues.size(), hues);
        EXPECT_GE(opacities.size(), 2u);
    }
}

TEST(WidgetEnvironmentsTest, AccentGroupTakesTheTintAndTheRestStaysMonochrome) {
    Environment accented;
    accented.widgetRenderingMode = WidgetRenderingMode::accented;
    accented.tint = Color::sRGB(0.9, 0.2, 0.4);
    const toolkit::View view =
        toolkit::HStack({toolkit::View(toolkit::Circle())
                             .foregroundColor(Color::sRGB(0.2, 0.62, 0.86))
                             .widgetAccentable(),
                         toolkit::View(toolkit::Circle())
                             .foregroundColor(Color::sRGB(0.2, 0.62, 0.86).opacity(0.5))});
    const LayoutResult laid =
        toolkit::layout(view, toolkit::ProposedSize::exactly({100, 40}), accented);
    const auto circles = laid.named("Circle");
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0]->color, accented.tint);
    EXPECT_EQ(circles[1]->color, Color::white().opacity(0.5));
}

TEST(WidgetEnvironmentsTest, MediumWidgetAtTheLargestTextSizeTruncatesInsteadOfWidening) {
    Environment largest;
    largest.dynamicTypeSize = DynamicTypeSize::accessibility5;
    const LayoutResult laid = medium(largest);
    // The bar column is given its share of the width and keeps to it: texts are cut with an
    // ellipsis rather than drawn past the widget's right edge.
    int truncated = 0;
    for (const auto& e : laid.elements) {
        if (e.kind != ElementKind::text) continue;
        truncated += e.text->truncated;
        EXPECT_LE(e.frame.x + e.frame.width, 338 - 32 + 1e-6) << e.text->text;
    }
    EXPECT_GT(truncated, 0);
    EXPECT_LE(laid.size.width, 338 - 32 + 1e-6);
}

TEST(WidgetEnvironmentsTest, BarTextsAtTheLargestTextSizeKeepToTheirFirstLine) {
    // Three 40-point bar rows do not fit the column's height, so the last ones are offered no
    // height at all: each text then shows its first line, cut with an ellipsis, and never a
    // word broken over lines there is no room for.
    Environment largest;
    largest.dynamicTypeSize = DynamicTypeSize::accessibility5;
    for (const toolkit::Size widget : {toolkit::Size{338, 158}, toolkit::Size{321, 148}}) {
        SCOPED_TRACE(widget.width);
        const LayoutResult laid = toolkit::layout(
            MediumNutritionView{kDay},
            toolkit::ProposedSize::exactly({widget.width - 32, widget.height - 32}), largest);
        for (const auto* text : laid.named("Text")) {
            SCOPED_TRACE(text->text->text);
            ASSERT_EQ(text->text->lines.size(), 1u);
            const std::string& line = text->text->lines[0];
            if (line != text->text->text) {
                EXPECT_TRUE(line.ends_with("\u2026")) << line;
            }
        }
    }
}

}  // namespace
}  // namespace quillon
