#include "platform/toolkit/measure_cache.hpp"

#include <gtest/gtest.h>

#include <string>

namespace toolkit {
namespace {

TEST(MeasureCacheTest, ComputesOncePerKeyAndTellsApartEverythingAnAnswerDependsOn) {
    const int nodes[2] = {};
    const MeasureKey base{&nodes[0], 100.0, std::nullopt, -1, 7};
    const struct {
        const char* name;
        MeasureKey key;
    } others[] = {
        {"another node", {&nodes[1], 100.0, std::nullopt, -1, 7}},
        {"a zero width is not an absent one", {&nodes[0], 0.0, std::nullopt, -1, 7}},
        {"no width", {&nodes[0], std::nullopt, std::nullopt, -1, 7}},
        {"a height", {&nodes[0], 100.0, 0.0, -1, 7}},
        {"inside a stack", {&nodes[0], 100.0, std::nullopt, 0, 7}},
        {"another environment", {&nodes[0], 100.0, std::nullopt, -1, 8}},
    };
    SizeCache cache;
    int computed = 0;
    EXPECT_EQ(cache.get(base,
                        [&] {
                            ++computed;
                            return Size{1, 1};
                        }),
              (Size{1, 1}));
    EXPECT_EQ(cache.get(base,
                        [&] {
                            ++computed;
                            return Size{9, 9};
                        }),
              (Size{1, 1}));
    EXPECT_EQ(computed, 1);
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        EXPECT_EQ(cache.get(other.key,
                            [&] {
                                ++computed;
                                return Size{2, 2};
                            }),
                  (Size{2, 2}));
    }
    EXPECT_EQ(computed, 1 + static_cast<int>(std::size(others)));
    EXPECT_EQ(cache.size(), 1 + std::size(others));
}

TEST(MeasureCacheTest, AnAnswerMayAskForOthersWhileItIsComputed) {
    // A stack measures its children while it is measured itself: the cache grows under a
    // pending computation, and each answer still lands under its own key.
    SizeCache cache;
    const int nodes[64] = {};
    std::function<Size(int)> measure = [&](int depth) -> Size {
        const MeasureKey key{&nodes[depth], 10.0 * depth, std::nullopt, -1, 0};
        return cache.get(key, [&] {
            if (depth + 1 == 64) return Size{1, 1};
            Size inner = measure(depth + 1);
            return Size{inner.width + 1, inner.height};
        });
    };
    EXPECT_EQ(measure(0), (Size{64, 1}));
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(measure(32), (Size{32, 1}));
    EXPECT_EQ(cache.size(), 64u);
}

TEST(MeasureCacheTest, FittedTextsAreKeptByTextFontProposalAndLimits) {
    TextFitCache cache;
    int computed = 0;
    auto fit = [&](const TextFitKey& key) -> const FittedText& {
        return cache.get(key, [&] {
            ++computed;
            return FittedText{{key.text}, {key.font.size, 1}, 1, false};
        });
    };
    const TextFitKey base{"1250", {17}, {100.0, std::nullopt}, std::nullopt, 1};
    const FittedText& first = fit(base);
    const TextFitKey others[] = {
        {"1251", {17}, {100.0, std::nullopt}, std::nullopt, 1},
        {"1250", {17, FontWeight::bold}, {100.0, std::nullopt}, std::nullopt, 1},
        {"1250", {17, FontWeight::regular, FontDesign::rounded}, {100.0, {}}, std::nullopt, 1},
        {"1250", {12}, {100.0, std::nullopt}, std::nullopt, 1},
        {"1250", {17}, {std::nullopt, std::nullopt}, std::nullopt, 1},
        {"1250", {17}, {100.0, 0.0}, std::nullopt, 1},
        {"1250", {17}, {100.0, std::nullopt}, 1, 1},
        {"1250", {17}, {100.0, std::nullopt}, std::nullopt, 0.5},
    };
    for (const TextFitKey& other : others) fit(other);
    EXPECT_EQ(computed, 1 + static_cast<int>(std::size(others)));
    // Kept where it was: layout holds on to the reference while it goes on fitting others.
    EXPECT_EQ(&fit(base), &first);
    EXPECT_EQ(computed, 1 + static_cast<int>(std::size(others)));
}

TEST(MeasureCacheTest, EnvironmentKeysFollowThePathThatMadeThem) {
    const int a = 0, b = 0;
    EXPECT_EQ(mixedKey(0, &a), mixedKey(0, &a));
    EXPECT_NE(mixedKey(0, &a), mixedKey(0, &b));
    EXPECT_NE(mixedKey(0, &a, 1), mixedKey(0, &a, 2));
    EXPECT_NE(mixedKey(mixedKey(0, &a), &b), mixedKey(mixedKey(0, &b), &a));
}

}  // namespace
}  // namespace toolkit
