#include "tools/fidelity/text_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fidelity {
namespace {

// Glyph boxes in pixels (x, y, width, height), as 17 pt type at 2x gives them: caps 24 px tall.
TEST(TextLinesTest, GroupsGlyphsIntoLines) {
    struct Case {
        std::string name;
        std::vector<PixelBox> glyphs;
        std::vector<std::vector<int>> lines;
    };
    const Case cases[] = {
        {"letters of a word", {{0, 0, 14, 24}, {16, 6, 12, 18}, {30, 0, 4, 24}}, {{0, 1, 2}}},
        {"a word space (a quarter of the size) keeps the line",
         {{0, 0, 14, 24}, {22, 0, 14, 24}},
         {{0, 1}}},
        // The comma is 8 px tall; the space after it is judged against the line's 24.
        {"a word space after a comma",
         {{0, 0, 14, 24}, {16, 18, 4, 8}, {28, 6, 12, 18}},
         {{0, 1, 2}}},
        {"a figure's group separator, a little wider", {{0, 0, 8, 24}, {21, 0, 14, 24}}, {{0, 1}}},
        {"a column's gap splits it", {{0, 0, 14, 24}, {40, 0, 14, 24}}, {{0}, {1}}},
        {"the dot of an i joins its stem, though the line is only x-height tall",
         {{0, 8, 12, 16}, {14, 8, 4, 16}, {14, 2, 4, 4}, {20, 8, 12, 16}},
         {{0, 1, 2, 3}}},
        {"a full stop on the baseline", {{0, 0, 14, 24}, {15, 20, 4, 4}}, {{0, 1}}},
        {"two lines, one above the other, stay apart",
         {{0, 0, 14, 24}, {16, 0, 14, 24}, {0, 32, 14, 24}, {16, 32, 14, 24}},
         {{0, 1}, {2, 3}}},
        {"a small mark far below is not an accent", {{0, 0, 14, 24}, {2, 40, 4, 4}}, {{0}, {1}}},
        {"no glyphs", {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(textLines(test.glyphs), test.lines);
    }
}

}  // namespace
}  // namespace fidelity
