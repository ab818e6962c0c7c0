#include "platform/toolkit/stack_distribution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/toolkit/layout.hpp"
#include "platform/toolkit/stack_spacing.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A child that takes what it is offered within its minimum and maximum, as frames and shapes do.
std::vector<StackShare> shared(const std::vector<StackChild>& children, double available,
                               std::vector<std::size_t>* asked = nullptr) {
    return distribute(children, available, [&](std::size_t i, double offered) {
        if (asked != nullptr) asked->push_back(i);
        return std::clamp(offered, children[i].minimum, children[i].maximum);
    });
}

TEST(StackDistributionTest, SharesWhatIsLeftLeastFlexibleFirst) {
    struct Case {
        const char* name;
        std::vector<StackChild> children;
        double available;
        std::vector<StackShare> want;  // in the children's order
    };
    const Case cases[] = {
        {"fixed children take their length, the flexible one the rest",
         {{20, 20, false}, {0, kInf, false}, {20, 20, false}},
         100,
         {{100 / 3.0, 20}, {60, 60}, {40, 20}}},
        {"equally flexible children get equal shares",
         {{0, kInf}, {0, kInf}, {0, kInf}},
         90,
         {{30, 30}, {30, 30}, {30, 30}}},
        {"what a capped child leaves goes to the others",
         {{0, kInf, false}, {0, 50, false}},
         120,
         {{70, 70}, {60, 50}}},
        {"spacers come last, their minimum set aside until then",
         {{0, kInf, true}, {0, 200, false}},
         100,
         {{8, 8}, {92, 92}}},
        {"of two unbounded children the one with the larger minimum goes first",
         {{10, kInf, false}, {30, kInf, false}},
         50,
         {{20, 20}, {25, 30}}},
        {"overflowing children are offered nothing rather than a negative share",
         {{80, 80, false}, {80, 80, false}, {80, 80, false}},
         100,
         {{100 / 3.0, 80}, {10, 80}, {0, 80}}},
        {"no children", {}, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StackChild> children = c.children;
        // The spacer in the table has the default minimum length.
        for (StackChild& child : children)
            if (child.spacer) child.minimum = kDefaultSpacing;
        EXPECT_EQ(shared(children, c.available), c.want);
    }
}

TEST(StackDistributionTest, AsksEachChildOnceInTheOrderItIsServed) {
    std::vector<std::size_t> asked;
    shared({{0, kInf, true}, {0, kInf, false}, {5, 5, false}, {0, 40, false}}, 200, &asked);
    EXPECT_EQ(asked, (std::vector<std::size_t>{2, 3, 1, 0}));
}

TEST(StackSpacingTest, DefaultGapsBetweenNeighbours) {
    using Kind = SpacingTrait::Kind;
    const SpacingTrait spacer{Kind::spacer};
    const SpacingTrait other{Kind::other};
    const SpacingTrait text17{Kind::text, 17};
    const struct {
        const char* name;
        Axis axis;
        SpacingTrait before, after;
        double gap;
    } cases[] = {
        {"a spacer takes no gap", Axis::vertical, spacer, other, 0},
        {"a spacer takes no gap in a row either", Axis::horizontal, text17, spacer, 0},
        {"views in a row", Axis::horizontal, text17, text17, 8},
        {"views in a column", Axis::vertical, other, other, 8},
        {"lines of one paragraph", Axis::vertical, text17, text17, 0},
        // A line box of 20.2861 with a leading of 2.0286 rounded up to 2.3333, less the cap
        // height 11.985 above.
        {"below a text", Axis::vertical, text17, other, 10.6344},
        // The line box and leading less the ascent 16.1857.
        {"above a text", Axis::vertical, other, text17, 6.4337},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(defaultSpacing(c.axis, c.before, c.after), c.gap, 1e-4);
    }
}

TEST(StackSpacingTest, AGivenSpacingThatIsNotFiniteLeavesNoGap) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double spacing : {nan, kInf, -kInf}) {
        SCOPED_TRACE(spacing);
        const View square = View(Rectangle()).frame(10, 10);
        LayoutResult column =
            layout(VStack(HorizontalAlignment::center, spacing, {square, square}), {100.0, 100.0});
        EXPECT_EQ(column.size, (Size{10, 20}));
        EXPECT_EQ(column.named("Rectangle").back()->frame.y, 10);
        LayoutResult row = layout(
            HStack(VerticalAlignment::center, spacing, {Rectangle(), Rectangle()}), {100.0, 100.0});
        EXPECT_EQ(row.size, (Size{100, 100}));
        EXPECT_EQ(row.named("Rectangle")[0]->frame.width, 50);
    }
    // A finite negative spacing is kept: neighbours overlap by that much.
    EXPECT_EQ(usableSpacing(-4), -4);
}

}  // namespace
}  // namespace toolkit
