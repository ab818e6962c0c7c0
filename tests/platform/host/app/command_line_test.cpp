// The command line as a person meets it: settings anywhere, help for every command, the version,
// and values outside the accepted ones refused with a line naming them.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;

TEST(CommandLineTest, HostSettingsAreTakenBeforeOrAfterTheCommand) {
    TempDir dir;
    const std::string container = "--container " + shellQuoted(dir.path().string());
    const std::string kToday =
        R"({"caloriesConsumed":500,"caloriesGoal":2000,"proteinsConsumed":45,"proteinsGoal":120,)"
        R"("fatsConsumed":30,"fatsGoal":70,"carbsConsumed":100,"carbsGoal":250,"dateEpoch":1797022800})";
    ASSERT_EQ(runHostInProcess(container + " store write -", kToday).exitCode, 0);
    const auto before = runHostInProcess(container + " store show");
    const auto after = runHostInProcess("store show " + container);
    ASSERT_EQ(before.exitCode, 0) << before.err;
    EXPECT_EQ(before.out, after.out);
    const auto shown = json::parse(before.out);
    EXPECT_EQ(shown["type"], "data");
    EXPECT_EQ(shown["key"], "nutritionWidgetSnapshot");

    const auto early =
        runHostInProcess("--time-zone Europe/Moscow --now @1797066000 " + container + " timeline");
    const auto late =
        runHostInProcess("timeline " + container + " --now @1797066000 --time-zone Europe/Moscow");
    ASSERT_EQ(early.exitCode, 0) << early.err;
    EXPECT_EQ(early.out, late.out);
    EXPECT_EQ(json::parse(early.out)["entries"][0]["snapshot"]["caloriesConsumed"], 500);
}

TEST(CommandLineTest, HelpForEveryCommandAndTheVersion) {
    const auto main = runHostInProcess("--help");
    ASSERT_EQ(main.exitCode, 0);
    for (const char* piece : {"widgets",
                              "placeholder",
                              "snapshot",
                              "timeline",
                              "render --family F",
                              "activity --state",
                              "activity replay",
                              "gallery --out DIR",
                              "simulate --from TIME",
                              "store write FILE|-",
                              "store show",
                              "store remove",
                              "record SUITE",
                              "verify SUITE",
                              "diff A.json B.json",
                              "report merge DIR...",
                              "preview [--port N]",
                              "--container DIR",
                              "--now TIME",
                              "--time-zone ZONE",
                              "--os-version X.Y[.Z]",
                              "Exit status"})
        EXPECT_NE(main.out.find(piece), std::string::npos) << piece;
    EXPECT_EQ(runHostInProcess("help").out, main.out);

    for (const char* command : {"widgets", "timeline", "render", "activity", "activity replay",
                                "gallery", "simulate", "store write", "store show", "preview"}) {
        SCOPED_TRACE(command);
        const auto asked = runHostInProcess(std::string("help ") + command);
        ASSERT_EQ(asked.exitCode, 0) << asked.err;
        EXPECT_EQ(asked.out.rfind(std::string("usage: quillon-widgets ") + command, 0), 0u)
            << asked.out;
        EXPECT_EQ(runHostInProcess(std::string(command) + " --help").out, asked.out);
        EXPECT_NE(asked.out.find("--os-version"), std::string::npos);
    }
    const auto render = runHostInProcess("help render").out;
    EXPECT_NE(render.find("[--format tree|png|svg|accessibility]"), std::string::npos) << render;

    const auto version = runHostInProcess("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("quillon-widgets [0-9.]+ .*\n")))
        << version.out;

    const auto unknown = runHostInProcess("help frobnicate");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no command frobnicate"), std::string::npos);
}

TEST(CommandLineTest, ValuesOutsideTheAcceptedOnesAreRefusedNamingThem) {
    struct Case {
        const char* args;
        const char* names;  // a piece of the message listing what is accepted
    };
    const Case cases[] = {
        // A typo and a family the widget does not declare no longer draw the small view.
        {"render --family systemmedium", "systemMedium"},
        {"render --family systemLarge", "(systemSmall, systemMedium, accessoryCircular)"},
        {"timeline --family accessoryInline", "(systemSmall, systemMedium, accessoryCircular)"},
        {"render --family systemSmall --format jpeg", "jpeg is not one of tree, png, svg"},
        {"render --family systemSmall --scale 4", "4 is not one of 1, 2, 3"},
        {"render --family systemSmall --device 320x480", "6.1-island (393x852), 6.7-island"},
        {"render --family systemSmall --dynamic-type huge", "xSmall, small"},
        {"render --family systemSmall --rendering-mode tinted",
         "tinted is not one of fullColor, accented"},
        {"render --family systemSmall --tint orange", "#RRGGBB"},
        {"activity --state - --presentation island",
         "{lockScreen,expanded,compact,compactLeading,compactTrailing,minimal}"},
        {"gallery --out x --format tree", "tree is not one of png, svg"},
        {"frobnicate", "frobnicate"},
        {"render --family systemSmall --bogus", "unknown option --bogus"},
        {"timeline extra", "unexpected argument extra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = runHostInProcess(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("quillon-widgets: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    }
}

TEST(CommandLineTest, OutputsSpellSizesAndDatesOneWay) {
    TempDir dir;
    const auto file = dir.path() / "lock.png";
    const auto drawn = runHostInProcess(
        "activity --state " +
        shellQuoted(std::string(QW_SOURCE_DIR) + "/examples/activity/state.json") +
        " --presentation lockScreen --format png --scale 1 --out " + shellQuoted(file.string()));
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const auto wrote = json::parse(drawn.out);
    // The banner's height comes from layout; it prints to 1/1000 pt.
    EXPECT_EQ(wrote["width"], 371);
    EXPECT_EQ(wrote["height"], 89.667);

    // The real clock: whole seconds, as every other moment the host prints.
    const auto now = runHostInProcess("snapshot --container " + shellQuoted(dir.path().string()));
    ASSERT_EQ(now.exitCode, 0) << now.err;
    const std::string date = json::parse(now.out)["date"];
    EXPECT_TRUE(
        std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))")))
        << date;
}

}  // namespace
