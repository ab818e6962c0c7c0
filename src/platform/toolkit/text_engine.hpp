// Text shaping with Pango for layout and drawing, private to the toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/fonts.hpp"
#include "platform/toolkit/layout.hpp"

// Only the name: Cairo itself stays inside the .cpp files.
typedef struct _cairo cairo_t;

namespace toolkit::detail {

// Reported text sizes are rounded up to a third of a point, the pixel grid at 3x.
double ceilToGrid(double value);

struct FittedText {
    std::vector<std::string> lines;  // as drawn
    Size size;
    double scale = 1;
    bool truncated = false;
};

// Fits `text` into `proposal`: one line per paragraph when it fits or nothing limits it; else
// wrapped (unless one line is allowed), shrunk down to `minimumScaleFactor`, and only then
// truncated with an ellipsis.
FittedText fitText(const std::string& text, const ResolvedFont& font, ProposedSize proposal,
                   std::optional<int> lineLimit, double minimumScaleFactor);

// Draws one line with its baseline's left end at `origin` in the current source, and records
// the faces its runs used.
void showTextLine(cairo_t* cr, std::string_view line, const ResolvedFont& font, Point origin,
                  std::vector<FaceUse>* uses);

}  // namespace toolkit::detail
