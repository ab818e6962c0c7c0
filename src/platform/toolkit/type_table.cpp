#include "platform/toolkit/type_table.hpp"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {
constexpr double kDefaultFontSize = 17;
constexpr double kLargestFontSize = 1024;
}  // namespace

double pointSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return 34;
        case TextStyle::title:
            return 28;
        case TextStyle::title2:
            return 22;
        case TextStyle::title3:
            return 20;
        case TextStyle::headline:
        case TextStyle::body:
            return 17;
        case TextStyle::callout:
            return 16;
        case TextStyle::subheadline:
            return 15;
        case TextStyle::footnote:
            return 13;
        case TextStyle::caption:
            return 12;
        case TextStyle::caption2:
            return 11;
    }
    return kDefaultFontSize;
}

ResolvedFont resolveFont(const Font& font, std::optional<FontWeight> override) {
    ResolvedFont resolved;
    if (auto style = font.textStyle()) {
        resolved.size = pointSize(*style);
        if (*style == TextStyle::headline) resolved.weight = FontWeight::semibold;
    } else {
        double size = font.size().value_or(kDefaultFontSize);
        // Sizes beyond any screen are capped so shaping never sees absurd numbers.
        resolved.size =
            std::isfinite(size) && size > 0 ? std::min(size, kLargestFontSize) : kDefaultFontSize;
    }
    if (override) resolved.weight = *override;
    if (font.weight()) resolved.weight = *font.weight();
    resolved.design = font.design().value_or(FontDesign::standard);
    return resolved;
}

}  // namespace toolkit
