// Glyphs into lines of text: the rule that turns components of one colour into line boxes.
#pragma once

#include <vector>

namespace fidelity {

// A component's bounding box in pixels; right and bottom exclusive.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const PixelBox&) const = default;
};

PixelBox united(const PixelBox& a, const PixelBox& b);

// Groups of indices into `glyphs` (all of one colour), each group one line, each sorted, in the
// order of their first glyph. Every glyph starts a line of its own; two lines join when their boxes
// overlap vertically and the horizontal gap between them is under 0.6 of the taller one's height:
// a word space with the letters' side bearings is about half a cap height (a figure's group
// separator "1 240" a little more), a column's gap far more. A mark at most 40 % of its
// neighbour's height (the dot of an i, an accent) joins it when they overlap horizontally and the
// vertical gap is under half the larger's height, so that it neither stands alone nor joins the
// lines above and below.
std::vector<std::vector<int>> textLines(const std::vector<PixelBox>& glyphs);

}  // namespace fidelity
