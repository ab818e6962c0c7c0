// Widgets and live-activity presentations drawn as recorded pictures, within a small tolerance.
//
// Re-record after an intended change with QW_UPDATE_GOLDEN=1 (then look at the pictures in
// tests/golden/ before committing them). A failing comparison writes <name>.actual.png and
// <name>.diff.png (differing pixels in red) beside the build's test output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/toolkit/bitmap.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::readFile;
using testing_support::runHost;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string kGoldenDir = std::string(QW_SOURCE_DIR) + "/tests/golden/";
constexpr int kChannelTolerance = 24;  // antialiasing may differ slightly between builds
constexpr double kDifferingShareAllowed = 0.002;

// Compares a picture with its recording; on failure leaves the actual picture and a diff.
void expectMatchesGolden(const std::string& name, const std::string& png) {
    const std::string path = kGoldenDir + name + ".png";
    if (std::getenv("QW_UPDATE_GOLDEN") != nullptr) {
        writeFile(path, png);
        return;
    }
    const std::string recorded = readFile(path);
    ASSERT_FALSE(recorded.empty())
        << "no recorded picture " << path << " (record with QW_UPDATE_GOLDEN=1)";
    const toolkit::Bitmap want = toolkit::decodePNG(recorded);
    const toolkit::Bitmap got = toolkit::decodePNG(png);
    ASSERT_EQ(got.width, want.width) << name;
    ASSERT_EQ(got.height, want.height) << name;
    toolkit::Bitmap diff = got;
    long differing = 0;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const auto a = got.pixel(x, y), b = want.pixel(x, y);
            const int d = std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                                    std::abs(a.blue - b.blue), std::abs(a.alpha - b.alpha)});
            const bool off = d > kChannelTolerance;
            differing += off;
            diff.pixels[static_cast<std::size_t>(y) * got.width + x] =
                off ? 0xFFFF0000u : 0x40000000u;
        }
    }
    const double share =
        static_cast<double>(differing) / (static_cast<double>(got.width) * got.height);
    if (share > kDifferingShareAllowed) {
        const auto out = std::filesystem::current_path() / "golden-failures";
        writeFile(out / (name + ".actual.png"), png);
        writeFile(out / (name + ".diff.png"), toolkit::encodePNG(diff));
        ADD_FAILURE() << name << ": " << differing << " pixels differ (" << share * 100
                      << " %); see " << (out / (name + ".diff.png")).string();
    }
}

struct Host {
    TempDir dir;
    std::string settings(const std::string& version = "18.2") const {
        return " --container " + shellQuoted(dir.path().string()) +
               " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00 --os-version " + version;
    }
    std::string draw(const std::string& command) const {
        const auto file = dir.path() / "out.png";
        auto r = runHost(command + " --scale 2 --format png --out " + shellQuoted(file.string()));
        EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
        return readFile(file);
    }
};

TEST(RenderGoldenTest, EveryFamilyAtAFewDays) {
    const struct {
        const char* name;
        const char* record;  // dated today: 2026-12-12 00:00 +03:00
    } days[] = {
        {"quarter",
         R"({"caloriesConsumed":500,"caloriesGoal":2000,"proteinsConsumed":45,"proteinsGoal":120,"fatsConsumed":30,"fatsGoal":70,"carbsConsumed":100,"carbsGoal":250,"dateEpoch":1797022800})"},
        {"over-goal",
         R"({"caloriesConsumed":2500,"caloriesGoal":2000,"proteinsConsumed":160,"proteinsGoal":150,"fatsConsumed":90,"fatsGoal":70,"carbsConsumed":300,"carbsGoal":250,"dateEpoch":1797022800})"},
        {"negative-wide",
         R"({"caloriesConsumed":-50,"caloriesGoal":123456789012,"proteinsConsumed":-5,"proteinsGoal":150,"fatsConsumed":20,"fatsGoal":0,"carbsConsumed":12,"carbsGoal":250,"dateEpoch":1797022800})"},
    };
    Host host;
    for (const auto& day : days) {
        ASSERT_EQ(runHost("store write -" + host.settings(), day.record).exitCode, 0);
        for (const char* family : {"systemSmall", "systemMedium", "accessoryCircular"}) {
            SCOPED_TRACE(std::string(day.name) + " " + family);
            expectMatchesGolden(
                std::string("widget-") + day.name + "-" + family,
                host.draw(std::string("render --family ") + family + host.settings()));
        }
    }
    // Before system 17: no content margins, the background drawn by the view's own modifier.
    expectMatchesGolden("widget-negative-wide-systemSmall-16",
                        host.draw("render --family systemSmall" + host.settings("16.4")));
}

TEST(RenderGoldenTest, EveryLiveActivityPresentationAtAFewStates) {
    const struct {
        const char* name;
        const char* state;
    } states[] = {
        {"midday", R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})"},
        {"target-zero", R"({"eaten":-100,"target":0,"protein":-5,"fat":0,"carbs":12})"},
    };
    Host host;
    for (const auto& s : states) {
        writeFile(host.dir.path() / "state.json", s.state);
        for (const char* p :
             {"lockScreen", "expanded", "compactLeading", "compactTrailing", "minimal"}) {
            SCOPED_TRACE(std::string(s.name) + " " + p);
            expectMatchesGolden(std::string("activity-") + s.name + "-" + p,
                                host.draw("activity --state " +
                                          shellQuoted((host.dir.path() / "state.json").string()) +
                                          " --presentation " + p + host.settings()));
        }
    }
}

}  // namespace
