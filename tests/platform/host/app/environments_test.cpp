// The phone's environments as the host draws them: the lock screen's vibrant accessory, the
// compact island as one shape, text sizes, the phone classes, and what a phone without an island
// refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/layout.hpp"
#include "support/host_in_process.hpp"

namespace {

using testing_support::readFile;
using testing_support::runHost;
using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

constexpr const char* kState = R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})";

struct Drawn {
    toolkit::Bitmap image;
    std::string err;
};

struct EnvironmentsTest : ::testing::Test {
    TempDir dir;
    std::string settings() const {
        return " --container " + shellQuoted(dir.path().string()) +
               " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00";
    }
    Drawn draw(const std::string& command, const std::string& input = "") {
        const auto file = dir.path() / "out.png";
        std::filesystem::remove(file);
        const auto r = runHostInProcess(
            command + settings() + " --format png --out " + shellQuoted(file.string()), input);
        EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
        if (r.exitCode != 0) return {{}, r.err};
        return {toolkit::decodePNG(readFile(file)), r.err};
    }
};

bool isInk(toolkit::Rgba p) {
    return p.alpha > 0 && (p.red > 40 || p.green > 40 || p.blue > 40);
}

TEST_F(EnvironmentsTest, VibrantAccessoryShowsTheWallpaperWhereThereIsNoInk) {
    // Between the ring's top and the figure, inside the ring: no ink, so the wallpaper itself.
    for (const auto& [wallpaper, rgb] :
         {std::pair{"#3366CC", toolkit::Rgba{0x33, 0x66, 0xCC, 255}},
          std::pair{"#F0E0A0", toolkit::Rgba{0xF0, 0xE0, 0xA0, 255}}}) {
        SCOPED_TRACE(wallpaper);
        const Drawn d = draw("render --family accessoryCircular --scale 3 --wallpaper " +
                             std::string(wallpaper));
        ASSERT_EQ(d.image.width, 72 * 3);
        const toolkit::Rgba inside = d.image.pixel(36 * 3, 14 * 3);
        EXPECT_EQ(inside, rgb);
        // The track is ink: lighter than a dark wallpaper, and never the widget's own colours.
        const toolkit::Rgba track = d.image.pixel(36 * 3, static_cast<int>(3.5 * 3));
        EXPECT_NE(track, rgb);
        EXPECT_EQ(track.red == track.green, rgb.red == rgb.green) << "monochrome over the wall";
    }
}

TEST_F(EnvironmentsTest, CompactIslandHoldsLeadingInkLeftOfTheHousingAndTrailingInkRight) {
    const Drawn d = draw("activity --state - --presentation compact --scale 3", kState);
    ASSERT_EQ(d.image.width, 230 * 3);
    ASSERT_EQ(d.image.height, 111);  // 36.67 points, rounded up to whole pixels
    const double slot = 52.33 * 3;
    int left = 0, housing = 0, right = 0;
    for (int y = 0; y < d.image.height; ++y)
        for (int x = 0; x < d.image.width; ++x) {
            if (!isInk(d.image.pixel(x, y))) continue;
            if (x < slot)
                ++left;
            else if (x >= d.image.width - slot)
                ++right;
            else
                ++housing;
        }
    EXPECT_GT(left, 100);
    EXPECT_GT(right, 100);
    EXPECT_EQ(housing, 0);
}

TEST_F(EnvironmentsTest, DeviceTableGivesEachClassItsSizesAndPicturesFollowIt) {
    const auto r = runHostInProcess("devices");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto table = nlohmann::json::parse(r.out);
    ASSERT_GE(table["devices"].size(), 9u);
    struct Case {
        const char* screen;
        double small, mediumWidth, circular;
        bool island;
    };
    const Case cases[] = {
        {"430x932", 170, 364, 76, true},  {"428x926", 170, 364, 76, false},
        {"414x896", 169, 360, 76, false}, {"414x736", 157, 348, 76, false},
        {"393x852", 158, 338, 72, true},  {"390x844", 158, 338, 72, false},
        {"375x812", 155, 329, 72, false}, {"375x667", 148, 321, 68, false},
        {"360x780", 155, 329, 72, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const nlohmann::json* found = nullptr;
        for (const auto& d : table["devices"]) {
            const std::string screen = std::to_string(d["screen"]["width"].get<int>()) + "x" +
                                       std::to_string(d["screen"]["height"].get<int>());
            if (screen == c.screen) found = &d;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ((*found)["widgets"]["systemSmall"]["width"], c.small);
        EXPECT_EQ((*found)["widgets"]["systemMedium"]["width"], c.mediumWidth);
        EXPECT_EQ((*found)["widgets"]["systemMedium"]["height"], c.small);
        EXPECT_EQ((*found)["widgets"]["accessoryCircular"]["width"], c.circular);
        EXPECT_EQ((*found)["dynamicIsland"], c.island);
        // The picture is the family's size on that phone, by screen size or by name.
        const Drawn d = draw(std::string("render --family systemMedium --scale 1 --device ") +
                             (*found)["name"].get<std::string>());
        EXPECT_EQ(d.image.width, c.mediumWidth);
        EXPECT_EQ(d.image.height, c.small);
    }
}

TEST_F(EnvironmentsTest, IslandPresentationsOnAPhoneWithoutOneExitOne) {
    for (const char* p : {"compact", "compactLeading", "expanded", "minimal"}) {
        SCOPED_TRACE(p);
        const auto r = runHostInProcess(std::string("activity --state - --presentation ") + p +
                                            " --device 375x667 --format png --out " +
                                            shellQuoted((dir.path() / "x.png").string()),
                                        kState);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("no Dynamic Island"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
    }
    // The lock screen is where such a phone shows the activity.
    const Drawn lock =
        draw("activity --state - --presentation lockScreen --device 375x667 --scale 1", kState);
    EXPECT_EQ(lock.image.width, 375 - 22);
}

TEST_F(EnvironmentsTest, TintedHomeScreenNeedsSystemEighteen) {
    const auto r = runHost(
        "render --family systemSmall --rendering-mode accented --os-version "
        "17.5 --format png --out " +
        shellQuoted((dir.path() / "x.png").string()) + settings());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("18.0"), std::string::npos) << r.err;
}

TEST_F(EnvironmentsTest, TextStylesGrowWithTheTextSizeAndFixedSizesDoNot) {
    auto height = [](toolkit::Font font, toolkit::DynamicTypeSize size) {
        toolkit::Environment environment;
        environment.dynamicTypeSize = size;
        const auto laid =
            toolkit::layout(toolkit::Text(toolkit::LocalizedStringKey("Ag")).font(font),
                            toolkit::ProposedSize{}, environment);
        return laid.size.height;
    };
    using toolkit::DynamicTypeSize;
    using toolkit::Font;
    using toolkit::TextStyle;
    struct Case {
        TextStyle style;
        DynamicTypeSize size;
        double points;
    };
    const Case cases[] = {
        {TextStyle::caption2, DynamicTypeSize::xSmall, 11},
        {TextStyle::caption2, DynamicTypeSize::xxxLarge, 17},
        {TextStyle::caption2, DynamicTypeSize::accessibility5, 40},
        {TextStyle::caption, DynamicTypeSize::xLarge, 14},
        {TextStyle::subheadline, DynamicTypeSize::accessibility1, 25},
        {TextStyle::headline, DynamicTypeSize::xxLarge, 21},
        {TextStyle::title3, DynamicTypeSize::accessibility3, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toolkit::toString(c.style)) + " " +
                     std::string(toolkit::toString(c.size)));
        const Font styled = [&] {
            switch (c.style) {
                case TextStyle::caption2:
                    return Font::caption2();
                case TextStyle::caption:
                    return Font::caption();
                case TextStyle::subheadline:
                    return Font::subheadline();
                case TextStyle::headline:
                    return Font::headline();
                default:
                    return Font::title3();
            }
        }();
        EXPECT_NEAR(height(styled, c.size), toolkit::lineHeightOf(c.points), 1.0 / 3 + 1e-9);
        // A system font of the same size at Large does not move with the text size.
        EXPECT_EQ(height(Font::system(c.points), c.size),
                  height(Font::system(c.points), DynamicTypeSize::large));
    }
}

}  // namespace
