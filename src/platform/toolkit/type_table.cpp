#include "platform/toolkit/type_table.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace toolkit {

namespace {
constexpr double kDefaultFontSize = 17;
constexpr double kLargestFontSize = 1024;
// The point size of each text style at each text size, from xSmall to accessibility 5, as the
// platform's human interface guidelines publish it (Typography, "Dynamic Type sizes", iOS); the
// Large column is the default every style is known by.
constexpr std::array<std::array<double, kDynamicTypeSizeCount>, 11> kTypeSizes = {{
    /* largeTitle  */ {31, 32, 33, 34, 36, 38, 40, 44, 48, 52, 56, 60},
    /* title       */ {25, 26, 27, 28, 30, 32, 34, 38, 43, 48, 53, 58},
    /* title2      */ {19, 20, 21, 22, 24, 26, 28, 34, 39, 44, 50, 56},
    /* title3      */ {17, 18, 19, 20, 22, 24, 26, 31, 37, 43, 49, 55},
    /* headline    */ {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53},
    /* subheadline */ {12, 13, 14, 15, 17, 19, 21, 25, 30, 36, 42, 49},
    /* body        */ {14, 15, 16, 17, 19, 21, 23, 28, 33, 40, 47, 53},
    /* callout     */ {13, 14, 15, 16, 18, 20, 22, 26, 32, 38, 44, 51},
    /* footnote    */ {12, 12, 12, 13, 15, 17, 19, 23, 27, 33, 38, 44},
    /* caption     */ {11, 11, 11, 12, 14, 16, 18, 22, 26, 32, 37, 43},
    /* caption2    */ {11, 11, 11, 11, 13, 15, 17, 20, 24, 29, 34, 40},
}};

}  // namespace

double pointSize(TextStyle style, DynamicTypeSize size) {
    const auto row = static_cast<std::size_t>(style);
    const auto column = static_cast<std::size_t>(size);
    if (row >= kTypeSizes.size() || column >= kTypeSizes[row].size()) return kDefaultFontSize;
    return kTypeSizes[row][column];
}

ResolvedFont resolveFont(const Font& font, std::optional<FontWeight> override, DynamicTypeSize size,
                         bool bold) {
    ResolvedFont resolved;
    if (auto style = font.textStyle()) {
        resolved.size = pointSize(*style, size);
        if (*style == TextStyle::headline) resolved.weight = FontWeight::semibold;
    } else {
        double size = font.size().value_or(kDefaultFontSize);
        // Sizes beyond any screen are capped so shaping never sees absurd numbers.
        resolved.size =
            std::isfinite(size) && size > 0 ? std::min(size, kLargestFontSize) : kDefaultFontSize;
    }
    if (override) resolved.weight = *override;
    if (font.weight()) resolved.weight = *font.weight();
    if (bold) resolved.weight = heavier(resolved.weight);
    resolved.design = font.design().value_or(FontDesign::standard);
    resolved.monospacedDigit = font.hasMonospacedDigits();
    return resolved;
}

FontWeight heavier(FontWeight weight) {
    return weight == FontWeight::black ? weight
                                       : static_cast<FontWeight>(static_cast<int>(weight) + 1);
}

}  // namespace toolkit
