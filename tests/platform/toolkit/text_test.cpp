#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/toolkit/text.hpp"

namespace toolkit {
namespace {

// A bool or char slipping into an interpolation would print as a number.
static_assert(!InterpolationPiece<bool>);
static_assert(!InterpolationPiece<char>);
static_assert(!InterpolationPiece<std::uint64_t>);  // could exceed the signed range
static_assert(InterpolationPiece<std::uint32_t>);

TEST(LocalizedStringKeyTest, KeyArgumentsAndResolvedText) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        LocalizedStringKey key;
        std::string expectedKey;
        std::vector<std::int64_t> arguments;
        std::string resolved;
    };
    const Case cases[] = {
        {"literal only", LocalizedStringKey("осталось"), "осталось", {}, "осталось"},
        {"two numbers",
         LocalizedStringKey::interpolating("", 1200, " / ", 2000, " ккал"),
         "%lld / %lld ккал",
         {1200, 2000},
         "1200 / 2000 ккал"},
        {"negative and zero",
         LocalizedStringKey::interpolating("Δ ", -35, " из ", 0),
         "Δ %lld из %lld",
         {-35, 0},
         "Δ -35 из 0"},
        {"extremes",
         LocalizedStringKey::interpolating(kMin, " ", kMax),
         "%lld %lld",
         {kMin, kMax},
         "-9223372036854775808 9223372036854775807"},
        {"no digit grouping",
         LocalizedStringKey::interpolating(1234567),
         "%lld",
         {1234567},
         "1234567"},
        {"narrower integer types",
         LocalizedStringKey::interpolating(std::int8_t{-7}, ":", std::uint32_t{4000000000}),
         "%lld:%lld",
         {-7, 4000000000},
         "-7:4000000000"},
        {"percent after a number",
         LocalizedStringKey::interpolating(45, std::string("%")),
         "%lld%%",
         {45},
         "45%"},
        {"literal that looks like a placeholder",
         LocalizedStringKey("100% %lld"),
         "100%% %%lld",
         {},
         "100% %lld"},
        {"placeholder-like literal next to a number",
         LocalizedStringKey::interpolating("%", 5),
         "%%%lld",
         {5},
         "%5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key.key(), c.expectedKey);
        EXPECT_EQ(c.key.arguments(), c.arguments);
        EXPECT_EQ(c.key.resolved(), c.resolved);
    }
}

TEST(LocalizedStringKeyTest, EqualityFollowsKeyAndArguments) {
    EXPECT_EQ(LocalizedStringKey("Белки"), LocalizedStringKey::interpolating("Белки"));
    EXPECT_EQ(LocalizedStringKey::interpolating("", 3, " г"),
              LocalizedStringKey::interpolating(std::string(""), 3L, std::string(" г")));
    EXPECT_NE(LocalizedStringKey::interpolating("", 3, " г"),
              LocalizedStringKey::interpolating("", 4, " г"));
    // Same resolved text, different key: a translation could tell them apart.
    EXPECT_NE(LocalizedStringKey("3 г"), LocalizedStringKey::interpolating("", 3, " г"));
}

TEST(TextContentTest, VerbatimIsShownAsGiven) {
    TextContent verbatim{std::string("50%")};
    TextContent keyed{LocalizedStringKey("50%")};
    EXPECT_EQ(verbatim.resolved(), "50%");
    EXPECT_EQ(keyed.resolved(), "50%");
    EXPECT_TRUE(verbatim.isVerbatim());
    EXPECT_NE(verbatim, keyed);
}

}  // namespace
}  // namespace toolkit
