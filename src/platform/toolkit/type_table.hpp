// The type table: text styles to point sizes and weights, and the line box every font gets.
#pragma once

#include <optional>

#include "platform/toolkit/font.hpp"

namespace toolkit {

// A font with its text style resolved to a size, weight and design.
struct ResolvedFont {
    double size = 17;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    bool monospacedDigit = false;  // tabular figures
    bool operator==(const ResolvedFont&) const = default;
};

// The size of a text style at the person's text size, in points.
double pointSize(TextStyle style, DynamicTypeSize size = DynamicTypeSize::large);

// A style's size at `size` and its weight (headline is semibold), or a system font's size, which
// no text size changes; then the weight given by fontWeight() above it (`override`), unless the
// font names a weight itself. With the person's Bold Text setting (`bold`) the weight so found is
// one step heavier, black staying black.
ResolvedFont resolveFont(const Font& font, std::optional<FontWeight> override = {},
                         DynamicTypeSize size = DynamicTypeSize::large, bool bold = false);

// One weight step heavier: regular to medium, ..., heavy to black; black stays black.
FontWeight heavier(FontWeight weight);

// The line box every font gets, in ems, so heights and baselines do not depend on the face.
inline constexpr double kAscent = 0.9521;
inline constexpr double kDescent = 0.2412;
inline constexpr double kLineHeight = kAscent + kDescent;
// The system font's cap height, in ems.
inline constexpr double kCapHeight = 0.705;

// One line's height at `fontSize` points.
constexpr double lineHeightOf(double fontSize) {
    return kLineHeight * fontSize;
}

}  // namespace toolkit
