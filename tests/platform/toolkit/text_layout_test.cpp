#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/toolkit/fonts.hpp"
#include "platform/toolkit/layout.hpp"
#include "platform/toolkit/render.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {
namespace {

const PlacedText& onlyText(const LayoutResult& result) {
    std::vector<const LayoutElement*> texts = result.named("Text");
    EXPECT_EQ(texts.size(), 1u);
    return *texts.at(0)->text;
}

double oneLine(double size) {
    return std::ceil(kLineHeight * size * 3 - 1e-7) / 3;
}

TEST(TextFitTest, ShrinksToTheMinimumScaleBeforeTruncating) {
    const ResolvedFont ringFont{24, FontWeight::bold, FontDesign::rounded};
    const double frameWidth = 60;
    const std::string cases[] = {"750", "12345", "123456", "123456789012"};
    for (const std::string& number : cases) {
        SCOPED_TRACE(number);
        View text = Text::verbatim(number)
                        .font(Font::system(24, FontWeight::bold, FontDesign::rounded))
                        .minimumScaleFactor(0.6)
                        .lineLimit(1);
        LayoutResult result = layout(text.frame(frameWidth, 40), {200, 200});
        const PlacedText& placed = onlyText(result);
        const Rect frame = result.named("Text")[0]->frame;
        const double natural = textAdvance(number, ringFont);

        ASSERT_EQ(placed.lines.size(), 1u);
        EXPECT_LE(frame.width, frameWidth + 1e-9);
        EXPECT_GE(placed.scale, 0.6);
        EXPECT_NEAR(placed.font.size, 24 * placed.scale, 1e-9);
        EXPECT_NEAR(frame.height, oneLine(placed.font.size), 1e-9);
        EXPECT_NEAR(frame.center().x, frameWidth / 2, 1e-9);
        if (natural <= frameWidth) {
            EXPECT_EQ(placed.scale, 1);
            EXPECT_EQ(placed.lines[0], number);
        } else if (natural * 0.6 <= frameWidth) {
            EXPECT_LT(placed.scale, 1);
            EXPECT_FALSE(placed.truncated);
            EXPECT_EQ(placed.lines[0], number);
            EXPECT_GT(textAdvance(number, placed.font), frameWidth - 1);  // shrunk no further
        } else {
            EXPECT_DOUBLE_EQ(placed.scale, 0.6);
            EXPECT_TRUE(placed.truncated);
            EXPECT_EQ(placed.lines[0].substr(placed.lines[0].size() - 3), "\u2026");
            EXPECT_EQ(number.rfind(placed.lines[0].substr(0, placed.lines[0].size() - 3), 0), 0u);
        }
    }
    // The table must reach every branch above.
    EXPECT_LE(textAdvance("750", ringFont), frameWidth);
    EXPECT_GT(textAdvance("123456", ringFont), frameWidth);
    EXPECT_LE(textAdvance("123456", ringFont) * 0.6, frameWidth);
    EXPECT_GT(textAdvance("123456789012", ringFont) * 0.6, frameWidth);
}

TEST(TextFitTest, LineLimitsWrappingAndTheIdealSize) {
    const std::string words = "Белки жиры и углеводы за день";
    const ResolvedFont body{17, FontWeight::regular, FontDesign::standard};
    struct Case {
        std::string name;
        View view;
        ProposedSize proposal;
        std::size_t lines;
        bool truncated;
    };
    const Case cases[] = {
        {"ideal size is one line", Text::verbatim(words), {}, 1, false},
        {"wide enough: one line", Text::verbatim(words), {400, 100}, 1, false},
        {"no limit wraps at word boundaries", Text::verbatim(words), {100, 500}, 4, false},
        {"line limit 1 never wraps", Text::verbatim(words).lineLimit(1), {100, 500}, 1, true},
        {"line limit 2 truncates the second line",
         Text::verbatim(words).lineLimit(2),
         {100, 500},
         2,
         true},
        {"a height for one line keeps one line", Text::verbatim(words), {100, 21}, 1, true},
        {"explicit line breaks are kept", Text::verbatim("один\nдва"), {}, 2, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LayoutResult result = layout(test.view, test.proposal);
        const PlacedText& placed = onlyText(result);
        EXPECT_EQ(placed.lines.size(), test.lines);
        EXPECT_EQ(placed.truncated, test.truncated);
        EXPECT_NEAR(result.size.height, oneLine(17 * static_cast<double>(test.lines)), 1e-9);
        for (const std::string& line : placed.lines) {
            if (test.proposal.width) {
                EXPECT_LE(textAdvance(line, body), *test.proposal.width);
            }
        }
        if (!test.truncated && test.lines > 1 && placed.text == words) {
            std::string joined;
            for (const std::string& line : placed.lines)
                joined += (joined.empty() ? "" : " ") + line;
            EXPECT_EQ(joined, words);  // broken at spaces only
        }
        if (test.truncated) {
            EXPECT_EQ(placed.lines.back().substr(placed.lines.back().size() - 3), "\u2026");
        }
    }
}

TEST(TextFitTest, NoRoomLeavesAnEllipsis) {
    LayoutResult result = layout(Text("осталось").lineLimit(1), {0, 100});
    EXPECT_EQ(onlyText(result).lines, std::vector<std::string>{"\u2026"});
    EXPECT_GT(result.size.width, 0);
}

TEST(TextFitTest, VStackSpacesTextsLikeLines) {
    // Texts huddle like lines of a paragraph; a shape keeps a typographic distance from them.
    LayoutResult result =
        layout(VStack({Text("a"), Text("b"), View(Circle()).frame(10, 10), Text("c")}), {100, 200});
    std::vector<const LayoutElement*> texts = result.named("Text");
    const Rect circle = result.named("Circle")[0]->frame;
    EXPECT_NEAR(texts[1]->frame.y, texts[0]->frame.maxY(), 1e-9);
    EXPECT_NEAR(circle.y - texts[1]->frame.maxY(), 10.6, 0.1);
    EXPECT_NEAR(texts[2]->frame.y - circle.maxY(), 6.4, 0.1);
}

struct FaceCase {
    std::string text;
    ResolvedFont font;
};

TEST(FontFaceTest, InterAndNunitoDrawLatinCyrillicAndDigits) {
    const ResolvedFont regular{17, FontWeight::regular, FontDesign::standard};
    const ResolvedFont semibold{12, FontWeight::semibold, FontDesign::standard};
    const ResolvedFont roundedBold{26, FontWeight::bold, FontDesign::rounded};
    const ResolvedFont roundedMedium{20, FontWeight::medium, FontDesign::rounded};
    const FaceCase cases[] = {
        {"Калории", semibold},
        {"ккал", regular},
        {"осталось", regular},
        {"0123456789", regular},
        {"45 / 120 г", semibold},
        {"Calories left: 1 250…", regular},
        {"0123456789−", roundedBold},
        {"Калории ккал", roundedBold},
        {"1250", roundedMedium},
        {"Protein", roundedMedium},
        {"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя", roundedBold},
    };
    for (const FaceCase& test : cases) {
        SCOPED_TRACE(test.text + " in " + std::string(familyFor(test.font.design)));
        std::vector<FaceUse> uses = facesUsed(test.text, test.font);
        ASSERT_FALSE(uses.empty());
        EXPECT_EQ(wrongFaces(uses), std::vector<std::string>{});
        for (const FaceUse& use : uses) EXPECT_EQ(use.family, familyFor(test.font.design));
    }
    // The rounded face's bold cut is lighter than the standard face's bold: its extra bold
    // stands in for it.
    EXPECT_EQ(facesUsed("1", roundedBold)[0].weight, 800);
    EXPECT_EQ(facesUsed("1", semibold)[0].weight, 600);
}

TEST(FontFaceTest, AFallbackIsCaughtAndDescribed) {
    // Neither face has CJK: drawing it must show up as wrong rather than pass silently.
    std::vector<FaceUse> uses =
        facesUsed("ккал 食", {17, FontWeight::regular, FontDesign::standard});
    std::vector<std::string> problems = wrongFaces(uses);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("食"), std::string::npos);
}

TEST(FontFaceTest, RenderReportsTheFaceOfEveryRunDrawn) {
    View tree = VStack({Text("Калории").font(Font::caption()),
                        Text("1250").font(Font::system(24, FontWeight::bold, FontDesign::rounded)),
                        Text("ккал")});
    RenderResult result = render(tree, RenderRequest{.canvas = {120, 100}, .scale = 1});
    ASSERT_EQ(result.faces.size(), 3u);
    EXPECT_EQ(wrongFaces(result.faces), std::vector<std::string>{});
    EXPECT_EQ(result.faces[1].text, "1250");
    EXPECT_EQ(result.faces[1].family, "Nunito");
    EXPECT_EQ(result.faces[2].family, "Inter");
}

}  // namespace
}  // namespace toolkit
