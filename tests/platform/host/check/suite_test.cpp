// Suites recorded and verified: pixels within a tolerance, trees by their changes, missing and
// stray references, CI that never records a new reference by itself, shards and their reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "platform/host/check/suite_support.hpp"
#include "platform/toolkit/bitmap.hpp"
#include "support/test_support.hpp"

namespace {

using namespace suite_support;

TEST_F(SuiteTest, RecordedReferencesVerifyAndAChangedPixelFailsBeyondTheTolerance) {
    const auto recorded = run("record");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(results(recorded),
              (std::vector<std::string>{"quarter-systemSmall new", "midday-minimal new"}));
    EXPECT_EQ(results(run("record")), (std::vector<std::string>{"quarter-systemSmall unchanged",
                                                                "midday-minimal unchanged"}));
    const auto verified = run("verify");
    ASSERT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.summary["passed"], 2);

    // One pixel off by 100 in red.
    const auto png = golden() / "quarter-systemSmall.png";
    auto bitmap = toolkit::decodePNG(readFile(png));
    auto& p = bitmap.pixels[bitmap.pixels.size() / 2];
    const auto red = (p >> 16) & 0xFF;
    p = (p & 0xFF00FFFFu) | ((red >= 100 ? red - 100 : red + 100) << 16) | 0xFF000000u;
    writeFile(png, toolkit::encodePNG(bitmap));

    struct Case {
        const char* name;
        json tolerance;
        const char* option;
        int status;
        int differing;  // pixels beyond the channel tolerance
    };
    const Case cases[] = {
        {"exact", nullptr, "", 1, 1},
        {"a channel tolerance above the change", nullptr, "--tolerance 120,0", 0, 0},
        {"a share above one pixel, on the command line", nullptr, "--tolerance 0,0.01", 0, 1},
        {"the suite's own share", {{"share", 0.01}}, "", 0, 1},
        {"the suite's share under the case's exact one", {{"share", 0.01}}, "case", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json s = suite;
        if (!c.tolerance.is_null()) s["tolerance"] = c.tolerance;
        if (std::string(c.option) == "case") s["cases"][0]["tolerance"] = {{"share", 0}};
        writeFile(dir.path() / "suite.json", s.dump());
        const auto v = run("verify", std::string(c.option) == "case" ? "" : c.option);
        EXPECT_EQ(v.status, c.status) << v.err;
        EXPECT_EQ(v.lines[0]["differing"], c.differing);
        EXPECT_EQ(v.lines[1]["result"], "pass");
    }
}

TEST_F(SuiteTest, AChangedTextIsNamedByTheTreeDiffInTheReport) {
    ASSERT_EQ(run("record").status, 0);
    // The reference expected another amount eaten: the tree and picture differ.
    suite["cases"][0]["record"] = record(1600);
    save();
    const auto v = run("verify", "--report " + shellQuoted((dir.path() / "report").string()));
    EXPECT_EQ(v.status, 1);
    ASSERT_EQ(v.lines[0]["result"], "fail");
    bool named = false;
    for (const auto& change : v.lines[0]["tree"])
        named |= change["member"] == "text" && change["from"] == "1500" && change["to"] == "400";
    EXPECT_TRUE(named) << v.lines[0]["tree"].dump();
    // The amount lost a digit and moved in the ring: its frame is named beside the tree's changes.
    bool framed = false;
    for (const auto& change : v.lines[0]["layout"])
        framed |= change["change"] == "frame" &&
                  change["path"].get<std::string>().find("> Text") != std::string::npos &&
                  change["from"] != change["to"];
    EXPECT_TRUE(framed) << v.lines[0].dump();
    const std::string page = readFile(dir.path() / "report" / "index.html");
    EXPECT_NE(page.find("text &quot;1500&quot; → &quot;400&quot;"), std::string::npos) << page;
    EXPECT_NE(page.find("Text</span>: frame "), std::string::npos) << page;
    for (const char* picture : {"expected", "actual", "difference"}) {
        const std::string file = std::string("quarter-systemSmall.") + picture + ".png";
        EXPECT_NE(page.find(file), std::string::npos) << file;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "report" / file)) << file;
    }
}

TEST_F(SuiteTest, MissingAndStrayReferencesFailAndPruneRemovesTheStray) {
    // Before anything is recorded there is no folder at all: every case is missing.
    const auto none = run("verify");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(results(none),
              (std::vector<std::string>{"quarter-systemSmall missing", "midday-minimal missing"}));
    ASSERT_EQ(run("record").status, 0);
    std::filesystem::remove(golden() / "midday-minimal.json");
    writeFile(golden() / "gone-systemSmall.png", "x");
    const auto v = run("verify");
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(results(v),
              (std::vector<std::string>{"quarter-systemSmall pass", "midday-minimal missing",
                                        "gone-systemSmall.png produced by no case"}));
    ASSERT_EQ(run("record").status, 0);
    const auto pruned = run("verify", "--prune");
    EXPECT_EQ(pruned.status, 0) << pruned.err;
    EXPECT_FALSE(std::filesystem::exists(golden() / "gone-systemSmall.png"));
}

TEST_F(SuiteTest, CiNeverCreatesAReferenceUnlessAskedTo) {
    setenv("CI", "true", 1);
    const auto refused = run("record");
    const auto asked = run("record", "--new");
    unsetenv("CI");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("give --new"), std::string::npos) << refused.err;
    EXPECT_EQ(results(refused),
              (std::vector<std::string>{"quarter-systemSmall refused", "midday-minimal refused"}));
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_TRUE(std::filesystem::exists(golden() / "midday-minimal.png"));
}

TEST_F(SuiteTest, ShardsSplitTheCasesAndTheirReportsMerge) {
    addSixDays();
    ASSERT_EQ(run("record").status, 0);
    std::multiset<std::string> seen;
    std::vector<std::string> reports;
    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        const auto report = dir.path() / (std::string("report-") + shard[0]);
        reports.push_back(shellQuoted(report.string()));
        const auto v = run("verify", std::string("--shard ") + shard + " --report " +
                                         shellQuoted(report.string()));
        EXPECT_EQ(v.status, 0) << v.err;
        for (const auto& line : v.lines) seen.insert(line["file"].get<std::string>());
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 8u);

    const auto merged = runHost("report merge " + reports[0] + " " + reports[1] + " " + reports[2] +
                                " --out " + shellQuoted((dir.path() / "merged").string()));
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(json::parse(merged.out)["pictures"], 8);
    EXPECT_EQ(json::parse(merged.out)["failed"], 0);
    EXPECT_EQ(runHost("verify x --golden y --shard 4/3").exitCode, 2);
}

}  // namespace

namespace {

TEST_F(SuiteTest, TheLinesSettingsReachEachCasesPictureAndTreeAlike) {
    // Neither the moment nor the zone in the suite: the line gives them, to every case.
    suite["settings"] = {{"--scale", "1"}};
    suite["cases"] = json::array({suite["cases"][0]});
    save();
    const std::string line = "--now 2026-12-12T13:00:00+03:00 --time-zone Europe/Moscow";
    const auto recorded = run("record", line);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    // The record is of that day: the tree shows what was eaten, as the picture does.
    const std::string tree = readFile(golden() / "quarter-systemSmall.json");
    EXPECT_NE(tree.find("\"1500\""), std::string::npos) << tree;
    writeFile(dir.path() / "record.json", record(500).dump());
    const auto out = dir.path() / "render.png";
    const auto rendered = runHost("render --family systemSmall --format png --scale 1 --record " +
                                  shellQuoted((dir.path() / "record.json").string()) + " --out " +
                                  shellQuoted(out.string()) + " " + line);
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    // The same pixels (the reference also carries the request it was drawn from).
    const auto reference = toolkit::decodePNG(readFile(golden() / "quarter-systemSmall.png"));
    const auto render = toolkit::decodePNG(readFile(out));
    EXPECT_EQ(reference.width, render.width);
    EXPECT_EQ(reference.pixels, render.pixels);
    // The case's own setting wins over the line's.
    suite["cases"][0]["settings"] = {{"--now", "2026-12-13T13:00:00+03:00"}};
    save();
    EXPECT_EQ(results(run("record", line)),
              std::vector<std::string>{"quarter-systemSmall updated"});
    EXPECT_NE(readFile(golden() / "quarter-systemSmall.json").find("\"2000\""), std::string::npos);
}

TEST_F(SuiteTest, CasesOnTwoSystemVersionsAreEachDrawnAsTheirSystemDraws) {
    suite["cases"] = {{{"name", "old"},
                       {"record", record(500)},
                       {"families", {"systemSmall"}},
                       {"settings", {{"--os-version", "16.4"}}}},
                      {{"name", "new"},
                       {"record", record(500)},
                       {"families", {"systemSmall"}},
                       {"settings", {{"--os-version", "17.0"}}}},
                      {{"name", "old-again"},
                       {"record", record(500)},
                       {"families", {"systemSmall"}},
                       {"settings", {{"--os-version", "16.4"}}}}};
    save();
    const auto recorded = run("record");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(results(recorded),
              (std::vector<std::string>{"old-systemSmall new", "new-systemSmall new",
                                        "old-again-systemSmall new"}));
    // Before 17 the widget draws its own background, with no margins: another picture.
    EXPECT_NE(readFile(golden() / "old-systemSmall.png"),
              readFile(golden() / "new-systemSmall.png"));
    EXPECT_EQ(readFile(golden() / "old-systemSmall.png"),
              readFile(golden() / "old-again-systemSmall.png"));
    EXPECT_EQ(run("verify").status, 0);
}

}  // namespace

namespace {

TEST_F(SuiteTest, CiIsSetOnlyByAValueThatSaysSo) {
    struct Case {
        const char* value;
        bool refused;
    };
    for (const auto& c : {Case{"", false}, Case{"0", false}, Case{"false", false},
                          Case{"true", true}, Case{"1", true}}) {
        SCOPED_TRACE(c.value);
        std::filesystem::remove_all(golden());
        setenv("CI", c.value, 1);
        const auto recorded = run("record");
        unsetenv("CI");
        EXPECT_EQ(recorded.status, c.refused ? 1 : 0) << recorded.err;
        EXPECT_EQ(std::filesystem::exists(golden() / "midday-minimal.png"), !c.refused);
    }
}

TEST_F(SuiteTest, HostileInputsAreRefusedBeforeTheyCostMemoryOrStack) {
    // Nested far past any suite, or report, the host writes: refused, never a crash.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    writeFile(dir.path() / "suite.json",
              R"({"cases":[{"name":"x","families":["systemSmall"],"record":)" + deep + "}]}");
    const auto nested = run("record");
    EXPECT_EQ(nested.status, 1);
    EXPECT_NE(nested.err.find("nested more than 512 levels deep"), std::string::npos) << nested.err;
    writeFile(dir.path() / "shard" / "report.json", std::string(200000, '[') + "]");
    const auto merged = runHost("report merge " + shellQuoted((dir.path() / "shard").string()) +
                                " --out " + shellQuoted((dir.path() / "merged").string()));
    EXPECT_EQ(merged.exitCode, 1);
    EXPECT_NE(merged.err.find("nested more than 512 levels deep"), std::string::npos) << merged.err;

    // A reference of 66 bytes that declares 65535×65535 pixels is refused before it is decoded.
    save();
    ASSERT_EQ(run("record").status, 0);
    std::string bomb = readFile(golden() / "quarter-systemSmall.png").substr(0, 33);
    for (int at : {16, 20}) {
        bomb[at] = 0;
        bomb[at + 1] = 0;
        bomb[at + 2] = static_cast<char>(0xFF);
        bomb[at + 3] = static_cast<char>(0xFF);
    }
    writeFile(golden() / "quarter-systemSmall.png", bomb + std::string(33, '\0'));
    const auto verified = run("verify");
    EXPECT_EQ(verified.status, 1);
    EXPECT_NE(verified.err.find("declares 65535×65535 pixels"), std::string::npos) << verified.err;
}

}  // namespace
