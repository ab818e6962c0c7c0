#include "tools/fidelity/picture_compare.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/render.hpp"
#include "platform/toolkit/shape.hpp"
#include "platform/toolkit/view.hpp"
#include "support/test_support.hpp"
#include "tools/fidelity/picture_bound.hpp"
#include "tools/fidelity/picture_file.hpp"

namespace fidelity {
namespace {

using toolkit::Color;

const Color kYellow = Color::sRGB(1, 0.85, 0.2);
const Color kBlue = Color::sRGB(0.1, 0.3, 0.9);
const Color kWhite = Color::sRGB(1, 1, 1);

// A text on a filled rounded rectangle on a coloured backdrop, each placed from the canvas's
// top-left corner in points.
struct Scene {
    double rectX = 20, rectY = 20, rectWidth = 120, rectHeight = 44;
    double textX = 40, textY = 30;
    bool rect = true, text = true;
    double backdropOpacity = 1;
    Color textColour = kWhite;
    toolkit::Size canvas = {180, 100};
};

toolkit::View placed(const toolkit::View& view, double x, double y) {
    return view.padding(toolkit::EdgeInsets{.top = y, .leading = x});
}

toolkit::Bitmap draw(const Scene& s, double scale) {
    std::vector<toolkit::View> layers;
    // Always there, clear or not, so that the view takes the whole canvas.
    layers.push_back(toolkit::Rectangle().fill(Color::sRGB(1, 0.85, 0.2, s.backdropOpacity)));
    if (s.rect)
        layers.push_back(
            placed(toolkit::RoundedRectangle(10).fill(kBlue).frame(s.rectWidth, s.rectHeight),
                   s.rectX, s.rectY));
    if (s.text)
        layers.push_back(placed(toolkit::Text::verbatim("Hello")
                                    .font(toolkit::Font::system(17))
                                    .foregroundColor(s.textColour),
                                s.textX, s.textY));
    const toolkit::View view = toolkit::ZStack(toolkit::Alignment::topLeading, layers);
    return toolkit::render(view, {.canvas = s.canvas, .scale = scale}).image;
}

// A ring over its track, figures inside it, a labelled symbol, a bar: more elements than the
// scene, several of one colour, repeated.
toolkit::View dashboard() {
    using namespace toolkit;
    const Color white = Color::sRGB(1, 1, 1);
    const View ring = ZStack({Circle().stroke(Color::sRGB(1, 1, 1, 0.15), 10),
                              Circle()
                                  .trim(0, 0.65)
                                  .stroke(Color::sRGB(0.2, 0.85, 0.4),
                                          StrokeStyle{.lineWidth = 10, .lineCap = LineCap::round})
                                  .rotationEffect(Angle::degrees(-90)),
                              VStack({Text::verbatim("1 240")
                                          .font(Font::system(22, FontWeight::bold))
                                          .foregroundColor(white),
                                      Text::verbatim("of 2 000")
                                          .font(Font::caption2())
                                          .foregroundColor(Color::sRGB(1, 1, 1, 0.6))})})
                          .frame(110, 110);
    const View facts =
        VStack(HorizontalAlignment::leading, 6,
               {Label("Protein", "flame.fill")
                    .font(Font::subheadline())
                    .foregroundColor(Color::sRGB(1, 0.6, 0.1)),
                Text::verbatim("45 / 120 g").font(Font::headline()).foregroundColor(white),
                Capsule().fill(Color::sRGB(0.3, 0.5, 1)).frame(140, 6)});
    const View row = HStack({ring, facts}).padding(16).frame(338, 158);
    return ZStack({Rectangle().fill(Color::sRGB(0.05, 0.05, 0.08)),
                   VStack(HorizontalAlignment::center, 0, {row, row})});
}

Options atScales(double reference, double candidate) {
    return {.referenceScale = reference, .candidateScale = candidate, .tolerance = 16};
}

int count(const Figures& f, ElementKind kind) {
    int n = 0;
    for (const ElementMatch& m : f.elements) n += m.kind == kind;
    return n;
}

const ElementMatch* matched(const Figures& f, ElementKind kind) {
    for (const ElementMatch& m : f.elements)
        if (m.kind == kind && m.reference && m.candidate) return &m;
    return nullptr;
}

// Every element pairs with itself at no offset, however many share a colour or a size.
TEST(PictureCompareTest, IdenticalPicturesPairEveryElementWithItself) {
    struct Case {
        std::string name;
        toolkit::Bitmap picture;
        double scale;
    };
    const Case cases[] = {
        {"the scene at 2x", draw(Scene{}, 2), 2},
        {"the scene at 3x", draw(Scene{}, 3), 3},
        {"two dashboards at 3x",
         toolkit::render(dashboard(), {.canvas = {338, 316}, .scale = 3}).image, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Figures f =
            comparePictures(test.picture, test.picture, atScales(test.scale, test.scale));
        EXPECT_EQ(f.withinTolerance, 1);
        EXPECT_NEAR(f.ssim, 1, 1e-12);
        EXPECT_EQ(f.unmatchedReference, 0);
        EXPECT_EQ(f.unmatchedCandidate, 0);
        EXPECT_GE(f.elements.size(), 2u);
        for (const ElementMatch& m : f.elements) EXPECT_EQ(m.offset, 0);
    }
}

TEST(PictureCompareTest, IdenticalPicturesAgreeEverywhere) {
    const toolkit::Bitmap picture = draw(Scene{}, 2);
    const Figures f = comparePictures(picture, picture, atScales(2, 2));
    EXPECT_EQ(f.withinTolerance, 1);
    EXPECT_NEAR(f.ssim, 1, 1e-12);
    EXPECT_NEAR(f.alignment.x, 0, 0.01);
    EXPECT_NEAR(f.alignment.y, 0, 0.01);
    // The yellow is background, the blue rectangle a shape, "Hello" one line of text; the letters'
    // counters and the anti-aliased edges are nothing of their own.
    ASSERT_EQ(f.elements.size(), 2u) << toJson(f).dump(2);
    EXPECT_EQ(count(f, ElementKind::shape), 1);
    EXPECT_EQ(count(f, ElementKind::text), 1);
    EXPECT_EQ(f.unmatchedReference, 0);
    EXPECT_EQ(f.unmatchedCandidate, 0);
    EXPECT_EQ(f.largestShapeOffset, 0);
    EXPECT_EQ(f.largestTextOffset, 0);
    const ElementMatch* rect = matched(f, ElementKind::shape);
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(rect->reference->x, 20, 0.1);
    EXPECT_NEAR(rect->reference->y, 20, 0.1);
    EXPECT_NEAR(rect->reference->width, 120, 0.1);
    EXPECT_NEAR(rect->reference->height, 44, 0.1);
    ASSERT_TRUE(rect->referenceColor);
    EXPECT_NEAR(rect->referenceColor->blue, 0.9 * 255, 2);
    // The text's ink box: inside its frame, about a cap height (17 pt type: some 12 pt) tall.
    const ElementMatch* text = matched(f, ElementKind::text);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->reference->x, 40);
    EXPECT_LT(text->reference->x, 42);
    EXPECT_GT(text->reference->height, 10);
    EXPECT_LT(text->reference->height, 16);
}

TEST(PictureCompareTest, ReportsEachElementsOffsetAndWhatIsMissing) {
    struct Expected {
        ElementKind kind;
        double dx, dy, dwidth, dheight, offset;
    };
    struct Case {
        std::string name;
        Scene candidate;
        std::vector<Expected> matched;
        int unmatchedReference, unmatchedCandidate;
        Scene reference = {};
    };
    const Case cases[] = {
        {"the rectangle moved 1.5 pt right",
         {.rectX = 21.5},
         {{ElementKind::shape, 1.5, 0, 0, 0, 1.5}, {ElementKind::text, 0, 0, 0, 0, 0}},
         0,
         0},
        {"the rectangle moved 1.5 pt up",
         {.rectY = 18.5},
         {{ElementKind::shape, 0, -1.5, 0, 0, 1.5}, {ElementKind::text, 0, 0, 0, 0, 0}},
         0,
         0},
        {"the text moved 2 pt right",
         {.textX = 42},
         {{ElementKind::shape, 0, 0, 0, 0, 0}, {ElementKind::text, 2, 0, 0, 0, 2}},
         0,
         0},
        {"the text moved 2 pt down",
         {.textY = 32},
         {{ElementKind::shape, 0, 0, 0, 0, 0}, {ElementKind::text, 0, 2, 0, 0, 2}},
         0,
         0},
        {"the rectangle 1 pt wider",
         {.rectWidth = 121},
         {{ElementKind::shape, 0, 0, 1, 0, 1}, {ElementKind::text, 0, 0, 0, 0, 0}},
         0,
         0},
        {"the text missing", {.text = false}, {{ElementKind::shape, 0, 0, 0, 0, 0}}, 1, 0},
        {"the rectangle missing: the text stays, on the backdrop",
         {.rect = false},
         {{ElementKind::text, 0, 0, 0, 0, 0}},
         1,
         0},
        {"a text the reference does not have",
         {},
         {{ElementKind::shape, 0, 0, 0, 0, 0}},
         0,
         1,
         {.text = false}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Figures f =
            comparePictures(draw(test.reference, 2), draw(test.candidate, 2), atScales(2, 2));
        SCOPED_TRACE(toJson(f).dump(2));
        EXPECT_EQ(f.unmatchedReference, test.unmatchedReference);
        EXPECT_EQ(f.unmatchedCandidate, test.unmatchedCandidate);
        double largestShape = 0, largestText = 0;
        for (const Expected& want : test.matched) {
            SCOPED_TRACE(toString(want.kind));
            const ElementMatch* got = matched(f, want.kind);
            ASSERT_NE(got, nullptr);
            EXPECT_NEAR(got->dx, want.dx, 0.1);
            EXPECT_NEAR(got->dy, want.dy, 0.1);
            EXPECT_NEAR(got->dwidth, want.dwidth, 0.1);
            EXPECT_NEAR(got->dheight, want.dheight, 0.1);
            EXPECT_NEAR(got->offset, want.offset, 0.1);
            (want.kind == ElementKind::text ? largestText : largestShape) = want.offset;
        }
        EXPECT_NEAR(f.largestShapeOffset, largestShape, 0.1);
        EXPECT_NEAR(f.largestTextOffset, largestText, 0.1);
        const bool same = test.unmatchedReference + test.unmatchedCandidate == 0 &&
                          largestShape + largestText == 0;
        EXPECT_EQ(f.withinTolerance < 1, !same);
    }
}

// A translation of the whole picture is found and reported, but each element still shows the
// distance it moved: a person sees every element out of place.
TEST(PictureCompareTest, AlignmentIsReportedNotSubtracted) {
    const Figures f = comparePictures(
        draw(Scene{}, 2), draw(Scene{.rectX = 23, .rectY = 21, .textX = 43, .textY = 31}, 2),
        atScales(2, 2));
    SCOPED_TRACE(toJson(f).dump(2));
    EXPECT_NEAR(f.alignment.x, 3, 0.25);
    EXPECT_NEAR(f.alignment.y, 1, 0.25);
    EXPECT_NEAR(f.largestShapeOffset, 3, 0.1);
    EXPECT_NEAR(f.largestTextOffset, 3, 0.1);
    EXPECT_EQ(f.unmatchedReference + f.unmatchedCandidate, 0);
}

TEST(PictureCompareTest, DifferentScalesOfOneViewAgree) {
    struct Case {
        std::string name;
        double reference, candidate;
    };
    const Case cases[] = {{"2x reference, 3x candidate", 2, 3},
                          {"3x reference, 2x candidate", 3, 2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Figures f =
            comparePictures(draw(Scene{}, test.reference), draw(Scene{}, test.candidate),
                            atScales(test.reference, test.candidate));
        SCOPED_TRACE(toJson(f).dump(2));
        ASSERT_EQ(f.elements.size(), 2u);
        EXPECT_EQ(f.unmatchedReference + f.unmatchedCandidate, 0);
        // The drawings themselves differ by up to a third of a point: each scale rounds a
        // text's position to its own pixels.
        EXPECT_LE(f.largestShapeOffset, 0.34);
        EXPECT_LE(f.largestTextOffset, 0.34);
        EXPECT_GT(f.ssim, 0.9);
    }
}

TEST(PictureCompareTest, NestedRegionsAreFoundByTheirOwnColour) {
    struct Case {
        std::string name;
        toolkit::View view;
        int shapes, texts;
    };
    const auto on = [](std::vector<toolkit::View> layers) {
        layers.insert(layers.begin(), toolkit::Rectangle().fill(kYellow));
        return toolkit::ZStack(toolkit::Alignment::topLeading, layers);
    };
    const toolkit::View blueRect =
        placed(toolkit::RoundedRectangle(10).fill(kBlue).frame(120, 44), 20, 20);
    const auto hello = [](Color c) {
        return placed(
            toolkit::Text::verbatim("Hello").font(toolkit::Font::system(17)).foregroundColor(c), 40,
            30);
    };
    const Case cases[] = {
        // Text in the backdrop's own colour on the rectangle is text, not holes in it.
        {"yellow text on blue on yellow", on({blueRect, hello(kYellow)}), 1, 1},
        // A ring's middle is the backdrop showing through, not an element.
        {"a ring", on({placed(toolkit::Circle().stroke(kBlue, 6).frame(60, 60), 40, 20)}), 1, 0},
        {"an open arc",
         on({placed(toolkit::Circle().trim(0, 0.7).stroke(kBlue, 6).frame(60, 60), 40, 20)}), 1, 0},
        {"a line of text alone", on({hello(kBlue)}), 0, 1},
        // Figures in the middle lie on it; they do not make it something of its own.
        {"a ring with figures inside",
         on({placed(toolkit::ZStack({toolkit::Circle().stroke(kBlue, 6),
                                     toolkit::Text::verbatim("72").font(toolkit::Font::system(20))})
                        .frame(70, 70),
                    40, 15)}),
         1, 1},
        // The middle shows the backdrop through both the track and the arc over it.
        {"an arc over its track",
         on({placed(toolkit::ZStack({toolkit::Circle().stroke(kWhite, 8),
                                     toolkit::Circle().trim(0, 0.6).stroke(kBlue, 8)})
                        .frame(70, 70),
                    40, 15)}),
         2, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const toolkit::Bitmap picture =
            toolkit::render(test.view, {.canvas = {180, 100}, .scale = 3}).image;
        const Figures f = comparePictures(picture, picture, atScales(3, 3));
        SCOPED_TRACE(toJson(f).dump(2));
        EXPECT_EQ(count(f, ElementKind::shape), test.shapes);
        EXPECT_EQ(count(f, ElementKind::text), test.texts);
    }
}

// Pictures with nothing on them, down to a single pixel, compare as equal with no elements.
TEST(PictureCompareTest, PicturesWithoutElements) {
    const auto flat = [](int width, int height, std::uint32_t pixel) {
        return toolkit::Bitmap{width, height,
                               std::vector<std::uint32_t>(std::size_t(width) * height, pixel)};
    };
    struct Case {
        std::string name;
        toolkit::Bitmap picture;
    };
    const Case cases[] = {
        {"one pixel", flat(1, 1, 0xFF336699)},
        {"one row", flat(7, 1, 0xFF336699)},
        {"flat", flat(40, 30, 0xFFFFFFFF)},
        {"clear", flat(40, 30, 0)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Figures f = comparePictures(test.picture, test.picture, atScales(1, 1));
        EXPECT_EQ(f.withinTolerance, 1);
        EXPECT_NEAR(f.ssim, 1, 1e-12);
        EXPECT_TRUE(f.elements.empty());
        EXPECT_EQ(f.alignment.x, 0);
        EXPECT_EQ(f.alignment.y, 0);
    }
}

// Transparent pixels are laid over the reference's border colour: a candidate drawn without the
// backdrop the platform's picture has is the same picture.
TEST(PictureCompareTest, TransparencyDoesNotCount) {
    const Figures f =
        comparePictures(draw(Scene{}, 2), draw(Scene{.backdropOpacity = 0}, 2), atScales(2, 2));
    EXPECT_EQ(f.withinTolerance, 1);
    EXPECT_NEAR(f.ssim, 1, 1e-9);
    EXPECT_EQ(f.elements.size(), 2u);
}

TEST(PictureCompareTest, RefusesWhatCannotBeCompared) {
    const toolkit::Bitmap picture = draw(Scene{}, 2);
    struct Case {
        std::string name;
        toolkit::Bitmap reference, candidate;
        Options options;
        std::string message;
    };
    const Case cases[] = {
        {"another canvas", picture, draw(Scene{.canvas = {182, 100}}, 2), atScales(2, 2),
         "the pictures differ in size: the reference is 180×100 pt and the candidate 182×100 pt"},
        {"the right pixels at the wrong scale", picture, draw(Scene{}, 3), atScales(2, 2),
         "the reference is 180×100 pt and the candidate 270×150 pt"},
        {"pixels missing", picture, toolkit::Bitmap{10, 10, {}}, atScales(2, 2),
         "the candidate picture has no pixels"},
        {"a scale of zero", picture, picture, atScales(0, 2), "a scale must be"},
        {"a scale not a number", picture, picture, atScales(2, std::nan("")), "a scale must be"},
        {"a tolerance out of range", picture, picture, {2, 2, 256}, "the tolerance must be"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            comparePictures(test.reference, test.candidate, test.options);
            ADD_FAILURE() << "compared";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(test.message), std::string::npos) << e.what();
        }
    }
}

// One pixel of rounding between the scales is allowed: 3x of 100.5 pt is a pixel more than 1.5x
// of the same picture rounded.
TEST(PictureCompareTest, APixelOfRoundingIsNoOtherCanvas) {
    toolkit::Bitmap reference = draw(Scene{}, 2);
    toolkit::Bitmap candidate = reference;
    candidate.width += 1;
    candidate.pixels.clear();
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x)
            candidate.pixels.push_back(reference.pixels[y * reference.width + x]);
        candidate.pixels.push_back(reference.pixels[y * reference.width + reference.width - 1]);
    }
    const Figures f = comparePictures(reference, candidate, atScales(2, 2));
    EXPECT_EQ(f.withinTolerance, 1);
}

TEST(PictureFileTest, RefusesPicturesItCannotRead) {
    const std::string png = toolkit::encodePNG(draw(Scene{}, 2));
    std::string huge = png;
    // The header's width, big-endian at byte 16: one pixel past the bound.
    const std::uint32_t side = kLongestPictureSide + 1;
    for (int i = 0; i < 4; ++i) huge[16 + i] = static_cast<char>(side >> (24 - 8 * i) & 0xFF);
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"cut short", png.substr(0, png.size() / 2), "shot.png: not a readable PNG"},
        {"not a PNG at all", "GIF89a", "shot.png: not a readable PNG"},
        {"empty", "", "shot.png: not a readable PNG"},
        {"larger than the host draws", huge,
         "shot.png: declares " + std::to_string(side) + "×200 pixels, larger than any"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            readPicture(test.bytes, "shot.png");
            ADD_FAILURE() << "read";
        } catch (const PictureError& e) {
            EXPECT_NE(std::string(e.what()).find(test.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(readPicture(png, "shot.png"), draw(Scene{}, 2));
}

TEST(PictureFileTest, TheBoundIsTheHostsLongestSideAtItsLargestScale) {
    // The 6.7-inch island class is 932 pt tall and drawn at 3x at most.
    EXPECT_EQ(kLongestPictureSide, 2796);
}

// The program: JSON on stdout, 0 when compared, 1 for a picture it cannot use, 2 for a usage
// error, and the file named in the message.
TEST(PictureCompareProgramTest, ExitStatusAndOutput) {
    testing_support::TempDir dir;
    const auto file = [&](const std::string& name) { return (dir.path() / name).string(); };
    testing_support::writeFile(file("ref.png"), toolkit::encodePNG(draw(Scene{}, 2)));
    testing_support::writeFile(file("moved.png"), toolkit::encodePNG(draw(Scene{.textX = 42}, 3)));
    testing_support::writeFile(file("wide.png"),
                               toolkit::encodePNG(draw(Scene{.canvas = {200, 100}}, 2)));
    const std::string png = toolkit::encodePNG(draw(Scene{}, 2));
    testing_support::writeFile(file("cut.png"), png.substr(0, png.size() - 20));

    struct Case {
        std::string name;
        std::string arguments;
        int exitCode;
        std::string inErr;  // empty: nothing on stderr
    };
    const auto q = [&](const std::string& name) {
        return testing_support::shellQuoted(file(name));
    };
    const Case cases[] = {
        {"compared",
         q("ref.png") + " " + q("moved.png") + " --reference-scale 2 --marked " + q("marked.png"),
         0, ""},
        {"help", "--help", 0, ""},
        {"a truncated picture", q("ref.png") + " " + q("cut.png") + " --reference-scale 2", 1,
         file("cut.png") + ": not a readable PNG"},
        {"no such file", q("ref.png") + " " + q("absent.png"), 1,
         file("absent.png") + ": cannot be read"},
        {"another canvas",
         q("ref.png") + " " + q("wide.png") +
             " --reference-scale 2 "
             "--candidate-scale 2",
         1, file("ref.png") + " and " + file("wide.png") + ": the pictures differ in size"},
        {"one picture", q("ref.png"), 2, "CANDIDATE is required"},
        {"an unknown option", q("ref.png") + " " + q("moved.png") + " --frobnicate", 2,
         "frobnicate"},
        {"a tolerance out of range", q("ref.png") + " " + q("moved.png") + " --tolerance 300", 2,
         "tolerance"},
        {"a scale of zero", q("ref.png") + " " + q("moved.png") + " --candidate-scale 0", 2,
         "candidate-scale"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string command = testing_support::shellQuoted(QW_PICTURE_COMPARE) + " " +
                                    test.arguments + " >" + q("out") + " 2>" + q("err");
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), test.exitCode);
        const std::string out = testing_support::readFile(file("out"));
        const std::string err = testing_support::readFile(file("err"));
        if (test.inErr.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(test.inErr), std::string::npos) << err;
        }
        if (test.exitCode != 0) {
            EXPECT_EQ(out, "");
        }
    }

    // The compared case's figures: the text moved 2 pt, the rest in place, at 2x against 3x.
    const std::string command = testing_support::shellQuoted(QW_PICTURE_COMPARE) + " " +
                                q("ref.png") + " " + q("moved.png") + " --reference-scale 2 >" +
                                q("out");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto json = nlohmann::json::parse(testing_support::readFile(file("out")));
    EXPECT_NEAR(json["largestTextOffset"].get<double>(), 2, 0.34);
    EXPECT_LE(json["largestShapeOffset"].get<double>(), 0.34);
    EXPECT_EQ(json["elements"].size(), 2u);
    EXPECT_EQ(json["unmatchedReference"], 0);
    const toolkit::Bitmap marked =
        toolkit::decodePNG(testing_support::readFile(file("marked.png")));
    EXPECT_EQ(marked.height, 300);  // both at 3x
    EXPECT_GT(marked.width, 2 * 540);
}

}  // namespace
}  // namespace fidelity
