#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/widgetkit/environment.hpp"
#include "style/calories.hpp"
#include "style/palette.hpp"
#include "style/progress_ring.hpp"
#include "system/system_fixture.hpp"
#include "system/widget/tree_support.hpp"
#include "widget/components/macro_bar.hpp"
#include "widget/nutrition_presentations.hpp"
#include "widget/nutrition_widget_view.hpp"

namespace quillon {
namespace {

using testing::Json;
using testing::nodesOfType;
using testing::texts;
using testing::tree;
using widgetkit::WidgetFamily;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

NutritionWidgetSnapshot calories(std::int64_t consumed, std::int64_t goal) {
    return {consumed, goal, 45, 120, 30, 70, 100, 250, 1797022800};
}

// The arc's trim of the one ring in a tree.
double arcTo(const Json& root) {
    auto trims = nodesOfType(root, "trim");
    EXPECT_EQ(trims.size(), 1u);
    return trims.empty() ? -1 : trims[0]["to"].get<double>();
}

TEST(CalorieFiguresTest, RemainingSaturatesInsteadOfOverflowing) {
    struct Case {
        std::int64_t goal, eaten, remaining;
    };
    const Case cases[] = {
        {2000, 500, 1500}, {2000, 2500, 0},    {2000, 2000, 0},   {0, 300, 0},
        {-100, 0, 0},      {1, 0, 1},          {2000, -50, 2050}, {0, -40, 40},
        {kMax, -1, kMax},  {kMax, kMin, kMax}, {kMin, 1, 0},      {kMin, kMax, 0},
        {-1, kMin, kMax},  {kMin, kMin, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.goal) + " - " + std::to_string(c.eaten));
        EXPECT_EQ(remainingCalories(c.goal, c.eaten), c.remaining);
    }
    EXPECT_EQ(calorieProgress(500, 2000), 0.25);
    EXPECT_EQ(calorieProgress(300, 0), 0);
    EXPECT_EQ(calorieProgress(-50, 2000), -0.025);
}

TEST(ProgressRingTest, ClampsOnlyTheArcAndKeepsTheTrackAndContent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double progress, to;
    } cases[] = {{0, 0},     {-0.5, 0}, {nan, 0}, {-inf, 0}, {0.25, 0.25},
                 {0.5, 0.5}, {1, 1},    {1.8, 1}, {inf, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        auto ring = tree(ProgressRing<toolkit::View>{c.progress, palette::calorieOrange(), 11,
                                                     [] { return toolkit::Text("x"); }});
        EXPECT_EQ(arcTo(ring), c.to);
        auto strokes = nodesOfType(ring, "stroke");
        ASSERT_EQ(strokes.size(), 2u);
        EXPECT_EQ(strokes[0]["content"]["type"], "Circle") << "the track is never trimmed";
        EXPECT_EQ(strokes[0]["strokeStyle"]["lineCap"], "butt");
        EXPECT_EQ(strokes[1]["strokeStyle"]["lineCap"], "round");
        EXPECT_EQ(strokes[1]["strokeStyle"]["lineWidth"], 11);
        EXPECT_EQ(texts(ring), std::vector<std::string>{"x"});
    }
}

TEST(NutritionPresentationsTest, CalorieFiguresAgreeInEverySize) {
    struct Case {
        NutritionWidgetSnapshot snapshot;
        std::string number;
        double arc;
        double gauge;
    };
    const Case cases[] = {
        {calories(500, 2000), "1500", 0.25, 0.25},
        {calories(2500, 2000), "0", 1, 1},
        {calories(2000, 2000), "0", 1, 1},
        {calories(300, 0), "0", 0, 0},
        {calories(0, -100), "0", 0, 0},
        {calories(0, 1), "1", 0, 0},
        {calories(-50, 2000), "2050", 0, -0.025},  // the gauge gets the value unclamped below
        {calories(-40, 0), "40", 0, 0},
        {calories(-1, kMax), "9223372036854775807", 0, -1.0 / 9223372036854775807.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::show(c.snapshot));
        auto small = tree(SmallNutritionView{c.snapshot});
        EXPECT_EQ(texts(small), (std::vector<std::string>{c.number, "осталось"}));
        EXPECT_EQ(arcTo(small), c.arc);

        auto medium = tree(MediumNutritionView{c.snapshot});
        auto mediumTexts = texts(medium);
        ASSERT_GE(mediumTexts.size(), 2u);
        EXPECT_EQ(mediumTexts[0], c.number);
        EXPECT_EQ(mediumTexts[1], "ккал");
        EXPECT_EQ(arcTo(medium), c.arc);

        auto gauge = nodesOfType(tree(AccessoryNutritionView{c.snapshot}), "Gauge");
        ASSERT_EQ(gauge.size(), 1u);
        EXPECT_EQ(gauge[0]["value"].get<double>(), c.gauge);
        EXPECT_EQ(texts(gauge[0]["currentValueLabel"]), std::vector<std::string>{c.number});
    }
}

TEST(MacroBarTest, FillIsTheCappedShareOfTheWidthItIsGiven) {
    struct Case {
        std::int64_t consumed, goal;
        double fillAt200;
        std::string values;
    };
    const Case cases[] = {
        {45, 120, 75, "45 / 120 г"},
        {150, 120, 200, "150 / 120 г"},
        {0, 120, 0, "0 / 120 г"},
        {30, 0, 0, "30 / 0 г"},
        {30, -5, 0, "30 / -5 г"},
        {-12, 120, -20, "-12 / 120 г"},
        {kMin, kMax, -200, "-9223372036854775808 / 9223372036854775807 г"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        MacroBar bar{"Белки", c.consumed, c.goal, palette::proteinBlue()};
        EXPECT_DOUBLE_EQ(bar.fillWidth(200), c.fillAt200);
        auto json = tree(bar, {200, 6});
        EXPECT_EQ(texts(json), (std::vector<std::string>{"Белки", c.values}));
        EXPECT_EQ(nodesOfType(json, "Text")[0]["verbatim"], "Белки")
            << "the title is never looked up";
        auto frames = nodesOfType(json, "frame");
        ASSERT_EQ(frames.size(), 2u);  // the bar's height, then the fill's width
        EXPECT_EQ(frames[0]["height"], 6);
        EXPECT_DOUBLE_EQ(frames[1]["width"].get<double>(), c.fillAt200);
    }
}

TEST(NutritionPresentationsTest, TreesMatchTheRecordedOnes) {
    const NutritionWidgetSnapshot day{500, 2000, 45, 120, 30, 70, 100, 250, 1797022800};
    testing::expectGolden(tree(SmallNutritionView{day}), "small.json");
    testing::expectGolden(tree(MediumNutritionView{day}, {237, 6}), "medium.json");
    testing::expectGolden(tree(AccessoryNutritionView{day}), "accessory.json");
}

TEST(NutritionWidgetViewTest, DispatchesByTheFamilyBeingRendered) {
    const NutritionEntry entry{foundation::Date{1797066000}, calories(500, 2000)};
    struct Case {
        WidgetFamily family;
        std::string outer, inner, presentation;
    };
    const Case cases[] = {
        {WidgetFamily::systemMedium(), "first", "first", "MediumNutritionView"},
        {WidgetFamily::accessoryCircular(), "first", "second", "AccessoryNutritionView"},
        {WidgetFamily::systemSmall(), "second", "", "SmallNutritionView"},
        {WidgetFamily::systemLarge(), "second", "", "SmallNutritionView"},
        {WidgetFamily::named("somethingNew"), "second", "", "SmallNutritionView"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family.name());
        widgetkit::EnvironmentScope scope({c.family});
        auto root = tree(NutritionWidgetView(entry));
        ASSERT_EQ(root["type"], "NutritionWidgetView");
        const Json& outer = root["body"];
        EXPECT_EQ(outer["type"], "_ConditionalContent");
        EXPECT_EQ(outer["branch"], c.outer);
        const Json& chosen = c.inner.empty() ? outer["content"] : outer["content"]["content"];
        if (!c.inner.empty()) {
            EXPECT_EQ(outer["content"]["branch"], c.inner);
        }
        EXPECT_EQ(chosen["type"], c.presentation);
    }
    // Entries that differ only in date render alike.
    widgetkit::EnvironmentScope scope({WidgetFamily::systemMedium()});
    NutritionEntry later = entry;
    later.date = foundation::Date{1797069600};
    EXPECT_EQ(toolkit::View(NutritionWidgetView(entry)), toolkit::View(NutritionWidgetView(later)));
}

}  // namespace
}  // namespace quillon
