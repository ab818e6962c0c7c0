// Requests that draw nothing load nothing to draw; the first picture loads the drawing module;
// the font cache is the program's own and changes no picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/draw/screens.hpp"
#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/widget_family.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::readFile;
using testing_support::shellQuoted;
using testing_support::TempDir;

struct LoadedRun {
    int exitCode;
    std::string loaded;  // the dynamic loader's account of every file it mapped
    std::string err;
};

class DrawingModuleTest : public ::testing::Test {
  protected:
    // Runs the host with `environment` set and the loader reporting the files it maps.
    // `simulate` keeps its own clock and store, and takes neither --now nor --container.
    LoadedRun run(const std::string& arguments, const std::string& environment = "") const {
        const auto log = dir.path() / "loader";
        const std::string command =
            environment + " LD_DEBUG=files LD_DEBUG_OUTPUT=" + shellQuoted(log.string()) + " " +
            shellQuoted(QW_BINARY) + " " + arguments + " " +
            (arguments.rfind("simulate", 0) == 0 ? std::string() : settings()) + " >/dev/null 2>" +
            shellQuoted((dir.path() / "err").string());
        const int status = std::system(command.c_str());
        std::string loaded;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind("loader.", 0) == 0) {
                loaded += readFile(entry.path());
                std::filesystem::remove(entry.path());
            }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, loaded, readFile(dir.path() / "err")};
    }
    std::string container() const {
        return "--container " + shellQuoted((dir.path() / "container").string());
    }
    std::string settings() const {
        return container() + " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00";
    }
    TempDir dir;
};

const char* const kDrawingLibraries[] = {"quillon-widgets-drawing",
                                         "libcairo",
                                         "libpango",
                                         "libfontconfig",
                                         "libpng",
                                         "libfreetype",
                                         "libharfbuzz"};
// The preview's server and the HTTP library with what it links: mapped by `preview` alone.
const char* const kPreviewLibraries[] = {"quillon-widgets-preview", "libcpp-httplib", "libssl",
                                         "libcrypto"};

TEST_F(DrawingModuleTest, RequestsThatDrawNothingMapNoDrawingLibrary) {
    const std::string source = QW_SOURCE_DIR;
    ASSERT_EQ(run("store write " + shellQuoted(source + "/examples/day.json")).exitCode, 0);
    const std::string requests[] = {
        "widgets",
        "placeholder",
        "snapshot",
        "timeline",
        "store show",
        "render --family systemMedium --format tree",
        "activity --state " + shellQuoted(source + "/examples/activity/state.json") +
            " --presentation lockScreen --format tree",
        "simulate --from 2026-12-12T00:00:00+03:00 --until 2026-12-12T03:00:00+03:00 --writes " +
            shellQuoted(source + "/examples/simulate/day.jsonl") + " --time-zone Europe/Moscow",
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request);
        const LoadedRun r = run(request);
        EXPECT_EQ(r.exitCode, 0);
        ASSERT_NE(r.loaded.find("libc.so"), std::string::npos) << "no account of loaded files";
        for (const char* library : kDrawingLibraries)
            EXPECT_EQ(r.loaded.find(library), std::string::npos) << library << " was loaded";
        for (const char* library : kPreviewLibraries)
            EXPECT_EQ(r.loaded.find(library), std::string::npos) << library << " was loaded";
    }

    // The same account shows the module and its libraries once something is drawn.
    const LoadedRun drawn = run("render --family systemMedium --format png --scale 1 --out " +
                                shellQuoted((dir.path() / "medium.png").string()));
    EXPECT_EQ(drawn.exitCode, 0);
    for (const char* library : kDrawingLibraries)
        EXPECT_NE(drawn.loaded.find(library), std::string::npos) << library << " was not loaded";
    for (const char* library : kPreviewLibraries)
        EXPECT_EQ(drawn.loaded.find(library), std::string::npos) << library << " was loaded";
}

TEST_F(DrawingModuleTest, TheFontCacheIsWrittenOnceAndChangesNoPicture) {
    // A record of the day, so that stderr holds nothing but what the font cache might say.
    ASSERT_EQ(
        run("store write --today " + shellQuoted(std::string(QW_SOURCE_DIR) + "/examples/day.json"))
            .exitCode,
        0);
    const auto cache = dir.path() / "cache";
    const auto draw = [&](const std::string& environment, const std::string& name) {
        const auto file = dir.path() / name;
        const LoadedRun r = run("render --family systemSmall --format png --scale 1 --out " +
                                    shellQuoted(file.string()),
                                environment);
        EXPECT_EQ(r.exitCode, 0) << environment;
        EXPECT_EQ(r.err, "") << environment;
        return readFile(file);
    };
    const std::string cached = "XDG_CACHE_HOME=" + shellQuoted(cache.string());
    const std::string first = draw(cached, "first.png");
    ASSERT_FALSE(first.empty());
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(cache / "quillon-widgets" / "fontconfig"))
        files += entry.path().string().find(".cache-") != std::string::npos;
    EXPECT_GE(files, 2) << "one cache per font folder";

    // Read from the cache, and with no cache the program can write: the same picture.
    EXPECT_EQ(draw(cached, "second.png"), first);
    // (A file where the folder would go: not even root can create the cache there.)
    testing_support::writeFile(dir.path() / "blocked", "");
    EXPECT_EQ(
        draw("XDG_CACHE_HOME=" + shellQuoted((dir.path() / "blocked").string()), "uncached.png"),
        first);
}

TEST(HostFaceCheckTest, APictureWithTextInAnotherFaceIsNotWritten) {
    // The host's own drawing path, as the module runs it: a glyph neither family has comes out
    // in no chosen face, and such a picture is refused rather than written.
    TempDir dir;
    for (const auto format : {host::ImageFormat::png, host::ImageFormat::svg}) {
        SCOPED_TRACE(host::fileExtension(format));
        host::DrawOptions options;
        options.format = format;
        options.scale = 1;
        const auto family = widgetkit::WidgetFamily::systemSmall();

        const host::Picture plain =
            host::drawWidget(toolkit::Text::verbatim("750 ккал"), family, options);
        EXPECT_EQ(plain.wrongFaces, std::vector<std::string>{});

        const host::Picture foreign =
            host::drawWidget(toolkit::Text::verbatim("750 食"), family, options);
        ASSERT_FALSE(foreign.wrongFaces.empty());
        const auto path = dir.path() / (std::string("foreign") + host::fileExtension(format));
        EXPECT_THROW(host::savePicture(path.string(), foreign), std::runtime_error);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

}  // namespace
