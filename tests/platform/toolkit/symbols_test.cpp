#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/render.hpp"
#include "platform/toolkit/symbols.hpp"
#include "platform/toolkit/type_table.hpp"
#include "platform/toolkit/view.hpp"
#include "support/test_support.hpp"

namespace toolkit {
namespace {

const Color kRed = Color::sRGB(1, 0, 0);

// The frame each symbol was given, in points at 17 pt (the body size), width by height.
const std::map<std::string, Size> kFramesAt17 = {
    {"flame.fill", {15.3, 19.04}},
    {"checkmark.circle.fill", {17, 17}},
    {"checkmark.circle", {17, 17}},
    {"checkmark", {14.62, 13.26}},
    {"bolt.fill", {11.56, 19.04}},
    {"bolt", {11.56, 19.04}},
    {"circle", {17, 17}},
    {"circle.fill", {17, 17}},
    {"xmark", {12.24, 12.24}},
    {"plus", {13.6, 13.6}},
    {"minus", {13.6, 1.768}},
    {"star.fill", {18.02, 17.34}},
    {"heart.fill", {17.68, 15.64}},
    {"bell.fill", {15.98, 17.34}},
    {"timer", {17, 17}},
    {"clock", {17, 17}},
    {"battery.100", {26.86, 12.58}},
    {"house.fill", {19.38, 16.66}},
    {"chevron.right", {7.82, 13.94}},
    {"info.circle", {17, 17}},
    {"exclamationmark.triangle.fill", {18.7, 16.66}},
};

// Every point an outline command names, control points included: a cubic piece stays inside
// the hull of its points, so these inside the box keep the whole outline inside it.
std::vector<std::pair<double, double>> pointsOf(const PathCommand& command) {
    switch (command.verb) {
        case PathCommand::Verb::moveTo:
        case PathCommand::Verb::lineTo:
            return {{command.x1, command.y1}};
        case PathCommand::Verb::curveTo:
            return {{command.x1, command.y1}, {command.x2, command.y2}, {command.x3, command.y3}};
        case PathCommand::Verb::close:
            return {};
    }
    return {};
}

TEST(SymbolRegistryTest, EverySymbolIsAClosedOutlineInsideItsBoxWithItsFrame) {
    const std::vector<std::string> names = symbolNames();
    for (const auto& [name, frame] : kFramesAt17) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::optional<Symbol> symbol = findSymbol(name);
        ASSERT_TRUE(symbol.has_value());
        ASSERT_FALSE(symbol->outline.empty());

        // Each piece starts with a move and ends closed; nothing is drawn from a closed piece.
        bool open = false;
        int pieces = 0;
        for (const PathCommand& command : symbol->outline) {
            if (command.verb == PathCommand::Verb::moveTo) {
                EXPECT_FALSE(open) << "a piece left open before the next";
                open = true;
                ++pieces;
            } else if (command.verb == PathCommand::Verb::close) {
                EXPECT_TRUE(open) << "a close with nothing to close";
                open = false;
            } else {
                EXPECT_TRUE(open) << "drawn without a move";
            }
            for (auto [x, y] : pointsOf(command)) {
                EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
                EXPECT_GE(x, -1e-9);
                EXPECT_LE(x, 1 + 1e-9);
                EXPECT_GE(y, -1e-9);
                EXPECT_LE(y, 1 + 1e-9);
            }
        }
        EXPECT_FALSE(open) << "the last piece is left open";
        EXPECT_GE(pieces, 1);

        auto expected = kFramesAt17.find(name);
        ASSERT_NE(expected, kFramesAt17.end()) << "a symbol without a frame in this table";
        const Size frame = symbolSize(name, 17);
        EXPECT_NEAR(frame.width, expected->second.width, 1e-9);
        EXPECT_NEAR(frame.height, expected->second.height, 1e-9);
    }
}

// --- Drawn -------------------------------------------------------------------------------------

// The inked box of a picture, in pixels (alpha at least half).
struct InkBox {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool empty() const { return left < 0; }
};

InkBox inkBox(const Bitmap& image) {
    InkBox box;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.pixel(x, y).alpha < 128) continue;
            if (box.empty()) {
                box = {x, y, x, y};
            } else {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

// A symbol alone at `size` points in a canvas with `margin` points of room around its frame.
RenderResult drawSymbol(const std::string& name, double size, double scale, double margin = 0) {
    const Size frame = symbolSize(name, size);
    return render(Image(name).font(Font::system(size)).foregroundColor(kRed),
                  RenderRequest{.canvas = {frame.width + 2 * margin, frame.height + 2 * margin},
                                .scale = scale});
}

TEST(SymbolDrawingTest, EverySymbolFillsItsFrameAndStaysInIt) {
    // At 40 pt and two pixels a point, with room around the frame for ink that strays out.
    constexpr double kSize = 40, kScale = 2, kMargin = 10;
    for (const std::string& name : symbolNames()) {
        SCOPED_TRACE(name);
        const Size frame = symbolSize(name, kSize);
        const InkBox ink = inkBox(drawSymbol(name, kSize, kScale, kMargin).image);
        ASSERT_FALSE(ink.empty());
        const double left = ink.left / kScale - kMargin;
        const double right = (ink.right + 1) / kScale - kMargin;
        const double top = ink.top / kScale - kMargin;
        const double bottom = (ink.bottom + 1) / kScale - kMargin;
        EXPECT_GE(left, -0.5);
        EXPECT_GE(top, -0.5);
        EXPECT_LE(right, frame.width + 0.5);
        EXPECT_LE(bottom, frame.height + 0.5);
        // The drawing spans its frame, but for a little room and its soft edge: a symbol drawn
        // in the wrong units or off to one side would leave much of it empty.
        EXPECT_GE(right - left, 0.9 * frame.width - 0.5);
        EXPECT_GE(bottom - top, 0.9 * frame.height - 0.5);
    }
}

TEST(SymbolDrawingTest, CheckIsCutOutOfTheFilledCircleAndDrawnInTheOutlinedOne) {
    // 17 pt at three pixels a point, as on the phone. Points in ems from the frame's top-left.
    constexpr double kSize = 17, kScale = 3;
    struct Case {
        std::string name;
        bool filledBetweenCheckAndRim;
    };
    const Case cases[] = {{"checkmark.circle.fill", true}, {"checkmark.circle", false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const RenderResult drawn = drawSymbol(test.name, kSize, kScale);
        auto alphaAt = [&](double x, double y) {
            return drawn.image
                .pixel(static_cast<int>(x * kSize * kScale), static_cast<int>(y * kSize * kScale))
                .alpha;
        };
        auto onCircle = [&](double radius, double degrees) {
            const double a = degrees * std::numbers::pi / 180;
            return alphaAt(0.5 + radius * std::cos(a), 0.5 + radius * std::sin(a));
        };
        if (test.filledBetweenCheckAndRim) {
            EXPECT_EQ(alphaAt(0.5, 0.5), 0) << "the check's cut at the centre";
        } else {
            EXPECT_EQ(alphaAt(0.5, 0.5), 255) << "the check drawn through the centre";
        }
        for (double degrees = 0; degrees < 360; degrees += 30) {
            SCOPED_TRACE(degrees);
            EXPECT_EQ(onCircle(0.44, degrees), 255) << "near the rim";
            EXPECT_EQ(onCircle(0.499, degrees + 15), 0) << "just outside the circle";
        }
        // Between the check and the rim: below the check's short arm and beside its long one.
        for (auto [x, y] : {std::pair{0.30, 0.72}, {0.72, 0.50}, {0.35, 0.30}}) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            EXPECT_EQ(alphaAt(x, y), test.filledBetweenCheckAndRim ? 255 : 0);
        }
    }
}

// The widest run of at least half-inked pixels along one row or one column.
int widestRun(const Bitmap& image, bool alongRow, int index) {
    int best = 0, run = 0;
    const int length = alongRow ? image.width : image.height;
    for (int i = 0; i < length; ++i) {
        const Rgba pixel = alongRow ? image.pixel(i, index) : image.pixel(index, i);
        run = pixel.alpha >= 128 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TEST(SymbolDrawingTest, LinesAreAsHeavyAsTheRegularTextBesideThem) {
    // At 100 pt and a pixel a point: the stem of a regular "l" against a symbol's line.
    const RenderResult letter =
        render(Text::verbatim("l").font(Font::system(100)).foregroundColor(kRed),
               RenderRequest{.canvas = {60, 130}, .scale = 1});
    const InkBox stemBox = inkBox(letter.image);
    ASSERT_FALSE(stemBox.empty());
    const int stem = widestRun(letter.image, true, (stemBox.top + stemBox.bottom) / 2);
    ASSERT_GT(stem, 4);

    struct Case {
        std::string name;
        bool alongRow;  // measure across a row, else down a column
        double at;      // which row or column, as a fraction of the frame
    };
    const Case cases[] = {
        {"minus", false, 0.5},  // the bar's height
        {"circle", true, 0.5},  // the ring's side
        {"plus", false, 0.2},   // the horizontal arm's height, left of the crossing
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const RenderResult drawn = drawSymbol(test.name, 100, 1);
        const int index =
            static_cast<int>(test.at * (test.alongRow ? drawn.image.height : drawn.image.width));
        const int line = widestRun(drawn.image, test.alongRow, index);
        EXPECT_NEAR(line, stem, 0.15 * stem) << "line " << line << " px, stem " << stem << " px";
    }
}

TEST(SymbolDrawingTest, SymbolsWithoutABaselineAreCentredOnTheCaps) {
    // Ten pixels a point: a label's title "H" is inked from its baseline to its cap line.
    constexpr double kScale = 10, kSize = 20;
    for (const std::string name : {"circle.fill", "plus", "xmark", "minus"}) {
        SCOPED_TRACE(name);
        const View label = Label("H", name)
                               .font(Font::system(kSize))
                               .foregroundColor(kRed)
                               .labelStyle(LabelStyle::titleAndIcon);
        const RenderResult drawn =
            render(label, RenderRequest{.canvas = {4 * kSize, 3 * kSize}, .scale = kScale});
        const Rect icon = drawn.layout.named("Image")[0]->frame;
        const Rect title = drawn.layout.named("Text")[0]->frame;
        auto inkOf = [&](const Rect& frame) {
            Bitmap part;
            part.width = static_cast<int>(frame.width * kScale);
            part.height = drawn.image.height;
            part.pixels.resize(static_cast<std::size_t>(part.width) * part.height);
            const int left = static_cast<int>(frame.x * kScale);
            for (int y = 0; y < part.height; ++y) {
                for (int x = 0; x < part.width; ++x) {
                    part.pixels[static_cast<std::size_t>(y) * part.width + x] =
                        drawn.image
                            .pixels[static_cast<std::size_t>(y) * drawn.image.width + left + x];
                }
            }
            return inkBox(part);
        };
        const InkBox symbol = inkOf(icon);
        const InkBox caps = inkOf(title);
        ASSERT_FALSE(symbol.empty());
        ASSERT_FALSE(caps.empty());
        const double symbolMiddle = (symbol.top + symbol.bottom) / 2.0 / kScale;
        const double capsMiddle = (caps.top + caps.bottom) / 2.0 / kScale;
        EXPECT_NEAR(symbolMiddle, capsMiddle, 0.02 * kSize);
    }
}

// A sheet of every symbol, for looking at: each one large on a grey frame, then beside its name
// at the body size. Written only when QW_SYMBOL_SHEET names a file.
// Every symbol on one sheet, each in its row's grey cell: each cell holds ink of the symbol's
// own. With QW_SYMBOL_SHEET set, the sheet is written there for a person to look at.
TEST(SymbolSheet, EverySymbolDrawsInItsCell) {
    std::vector<View> rows;
    for (const std::string& name : symbolNames()) {
        rows.push_back(HStack(VerticalAlignment::center, 12,
                              {Image(name)
                                   .font(Font::system(40))
                                   .background(Color::sRGB(0.3, 0.3, 0.3))
                                   .frame(70, 50),
                               Label(LocalizedStringKey(name), name)
                                   .font(Font::body())
                                   .labelStyle(LabelStyle::titleAndIcon),
                               Spacer()}));
    }
    const View sheet = VStack(HorizontalAlignment::leading, 4, rows)
                           .foregroundColor(Color::sRGB(1, 1, 1))
                           .padding(8)
                           .background(Color::sRGB(0, 0, 0));
    const RenderResult drawn = render(
        sheet,
        RenderRequest{.canvas = {420, 16 + 54.0 * static_cast<double>(rows.size())}, .scale = 3});
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(symbolNames()[row]);
        // The cell's middle column, 70 x 50 pt at (8, 8 + 54 row) and 3 pixels a point.
        int white = 0;
        const int top = static_cast<int>((8 + 54.0 * static_cast<double>(row)) * 3);
        for (int y = top; y < top + 150; ++y)
            for (int x = 8 * 3; x < (8 + 70) * 3; ++x)
                if (drawn.image.pixel(x, y).red > 200) ++white;
        EXPECT_GT(white, 30);
    }
    if (const char* path = std::getenv("QW_SYMBOL_SHEET"); path != nullptr && *path != '\0')
        testing_support::writeFile(path, encodePNG(drawn.image));
}

}  // namespace
}  // namespace toolkit
