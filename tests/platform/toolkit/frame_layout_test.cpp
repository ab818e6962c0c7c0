#include "platform/toolkit/frame_layout.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace toolkit {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Length = std::optional<double>;

TEST(FrameLayoutTest, AlignmentPlacesTheChildAndLetsALargerOneOverflowEvenly) {
    const struct {
        Alignment alignment;
        Size child;
        Point want;
    } cases[] = {
        {Alignment::topLeading, {20, 10}, {0, 0}},
        {Alignment::center, {20, 10}, {40, 45}},
        {Alignment::bottomTrailing, {20, 10}, {80, 90}},
        {Alignment::leading, {20, 10}, {0, 45}},
        {Alignment::center, {140, 100}, {-20, 0}},
        {Alignment::trailing, {140, 100}, {-40, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.alignment));
        EXPECT_EQ(aligned(c.alignment, {100, 100}, c.child), c.want);
    }
}

TEST(FrameLayoutTest, FixedLengthsThatCannotBeUsedHideTheContent) {
    const struct {
        Length given, want;
    } cases[] = {{std::nullopt, std::nullopt},
                 {12.5, 12.5},
                 {0.0, 0.0},
                 {-5.0, 0.0},
                 {kNaN, 0.0},
                 {kInf, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given ? std::to_string(*c.given) : "absent");
        EXPECT_EQ(fixedFrameLength(c.given), c.want);
    }
}

TEST(FrameLayoutTest, FlexibleBoundsAreCleanedOnlyTheMaximumMayBeInfinite) {
    EXPECT_EQ(FlexibleBounds::of(kNaN, -3.0, kInf), (FlexibleBounds{std::nullopt, 0.0, kInf}));
    EXPECT_EQ(FlexibleBounds::of(kInf, kInf, kNaN),
              (FlexibleBounds{std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(FlexibleBounds::of(10.0, 20.0, 30.0), (FlexibleBounds{10.0, 20.0, 30.0}));
}

TEST(FrameLayoutTest, FlexibleFrameProposesWithinItsBoundsAndTakesItsLength) {
    const FlexibleBounds none{};
    const FlexibleBounds fill{std::nullopt, std::nullopt, kInf};
    const FlexibleBounds atLeast{100.0, std::nullopt, std::nullopt};
    const FlexibleBounds atMost{std::nullopt, std::nullopt, 60.0};
    const FlexibleBounds between{40.0, std::nullopt, 80.0};
    const FlexibleBounds ideal{std::nullopt, 25.0, std::nullopt};
    const struct {
        const char* name;
        FlexibleBounds bounds;
        Length offered;
        double content;
        Length proposal;
        double length;
    } cases[] = {
        {"no bounds: the content's length", none, 300.0, 50, 300.0, 50},
        {"an infinite maximum takes all that is offered", fill, 300.0, 50, 300.0, 300},
        {"an infinite maximum with nothing offered hugs the content", fill, std::nullopt, 50,
         std::nullopt, 50},
        {"a minimum above the content", atLeast, 300.0, 50, 300.0, 100},
        {"a minimum below the content", atLeast, 300.0, 150, 300.0, 150},
        {"a minimum above the offer", atLeast, 70.0, 50, 100.0, 100},
        {"a maximum caps what is proposed", atMost, 300.0, 300, 60.0, 60},
        {"a maximum with a small content", atMost, 30.0, 20, 30.0, 30},
        {"both bounds clamp the offer", between, 300.0, 10, 80.0, 80},
        {"both bounds with a small offer", between, 10.0, 10, 40.0, 40},
        {"the ideal stands in for a missing offer", ideal, std::nullopt, 90, 25.0, 25},
        {"an offer wins over the ideal", ideal, 70.0, 90, 70.0, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bounds.proposal(c.offered), c.proposal);
        EXPECT_EQ(c.bounds.length(c.offered, c.content), c.length);
    }
}

TEST(FrameLayoutTest, PaddingUsesTheGivenEdgesAndFiniteLengths) {
    EXPECT_EQ(paddingInsets({EdgeSet::all, {1, 2, 3, 4}}), (EdgeInsets{1, 2, 3, 4}));
    EXPECT_EQ(paddingInsets({EdgeSet::horizontal, {10, 10, 10, 10}}), (EdgeInsets{0, 10, 0, 10}));
    EXPECT_EQ(paddingInsets({EdgeSet::all, {kInf, kNaN, 5, -kInf}}), (EdgeInsets{0, 0, 5, 0}));
    EXPECT_EQ(inset(30.0, 12), 18.0);
    EXPECT_EQ(inset(10.0, 12), 0.0);
    EXPECT_EQ(inset(std::nullopt, 12), std::nullopt);
}

TEST(FrameLayoutTest, AFillingViewTakesTheProposalOrItsIdeal) {
    EXPECT_EQ(filling({30.0, 40.0}), (Size{30, 40}));
    EXPECT_EQ(filling({std::nullopt, 40.0}), (Size{kIdealFillingLength, 40}));
    EXPECT_EQ(filling({}, 72), (Size{72, 72}));
}

}  // namespace
}  // namespace toolkit
