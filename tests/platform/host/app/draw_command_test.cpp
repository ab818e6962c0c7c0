// draw: a view tree in JSON, laid out at a size and drawn, without code; bad trees refused with
// the pointer of the bad member.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/toolkit/bitmap.hpp"
#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::readFile;
using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

// A blue rounded rectangle behind a padded text, on a yellow backdrop: the shape of a snapshot
// test's view, written as render --format tree prints trees.
const char* kCapsule = R"({
  "type": "background", "style": {"system": "yellow", "opacity": 1},
  "ignoresSafeAreaEdges": ["top", "leading", "bottom", "trailing"],
  "content": {
    "type": "padding", "edges": ["top", "leading", "bottom", "trailing"],
    "insets": {"top": 10, "leading": 10, "bottom": 10, "trailing": 10},
    "content": {
      "type": "backgroundView", "alignment": "center",
      "view": {"type": "fill", "style": {"system": "blue", "opacity": 1},
               "fillStyle": {"eoFill": false, "antialiased": true},
               "content": {"type": "RoundedRectangle", "cornerRadius": 5, "style": "circular"}},
      "content": {
        "type": "padding", "edges": ["top", "leading", "bottom", "trailing"],
        "insets": {"top": 5, "leading": 5, "bottom": 5, "trailing": 5},
        "content": {"type": "Text", "text": "Checked", "verbatim": "Checked"}}}}})";

struct Drawn {
    testing_support::CommandResult result;
    toolkit::Bitmap picture;
};

Drawn drawPNG(const TempDir& dir, const std::string& options) {
    writeFile(dir.path() / "view.json", kCapsule);
    const auto out = dir.path() / "view.png";
    Drawn d{runHostInProcess("draw " + shellQuoted((dir.path() / "view.json").string()) +
                             " --format png --out " + shellQuoted(out.string()) + " " + options),
            {}};
    if (d.result.exitCode == 0) d.picture = toolkit::decodePNG(readFile(out));
    return d;
}

TEST(DrawCommandTest, DrawsATreeAtItsSizeOrTheSizeItFitsIn) {
    TempDir dir;
    // Proposed a size: the picture has it, the view centred in it on the scheme's background.
    const Drawn fixed = drawPNG(dir, "--size 200x100 --scale 2 --color-scheme light");
    ASSERT_EQ(fixed.result.exitCode, 0) << fixed.result.err;
    EXPECT_EQ(fixed.picture.width, 400);
    EXPECT_EQ(fixed.picture.height, 200);
    EXPECT_EQ(fixed.picture.pixel(2, 2), (toolkit::Rgba{255, 255, 255, 255}));  // white screen
    // System yellow and blue in the light scheme, at the centre's sides.
    EXPECT_EQ(fixed.picture.pixel(200, 200 / 2 - 38), (toolkit::Rgba{255, 204, 0, 255}));
    EXPECT_EQ(fixed.picture.pixel(200, 200 / 2 - 22), (toolkit::Rgba{0, 122, 255, 255}));
    const auto line = nlohmann::json::parse(fixed.result.out);
    EXPECT_EQ(line["width"], 200);
    EXPECT_EQ(line["height"], 100);

    // No size: the view's own, 10 + 5 + the text's line (20.333) + 5 + 10 high, and the yellow
    // reaches every edge.
    const Drawn fits = drawPNG(dir, "--scale 3 --color-scheme dark");
    ASSERT_EQ(fits.result.exitCode, 0) << fits.result.err;
    EXPECT_EQ(fits.picture.height, 151);
    EXPECT_EQ(fits.picture.pixel(1, 1), (toolkit::Rgba{255, 214, 10, 255}));  // dark yellow
}

TEST(DrawCommandTest, TreeFormatGivesEveryPlacedViewItsFrame) {
    TempDir dir;
    writeFile(dir.path() / "view.json", kCapsule);
    const auto r = runHostInProcess("draw " + shellQuoted((dir.path() / "view.json").string()) +
                                    " --format tree --size 200x100");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto tree = nlohmann::json::parse(r.out);
    const auto& text = tree["content"]["content"]["content"]["content"];
    ASSERT_EQ(text["type"], "Text");
    // Centred: (200 - width) / 2 across, (100 - 20.333) / 2 down.
    const auto& frame = text["layoutFrame"];
    EXPECT_NEAR(frame[1].get<double>(), (100 - 20.333) / 2, 0.01);
    EXPECT_NEAR(frame[0].get<double>() * 2 + frame[2].get<double>(), 200, 0.01);
    EXPECT_EQ(tree["layoutFrame"][2], tree["content"]["layoutFrame"][2]);

    const auto reading = runHostInProcess(
        "draw " + shellQuoted((dir.path() / "view.json").string()) + " --format accessibility");
    ASSERT_EQ(reading.exitCode, 0) << reading.err;
    EXPECT_EQ(nlohmann::json::parse(reading.out)["elements"][0]["label"], "Checked");
}

TEST(DrawCommandTest, RefusesBadTreesAndOptionsWithWhereAndWhy) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string tree;
        std::string options;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"unknown view type", R"({"type":"Carousel"})", "--format tree", 1, "Carousel"},
        {"unknown modifier", R"({"type":"blur","radius":3,"content":{"type":"EmptyView"}})",
         "--format tree", 1, "blur"},
        {"unknown enum value",
         R"({"type":"VStack","alignment":"middle","spacing":null,"children":[]})", "--format tree",
         1, "/alignment"},
        {"bad member deep inside",
         R"({"type":"VStack","alignment":"center","spacing":null,"children":[{"type":"Text"}]})",
         "--format tree", 1, "/children/0"},
        {"not JSON", "{", "--format tree", 1, "not JSON"},
        {"a number past any double", "[1e999999999999999999]", "--format tree", 1, "not JSON"},
        {"too deep", std::string(600, '[') + std::string(600, ']'), "--format tree", 1, "nested"},
        {"size without height", kCapsule, "--format tree --size 200", 2, "--size"},
        {"size of zero", kCapsule, "--format tree --size 0x10", 2, "--size"},
        {"size past any screen", kCapsule, "--format tree --size 99999x10", 2, "--size"},
        {"picture without a file", kCapsule, "--format png", 2, "--out"},
        {"unknown scheme", kCapsule, "--format tree --color-scheme sepia", 2, "color-scheme"},
        {"a lock screen's option", kCapsule, "--format tree --always-on", 2, "--always-on"},
        {"a wallpaper", kCapsule, "--format tree --wallpaper '#102030'", 2, "--wallpaper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.path() / "bad.json", c.tree);
        const auto r = runHostInProcess("draw " + shellQuoted((dir.path() / "bad.json").string()) +
                                        " " + c.options);
        EXPECT_EQ(r.exitCode, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
