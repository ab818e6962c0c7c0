// The gallery as a person opens it: every picture written, and every one loading in a browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toolkit/bitmap.hpp"
#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::readFile;
using testing_support::runHost;
using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

const char* kChromium = "/usr/bin/chromium";

// Loads the page in headless Chromium with a script appended that reports images that failed.
std::string browserImageReport(const std::filesystem::path& page) {
    auto copy = page.parent_path() / "check.html";
    writeFile(copy, readFile(page) + R"(<script>
window.addEventListener('load', () => {
  const imgs = [...document.images];
  const broken = imgs.filter(i => !(i.complete && i.naturalWidth > 0)).map(i => i.getAttribute('src'));
  const out = document.createElement('pre');
  out.textContent = 'LOADED ' + (imgs.length - broken.length) + ' OF ' + imgs.length + ' ' + broken.join(' ');
  document.body.appendChild(out);
});
</script>)");
    TempDir profile;
    const std::string command =
        std::string("timeout 120 ") + kChromium +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --allow-file-access-from-files --virtual-time-budget=10000 --user-data-dir=" +
        shellQuoted(profile.path().string()) + " --dump-dom " +
        shellQuoted("file://" + copy.string()) + " 2>/dev/null";
    std::string dom;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) dom.append(buffer, n);
        pclose(p);
    }
    std::smatch m;
    std::regex re("LOADED [0-9]+ OF [0-9]+[^<]*");
    return std::regex_search(dom, m, re) ? m.str() : "no report: " + dom.substr(0, 200);
}

TEST(GalleryTest, EveryPictureIsWrittenAndLoadsInABrowser) {
    TempDir dir;
    const auto out = dir.path() / "gallery";
    const std::string settings =
        " --container " + shellQuoted((dir.path() / "c").string()) +
        " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00 --scale 1";
    auto r = runHostInProcess("gallery --out " + shellQuoted(out.string()) + settings);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto summary = nlohmann::json::parse(r.out);
    const int images = summary["images"];
    // Three families for the store and six example days, six presentations for five states;
    // the variants: sixteen looks (two modes, two schemes, four text sizes) and nine phones, each
    // with three families, the banner and the compact island, but for the seven phones that
    // have no island; then StandBy by day and at night (the small size), always-on and the light
    // wallpaper (the circular accessory and the banner), Bold Text (every column).
    EXPECT_EQ(images, 3 + 6 * 3 + 5 * 6 + (16 + 9) * 5 - 7 + 1 + 1 + 2 + 5 + 2);
    const std::string variants = readFile(out / "index.html");
    for (const char* row :
         {"accented · light · accessibility5", "4.7 · 375x667", "compact island",
          "StandBy at night", "always-on · 6.1-island", "Bold Text", "light wallpaper"})
        EXPECT_NE(variants.find(row), std::string::npos) << row;
    // Each phone class at its own scale, whatever --scale says: the 4.7 phone (the 25th row)
    // draws its 148-point small widget at 2x, the 6.7 one (the 18th) its 170 points at 3x.
    EXPECT_EQ(toolkit::decodePNG(readFile(out / "variant-25-systemSmall.png")).width, 296);
    EXPECT_EQ(toolkit::decodePNG(readFile(out / "variant-18-systemSmall.png")).width, 510);

    const std::string page = readFile(out / "index.html");
    for (const char* caption :
         {"Over the goal", "A figure too wide for the ring", "expanded", "minimal"})
        EXPECT_NE(page.find(caption), std::string::npos) << caption;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(out))
        if (e.path().extension() == ".png") ++files;
    EXPECT_EQ(files, images);

    ASSERT_TRUE(std::filesystem::exists(kChromium)) << "scripts/setup.sh installs chromium";
    EXPECT_EQ(browserImageReport(out / "index.html"),
              "LOADED " + std::to_string(images) + " OF " + std::to_string(images) + " ");
}

TEST(GalleryTest, OlderSystemsShowNoLiveActivityAndBadFoldersFailWithOneLine) {
    TempDir dir;
    auto r = runHost("gallery --scale 1 --os-version 16.0.3 --out " +
                     shellQuoted((dir.path() / "g").string()) + " --container " +
                     shellQuoted(dir.path().string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No live activity and no tinted home screen: eight looks and nine phones, three families;
    // no StandBy before 17; always-on and the light wallpaper on the accessory, Bold Text on all.
    EXPECT_EQ(nlohmann::json::parse(r.out)["images"], 3 + 6 * 3 + (8 + 9) * 3 + 1 + 1 + 3);

    writeFile(dir.path() / "file", "x");
    auto bad = runHost("gallery --out " + shellQuoted((dir.path() / "file" / "sub").string()));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

// A state the decoder refuses is refused by the gallery with the decoder's own reason, as the
// activity command gives it.
TEST(GalleryTest, AStateThatCannotBeDecodedIsRefusedWithTheDecodersReason) {
    TempDir dir;
    const auto state = dir.path() / "deep.json";
    writeFile(state, std::string(600, '[') + std::string(600, ']'));
    const auto activity =
        runHost("activity --presentation lockScreen --state " + shellQuoted(state.string()));
    const auto gallery = runHost("gallery --scale 1 --state " + shellQuoted(state.string()) +
                                 " --out " + shellQuoted((dir.path() / "g").string()));
    EXPECT_EQ(activity.exitCode, 1);
    EXPECT_EQ(gallery.exitCode, 1);
    const auto reason = activity.err.find('(');
    ASSERT_NE(reason, std::string::npos) << activity.err;
    const std::string because = activity.err.substr(reason, activity.err.find('\n') - reason);
    EXPECT_NE(gallery.err.find(because), std::string::npos) << gallery.err << " / " << because;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "g" / "index.html"));
}

}  // namespace

namespace {

TEST(GalleryTest, ProgressForALogIsOneLinePerTenthOnStderrAndLeavesTheOutputAlone) {
    testing_support::TempDir dir;
    const auto r = testing_support::runHost(
        "gallery --progress --scale 1 --os-version 16.0.3 --out " +
        testing_support::shellQuoted((dir.path() / "g").string()) + " --container " +
        testing_support::shellQuoted(dir.path().string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int total = nlohmann::json::parse(r.out)["images"];
    ASSERT_GT(total, 10);
    const std::string of = "/" + std::to_string(total) + " (";
    std::vector<std::string> lines;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);)
        if (line.rfind("gallery: ", 0) == 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 10u) << r.err;
    // The first line comes at the first tenth, the last at the whole.
    EXPECT_EQ(lines.front().rfind("gallery: " + std::to_string((total + 9) / 10) + of, 0), 0u)
        << lines.front();
    EXPECT_EQ(lines.back().rfind("gallery: " + std::to_string(total) + of + "100%)", 0), 0u)
        << lines.back();
}

}  // namespace
