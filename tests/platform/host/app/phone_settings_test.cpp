// The phone's settings beyond the home screen, measured on the pictures: StandBy by day and at
// night, the always-on display, vibrant content over light, dark, yellow and photo wallpapers,
// and Bold Text; and the settings a phone or system does not have, refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "support/host_in_process.hpp"

namespace {

using testing_support::readFile;
using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

constexpr const char* kState = R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})";

double luminance(toolkit::Rgba p) {
    return 0.2126 * p.red + 0.7152 * p.green + 0.0722 * p.blue;
}

struct PhoneSettingsTest : ::testing::Test {
    TempDir dir;
    std::string settings() const {
        return " --container " + shellQuoted(dir.path().string()) +
               " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00 --scale 1";
    }
    toolkit::Bitmap draw(const std::string& command, const std::string& input = "") {
        const auto file = dir.path() / "out.png";
        std::filesystem::remove(file);
        const auto r = runHostInProcess(
            command + settings() + " --format png --out " + shellQuoted(file.string()), input);
        EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
        if (r.exitCode != 0) return {};
        return toolkit::decodePNG(readFile(file));
    }
};

// A photo-like wallpaper: a light sky over darker ground, with a fine pattern the blur evens out.
std::string photoWallpaper() {
    toolkit::Bitmap photo{120, 260, {}};
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const bool sky = y < 170;
            const int grain = (x * 7 + y * 13) % 23;
            const std::uint32_t r = sky ? 200 + grain : 90 + grain;
            const std::uint32_t g = sky ? 215 + grain : 120 + grain;
            const std::uint32_t b = sky ? 225 + grain / 2 : 60 + grain;
            photo.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
    return toolkit::encodePNG(photo);
}

TEST_F(PhoneSettingsTest, StandByRemovesTheBackgroundAndTurnsRedAtNight) {
    const auto home = draw("render --family systemSmall");
    const auto day = draw("render --family systemSmall --location standBy");
    const auto night = draw("render --family systemSmall --location standByNight");
    ASSERT_EQ(home.width, 158);
    // StandBy's size on the 393-point phone: the landscape height less 32 points above and below.
    ASSERT_EQ(day.width, 329);
    ASSERT_EQ(day.height, 329);
    ASSERT_EQ(night.width, 329);
    // The home screen's widget has its container background at the corner's inside; StandBy has
    // black there, and in its very corners (no rounded shape of its own).
    const toolkit::Rgba black{0, 0, 0, 255};
    EXPECT_NE(home.pixel(8, 8), black);
    EXPECT_EQ(day.pixel(8 * 329 / 158, 8 * 329 / 158), black);
    EXPECT_EQ(day.pixel(0, 0), black);
    // By day the content keeps its colours; at night every pixel is red, green and blue gone.
    int coloured = 0, red = 0, notRed = 0;
    for (int y = 0; y < day.height; ++y)
        for (int x = 0; x < day.width; ++x) {
            const auto d = day.pixel(x, y), n = night.pixel(x, y);
            if (d.red != d.green || d.green != d.blue) ++coloured;
            if (n.red > 60) ++red;
            if (n.green > 8 || n.blue > 8) ++notRed;
        }
    EXPECT_GT(coloured, 500);
    EXPECT_GT(red, 500);
    EXPECT_EQ(notRed, 0);
}

TEST_F(PhoneSettingsTest, TheAlwaysOnDisplayDimsTheLockScreenInTheDarkScheme) {
    struct Case {
        std::string command, input;
    } cases[] = {
        {"render --family accessoryCircular", ""},
        {"activity --state - --presentation lockScreen --color-scheme light", kState},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto awake = draw(c.command, c.input);
        const auto dimmed = draw(c.command + " --always-on", c.input);
        ASSERT_EQ(awake.width, dimmed.width);
        double brightestAwake = 0, brightestDimmed = 0;
        for (int y = 0; y < awake.height; ++y)
            for (int x = 0; x < awake.width; ++x) {
                brightestAwake = std::max(brightestAwake, luminance(awake.pixel(x, y)));
                brightestDimmed = std::max(brightestDimmed, luminance(dimmed.pixel(x, y)));
            }
        EXPECT_GT(brightestAwake, 200);
        // 40% of the brightness the phone draws awake, whatever the scheme.
        EXPECT_LE(brightestDimmed, 0.4 * 255 + 1);
        EXPECT_GE(brightestDimmed, 0.4 * brightestAwake - 40);
    }
}

TEST_F(PhoneSettingsTest, VibrantContentStandsOutFromAnyWallpaper) {
    writeFile(dir.path() / "photo.png", photoWallpaper());
    const std::string photo = shellQuoted((dir.path() / "photo.png").string());
    // Each wallpaper with the range of luminance it has (a photo's from its pixels).
    struct Case {
        std::string wallpaper;
        double darkest, lightest;
    } cases[] = {
        {"'#1C1C1F'", 28, 31},
        {"'#F2F2F2'", 242, 242},
        {"'#FFD60A'", luminance({0xFF, 0xD6, 0x0A, 255}), luminance({0xFF, 0xD6, 0x0A, 255})},
        // The ground's darkest grain and the sky's lightest.
        {photo, luminance({90, 120, 60, 255}), luminance({222, 237, 236, 255})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wallpaper);
        const auto file = dir.path() / "out.png";
        const auto r =
            runHostInProcess("render --family accessoryCircular" + settings() + " --wallpaper " +
                             c.wallpaper + " --format png --out " + shellQuoted(file.string()));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto image = toolkit::decodePNG(readFile(file));
        double furthest = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const auto p = image.pixel(x, y);
                if (p.alpha < 255) continue;
                const double l = luminance(p);
                furthest = std::max({furthest, c.darkest - l, l - c.lightest});
            }
        EXPECT_GE(furthest, 100);
    }
}

TEST_F(PhoneSettingsTest, BoldTextDrawsHeavierStems) {
    // The same texts, more ink: each stem is wider at the next weight.
    for (const char* family : {"systemSmall", "systemMedium", "accessoryCircular"}) {
        SCOPED_TRACE(family);
        const auto regular = draw(std::string("render --family ") + family);
        const auto bold = draw(std::string("render --family ") + family + " --bold-text");
        ASSERT_EQ(regular.width, bold.width);
        const auto ink = [](const toolkit::Bitmap& image) {
            long n = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) n += luminance(image.pixel(x, y)) > 160;
            return n;
        };
        EXPECT_GT(ink(bold), ink(regular) * 1.04);
    }
}

TEST_F(PhoneSettingsTest, SettingsThePhoneOrSystemDoesNotHaveAreUsageErrors) {
    struct Case {
        std::string command, says;
    } cases[] = {
        {"render --family systemSmall --location standBy --os-version 16.4", "17.0"},
        {"render --family systemSmall --location standByNight --os-version 16.4", "StandBy"},
        {"render --family systemMedium --location standBy", "systemSmall"},
        {"render --family systemSmall --always-on --device 4.7", "always-on display"},
        {"render --family systemSmall --wallpaper '#12345'", "PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto r = runHostInProcess(c.command + settings() + " --format tree");
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A wallpaper file that is no picture, or declares one past any photo (66 bytes may declare
    // 65535 by 65535), is bad input, refused before anything is allocated for it.
    std::string huge = toolkit::encodePNG(toolkit::Bitmap{1, 1, {0xFF000000u}});
    huge.replace(16, 8, std::string("\x00\x00\xFF\xFF\x00\x00\xFF\xFF", 8));
    writeFile(dir.path() / "notes.txt", "not a picture");
    writeFile(dir.path() / "huge.png", huge);
    for (const char* file : {"notes.txt", "huge.png"}) {
        SCOPED_TRACE(file);
        const auto out = dir.path() / "out.png";
        const auto r = runHostInProcess("render --family accessoryCircular --wallpaper " +
                                        shellQuoted((dir.path() / file).string()) + settings() +
                                        " --format png --out " + shellQuoted(out.string()));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(file == std::string("huge.png") ? "declares 65535" : "not a PNG"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
