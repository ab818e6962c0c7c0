// Text fitting: lines, scale and truncation of a text in a proposed size, given a way to measure
// and break lines, so the rules run the same over the shaper or over plain numbers.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/layout_geometry.hpp"
#include "platform/toolkit/type_table.hpp"

namespace toolkit {

// One line of a paragraph broken at a width: where it starts in the text, and its text with
// the trailing spaces dropped.
struct LineBreak {
    std::size_t start = 0;
    std::string text;
    bool operator==(const LineBreak&) const = default;
};

// What fitting asks of the faces.
struct TextMeasure {
    // The advance width of `line` set on one line, in points.
    std::function<double(std::string_view line, const ResolvedFont& font)> lineWidth;
    // `text` broken into lines no wider than `width` where it can be: between words only, or
    // also inside a word when `insideWords`.
    std::function<std::vector<LineBreak>(std::string_view text, const ResolvedFont& font,
                                         double width, bool insideWords)>
        breakLines;
};

struct FittedText {
    std::vector<std::string> lines;  // as drawn, "…" included where truncated
    Size size;                       // on the layout grid
    double scale = 1;                // applied to the font's size
    bool truncated = false;
};

// Fits `text` into `proposal`: one line per paragraph when it fits or nothing limits it; else
// wrapped (unless one line is allowed), shrunk down to `minimumScaleFactor`, and only then
// truncated with an ellipsis.
FittedText fitText(const TextMeasure& measure, const std::string& text, const ResolvedFont& font,
                   ProposedSize proposal, std::optional<int> lineLimit, double minimumScaleFactor);

// `text` without trailing spaces, tabs and line breaks.
std::string_view trimEnd(std::string_view text);

}  // namespace toolkit
