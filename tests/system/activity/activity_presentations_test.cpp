#include "activity/activity_presentations.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "activity/calorie_live_activity_widget.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "support/test_support.hpp"

namespace quillon {
namespace {

using host::ActivityPresentation;
using State = CalorieActivityAttributes::ContentState;
using widgetkit::DynamicIslandExpandedRegionPosition;

const State kCanonical{1200, 2000, 80, 45, 130};

const widgetkit::HostActivityWidget& erasedWidget() {
    static const widgetkit::HostWidget widget = CalorieLiveActivityWidget{}.body().forHost();
    return *std::get<std::shared_ptr<const widgetkit::HostActivityWidget>>(widget);
}

widgetkit::HostActivityContext hostContext(const State& state, const std::string& day = "") {
    return {widgetkit::eraseActivityValue(CalorieActivityAttributes{day}),
            widgetkit::eraseActivityValue(state)};
}

host::ActivityPresentationContent presentation(const State& state, ActivityPresentation which,
                                               const std::string& day = "") {
    return host::activityPresentationContent(erasedWidget(), hostContext(state, day), which);
}

// What a reader of the tree sees: its texts and the arcs' trims, front to back in tree order.
struct Seen {
    std::vector<std::string> texts;
    std::vector<double> trimEnds;
};

void look(const toolkit::View& view, Seen& seen) {
    view.visit([&](const auto& node) {
        using N = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<N, toolkit::TextNode>) {
            seen.texts.push_back(node.content.resolved());
        } else if constexpr (std::is_same_v<N, toolkit::ShapeNode>) {
            for (const auto& trim : node.shape.trims()) seen.trimEnds.push_back(trim.to);
        } else if constexpr (std::is_same_v<N, toolkit::VStackNode> ||
                             std::is_same_v<N, toolkit::HStackNode> ||
                             std::is_same_v<N, toolkit::ZStackNode>) {
            for (const auto& child : node.children) look(child, seen);
        } else if constexpr (std::is_same_v<N, toolkit::CustomNode>) {
            look(node.body, seen);
        } else if constexpr (std::is_same_v<N, toolkit::ModifiedNode> ||
                             std::is_same_v<N, toolkit::AnyViewNode> ||
                             std::is_same_v<N, toolkit::ConditionalNode>) {
            look(node.content, seen);
        }
    });
}

Seen seenIn(const host::ActivityPresentationContent& content) {
    Seen seen;
    look(content.view, seen);
    for (const auto& region : content.regions) look(region.content, seen);
    return seen;
}

// Each presentation of the canonical state, as the host prints it; the files were checked by
// hand against the intended trees and guard every node, modifier and its order.
TEST(CalorieActivityPresentationsTest, CanonicalStateGivesTheRecordedTrees) {
    const ActivityPresentation all[] = {
        ActivityPresentation::lockScreen, ActivityPresentation::expanded,
        ActivityPresentation::compactLeading, ActivityPresentation::compactTrailing,
        ActivityPresentation::minimal};
    for (auto which : all) {
        const std::string name(host::toString(which));
        SCOPED_TRACE(name);
        const auto golden = testing_support::readFile(
            std::string(QW_SOURCE_DIR) + "/tests/system/activity/trees/" + name + ".json");
        ASSERT_FALSE(golden.empty());
        // Compared as ordered JSON: member order counts, the files' indentation does not.
        EXPECT_EQ(
            nlohmann::ordered_json::parse(host::activityTreeJSON(presentation(kCanonical, which))),
            nlohmann::ordered_json::parse(golden));
    }
}

TEST(CalorieActivityPresentationsTest, EveryFormShowsTheSameFiguresForOneState) {
    struct Case {
        State state;
        std::string remaining;
        double arc;
        std::string eatenLine;
        std::string macroLine;
    };
    const Case cases[] = {
        {kCanonical, "800", 0.6, "1200 / 2000 ккал", "Б 80 · Ж 45 · У 130"},
        {{2500, 2000, 140, 80, 260}, "0", 1, "2500 / 2000 ккал", "Б 140 · Ж 80 · У 260"},
        {{2000, 2000, 0, 0, 0}, "0", 1, "2000 / 2000 ккал", "Б 0 · Ж 0 · У 0"},
        {{0, 0, 0, 0, 0}, "0", 0, "0 / 0 ккал", "Б 0 · Ж 0 · У 0"},
        {{300, -5, 1, 2, 3}, "0", 0, "300 / -5 ккал", "Б 1 · Ж 2 · У 3"},
        {{-100, 2000, -5, 0, 12}, "2100", -0.05, "-100 / 2000 ккал", "Б -5 · Ж 0 · У 12"},
        {{INT64_MIN, INT64_MAX, 0, 0, 0},
         "9223372036854775807",
         -1,
         "-9223372036854775808 / 9223372036854775807 ккал",
         "Б 0 · Ж 0 · У 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eatenLine);
        const auto lock = seenIn(presentation(c.state, ActivityPresentation::lockScreen));
        EXPECT_EQ(lock.texts,
                  (std::vector<std::string>{c.remaining, "Quillon", c.eatenLine, c.macroLine}));
        EXPECT_EQ(lock.trimEnds, std::vector<double>{c.arc});

        const auto expanded = seenIn(presentation(c.state, ActivityPresentation::expanded));
        EXPECT_EQ(expanded.texts,
                  (std::vector<std::string>{c.remaining, c.remaining, "осталось", c.macroLine}));
        EXPECT_EQ(expanded.trimEnds, std::vector<double>{c.arc});

        const auto trailing = seenIn(presentation(c.state, ActivityPresentation::compactTrailing));
        EXPECT_EQ(trailing.texts, std::vector<std::string>{c.remaining});
    }
}

TEST(CalorieActivityPresentationsTest, ExpandedHasLeadingTrailingBottomAtPriorityZero) {
    const auto content = presentation(kCanonical, ActivityPresentation::expanded);
    ASSERT_EQ(content.regions.size(), 3u);
    const DynamicIslandExpandedRegionPosition order[] = {
        DynamicIslandExpandedRegionPosition::leading, DynamicIslandExpandedRegionPosition::trailing,
        DynamicIslandExpandedRegionPosition::bottom};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(content.regions[i].position, order[i]);
        EXPECT_EQ(content.regions[i].priority, 0);
    }
    // The leading region is the lock screen's ring at the same size, inside a 48-point frame.
    const auto* outer = content.regions[0].content.as<toolkit::ModifiedNode>();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->modifier, toolkit::Modifier(toolkit::FrameModifier{48, 48}));
    EXPECT_EQ(outer->content, toolkit::View(CalorieActivityRing{kCanonical}).frame(58, 58));
}

TEST(CalorieActivityPresentationsTest, BuildersReadOnlyTheState) {
    const State states[] = {kCanonical, {0, 0, 0, 0, 0}, {-100, 2000, -5, 0, 12}};
    const toolkit::View flame = presentation(kCanonical, ActivityPresentation::minimal).view;
    for (const auto& state : states) {
        SCOPED_TRACE(state.eaten);
        for (auto which : {ActivityPresentation::lockScreen, ActivityPresentation::compactLeading,
                           ActivityPresentation::compactTrailing, ActivityPresentation::minimal}) {
            EXPECT_EQ(presentation(state, which, "2026-12-12").view,
                      presentation(state, which, "another day").view);
        }
        EXPECT_EQ(presentation(state, ActivityPresentation::expanded, "2026-12-12").regions,
                  presentation(state, ActivityPresentation::expanded, "").regions);
        // The compact leading and the minimal form are one flame, whatever the state.
        EXPECT_EQ(presentation(state, ActivityPresentation::compactLeading).view, flame);
        EXPECT_EQ(presentation(state, ActivityPresentation::minimal).view, flame);
    }
}

TEST(CalorieLiveActivityWidgetTest, ReachesTheHostUnderItsAttributesTypeWithTheSameBuilders) {
    const auto& widget = erasedWidget();
    EXPECT_EQ(widget.attributesType, "CalorieActivityAttributes");

    auto container = foundation::JSONDecoder().container(
        std::string(R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})"));
    ASSERT_TRUE(container.ok());
    auto state = widget.decodeState(*container);
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(state->json, foundation::JSONEncoder().encode(kCanonical));

    const CalorieActivityContext typed{{"2026-12-12"}, kCanonical};
    const widgetkit::HostActivityContext erased{widget.defaultAttributes(), *state};
    EXPECT_EQ(widget.content(erased), CalorieLiveActivityWidget::lockScreen(typed));
    EXPECT_EQ(widget.content(erased), toolkit::View(CalorieLockScreenView{kCanonical}));
    EXPECT_EQ(widget.dynamicIsland(erased).expanded(), calorieDynamicIsland(typed).expanded());
}

}  // namespace
}  // namespace quillon
