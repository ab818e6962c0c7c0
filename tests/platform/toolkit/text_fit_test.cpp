#include "platform/toolkit/text_fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace toolkit {
namespace {

// A face where every character is half an em wide, and lines break after a space or, inside
// words when allowed, after any character: fitting's rules on numbers one can work out by hand.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

double halfEm(std::string_view line, const ResolvedFont& font) {
    return static_cast<double>(characters(line)) * font.size / 2;
}

std::vector<LineBreak> greedy(std::string_view text, const ResolvedFont& font, double width,
                              bool insideWords) {
    std::vector<LineBreak> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t paragraphEnd = std::min(text.find('\n', start), text.size());
        std::size_t end = start;  // one past the last character that fits
        std::size_t afterSpace = std::string_view::npos;
        for (std::size_t i = start; i < paragraphEnd; ++i) {
            if (halfEm(trimEnd(text.substr(start, i + 1 - start)), font) > width) break;
            end = i + 1;
            if (text[i] == ' ') afterSpace = i + 1;
        }
        if (end < paragraphEnd) {
            if (afterSpace != std::string_view::npos) {
                end = afterSpace;
            } else if (insideWords) {
                end = std::max(end, start + 1);
            } else {
                // A word wider than the line stays whole and makes the line too wide.
                end = std::min(text.find(' ', start), paragraphEnd);
                if (end < paragraphEnd) ++end;
            }
        }
        lines.push_back({start, std::string(trimEnd(text.substr(start, end - start)))});
        start = end == paragraphEnd ? paragraphEnd + 1 : end;
    }
    return lines;
}

const TextMeasure kHalfEm{halfEm, greedy};
const ResolvedFont kTen{10};  // five points a character, lines 11.933 high: 12 on the grid

FittedText fit(const std::string& text, ProposedSize proposal, std::optional<int> lineLimit = {},
               double minimumScale = 1, ResolvedFont font = kTen) {
    return fitText(kHalfEm, text, font, proposal, lineLimit, minimumScale);
}

TEST(TextFitTest, TheMeasureUsedInTheseTestsBreaksLinesAsExpected) {
    EXPECT_EQ(greedy("aa bb cc", kTen, 30, false),
              (std::vector<LineBreak>{{0, "aa bb"}, {6, "cc"}}));
    EXPECT_EQ(greedy("abcdefgh", kTen, 20, false), (std::vector<LineBreak>{{0, "abcdefgh"}}));
    EXPECT_EQ(greedy("abcdefghij", kTen, 20, true),
              (std::vector<LineBreak>{{0, "abcd"}, {4, "efgh"}, {8, "ij"}}));
}

TEST(TextFitTest, FitsWrapsShrinksAndTruncates) {
    const struct {
        const char* name;
        std::string text;
        ProposedSize proposal;
        std::optional<int> lineLimit;
        double minimumScale;
        std::vector<std::string> lines;
        Size size;
        double scale;
        bool truncated;
    } cases[] = {
        {"nothing limits it: one line", "abc", {}, {}, 1, {"abc"}, {15, 12}, 1, false},
        {"a line per paragraph", "ab\ncdef", {}, {}, 1, {"ab", "cdef"}, {20, 24}, 1, false},
        {"wrapped between words",
         "aa bb cc",
         {30.0, {}},
         {},
         1,
         {"aa bb", "cc"},
         {25, 24},
         1,
         false},
        {"a zero height asks for full-size lines",
         "abc",
         {30.0, 0.0},
         {},
         1,
         {"abc"},
         {15, 12},
         1,
         false},
        {"a zero height keeps the first line, not the lines there is no room for",
         "aa bb cc",
         {15.0, 0.0},
         {},
         1,
         {"aa\u2026"},
         {15, 12},
         1,
         true},
        {"one line allowed: shrunk to the width",
         "abcdef",
         {20.0, {}},
         1,
         0.5,
         {"abcdef"},
         {20, 8},
         2.0 / 3,
         false},
        {"one line allowed, shrunk no further than allowed, then truncated",
         "abcdefgh",
         {20.0, {}},
         1,
         0.75,
         {"abcd\u2026"},
         {19, 9},  // 18.75 drawn, reported on the grid
         0.75,
         true},
        {"no room for the ellipsis: the ellipsis alone",
         "abc",
         {2.0, {}},
         {},
         1,
         {"\u2026"},
         {5, 12},
         1,
         true},
        {"broken inside words at the smallest size, the last line kept truncated",
         "abcdefghijkl",
         {20.0, {}},
         2,
         1,
         {"abcd", "efg\u2026"},
         {20, 24},
         1,
         true},
        {"as many lines as the height holds",
         "aa bb cc dd",
         {15.0, 30.0},
         {},
         1,
         {"aa", "bb\u2026"},
         {15, 24},
         1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FittedText fitted = fit(c.text, c.proposal, c.lineLimit, c.minimumScale);
        EXPECT_EQ(fitted.lines, c.lines);
        EXPECT_NEAR(fitted.size.width, c.size.width, 1e-9);
        EXPECT_NEAR(fitted.size.height, c.size.height, 1e-9);
        EXPECT_NEAR(fitted.scale, c.scale, 1e-9);
        EXPECT_EQ(fitted.truncated, c.truncated);
    }
}

TEST(TextFitTest, SeveralLinesShrinkBeforeAWordIsBroken) {
    // Forty points of one word in thirty: three quarters of the size fits on one line.
    FittedText fitted = fit("abcdefgh", {30.0, {}}, 2, 0.5);
    EXPECT_EQ(fitted.lines, std::vector<std::string>{"abcdefgh"});
    EXPECT_FALSE(fitted.truncated);
    EXPECT_LE(fitted.scale, 0.75);
    EXPECT_GT(fitted.scale, 0.75 - 0.5 / 1024) << "found to within ten halvings";
    EXPECT_LE(fitted.size.width, 30);
}

TEST(TextFitTest, ASizeRoundedToTheGridNeverExceedsAProposalTheTextFits) {
    const ResolvedFont font{10.1};  // "abc" is 15.15 points: 15⅓ on the grid
    EXPECT_NEAR(fit("abc", {}, {}, 1, font).size.width, 15 + 1.0 / 3, 1e-9);
    EXPECT_EQ(fit("abc", {15.2, {}}, {}, 1, font).size.width, 15.2);
}

TEST(TextFitTest, MinimumScalesOutsideZeroToOneMeanNoShrinking) {
    for (double minimum : {0.0, -1.0, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(minimum);
        FittedText fitted = fit("abcdefgh", {20.0, {}}, 1, minimum);
        EXPECT_EQ(fitted.scale, 1);
        EXPECT_TRUE(fitted.truncated);
        EXPECT_EQ(fitted.lines, std::vector<std::string>{"abc\u2026"});
    }
}

}  // namespace
}  // namespace toolkit
