// The check-in workflow against hostile golden folders and broken cases: nothing outside the
// folder is touched, every case is judged on its own, CI reads the results as JUnit, shards'
// reports merge, and a changed setting is named.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/host/check/suite_support.hpp"
#include "support/test_support.hpp"

namespace {

using namespace suite_support;
namespace fs = std::filesystem;

// A JUnit file as an XML parser reads it: the counts and each test case's outcome.
struct Junit {
    bool parsed = false;
    std::string tests, failures, errors;
    std::vector<std::string> cases;  // "NAME pass|failure|error: message"
};
std::string attribute(xmlNode* node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
}
Junit readJunit(const fs::path& file) {
    Junit j;
    xmlDoc* doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    if (doc == nullptr) return j;
    xmlNode* root = xmlDocGetRootElement(doc);
    j.parsed = root != nullptr && xmlStrcmp(root->name, BAD_CAST "testsuites") == 0;
    for (xmlNode* suite = root ? root->children : nullptr; suite; suite = suite->next) {
        if (suite->type != XML_ELEMENT_NODE) continue;
        j.tests = attribute(suite, "tests");
        j.failures = attribute(suite, "failures");
        j.errors = attribute(suite, "errors");
        for (xmlNode* c = suite->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            std::string line = attribute(c, "name") + " pass";
            for (xmlNode* o = c->children; o; o = o->next)
                if (o->type == XML_ELEMENT_NODE)
                    line = attribute(c, "name") + " " + reinterpret_cast<const char*>(o->name) +
                           ": " + attribute(o, "message");
            j.cases.push_back(line);
        }
    }
    xmlFreeDoc(doc);
    return j;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(SuiteTest, HostileGoldenFoldersAreEachThatCasesErrorAndNothingOutsideIsTouched) {
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    const auto png = [&] { return golden() / "quarter-systemSmall.png"; };
    const auto link = [&](const std::string& target) {
        fs::remove(png());
        fs::create_symlink(target, png());
    };
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* why;           // in verify's line and on stderr
        const char* recordResult;  // error, or the reference replaced
        std::function<void()> after;
    };
    const Case cases[] = {
        {"a link to a file outside",
         [&] {
             writeFile(outside / "notes.txt", "notes");
             link("../outside/notes.txt");
         },
         "is a symbolic link", "error",
         [&] { EXPECT_EQ(readFile(outside / "notes.txt"), "notes"); }},
        {"a link to a missing target", [&] { link("../outside/missing.png"); },
         "is a symbolic link", "error", [&] { EXPECT_FALSE(fs::exists(outside / "missing.png")); }},
        {"a PNG header that declares 65535×65535",
         [&] {
             std::string bomb = readFile(png()).substr(0, 33);
             for (int at : {16, 20}) bomb.replace(at, 4, std::string("\0\0\xFF\xFF", 4));
             writeFile(png(), bomb + std::string(33, '\0'));
         },
         "declares 65535×65535", "updated", [] {}},
        {"a truncated PNG", [&] { writeFile(png(), readFile(png()).substr(0, 100)); }, "not a PNG",
         "updated", [] {}},
        {"a git-LFS pointer",
         [&] { writeFile(png(), "version git-lfs pointer\noid sha256:00\nsize 9\n"); }, "not a PNG",
         "updated", [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(golden());
        ASSERT_EQ(run("record").status, 0);
        c.spoil();
        const auto verified = run("verify");
        EXPECT_EQ(verified.status, 1);
        ASSERT_EQ(verified.lines.size(), 2u) << verified.err;
        EXPECT_EQ(verified.lines[0]["result"], "error");
        const std::string why = verified.lines[0].value("why", "");
        EXPECT_TRUE(has(why, "quarter-systemSmall.png") && has(why, c.why)) << why;
        EXPECT_TRUE(has(verified.err, why)) << verified.err;
        // The run goes on: the other case is judged, and the summary counts the error.
        EXPECT_EQ(verified.lines[1]["result"], "pass");
        EXPECT_EQ(verified.summary["errors"], 1);

        const auto recorded = run("record");
        EXPECT_EQ(recorded.status, std::string(c.recordResult) == "error" ? 1 : 0) << recorded.err;
        EXPECT_EQ(results(recorded),
                  (std::vector<std::string>{std::string("quarter-systemSmall ") + c.recordResult,
                                            "midday-minimal unchanged"}));
        c.after();
    }
}

TEST_F(SuiteTest, TheSuiteAndTheFilesItsCasesReadAreNeverReferencesNorPruned) {
    // The suite and a record file live in the golden folder itself.
    fs::create_directories(golden());
    writeFile(golden() / "day.json", record(500).dump());
    suite["cases"] = {
        {{"name", "quarter"}, {"recordFile", "day.json"}, {"families", {"systemSmall"}}},
        {{"name", "x"}, {"file", "suite"}, {"record", record(600)}, {"families", {"systemSmall"}}},
        {{"name", "y"}, {"file", "day"}, {"record", record(700)}, {"families", {"systemSmall"}}}};
    const std::string suiteText = suite.dump();
    writeFile(golden() / "suite.json", suiteText);
    const auto run = [&](const std::string& command, const std::string& extra = "") {
        return lines(runHost(command + " " + shellQuoted((golden() / "suite.json").string()) +
                             " --golden " + shellQuoted(golden().string()) + " " + extra));
    };
    const auto recorded = run("record");
    EXPECT_EQ(recorded.status, 1);
    EXPECT_EQ(results(recorded),
              (std::vector<std::string>{"quarter-systemSmall new", "suite error", "day error"}));
    EXPECT_TRUE(has(recorded.lines[1]["why"], "would be the suite")) << recorded.lines[1];
    EXPECT_TRUE(has(recorded.lines[2]["why"], "which a case reads")) << recorded.lines[2];
    EXPECT_EQ(readFile(golden() / "suite.json"), suiteText);
    EXPECT_EQ(json::parse(readFile(golden() / "day.json")), record(500));

    // --prune takes only what the references' naming makes and no case produces.
    suite["cases"] = json::array({suite["cases"][0]});
    writeFile(golden() / "suite.json", suite.dump());
    writeFile(golden() / "gone-systemSmall.png", "stale");
    writeFile(golden() / "notes.txt", "kept");
    writeFile(golden() / ".editor.json", "kept");
    fs::create_symlink("day.json", golden() / "linked.json");
    const auto pruned = run("verify", "--prune");
    EXPECT_EQ(pruned.status, 0) << pruned.err;
    EXPECT_FALSE(fs::exists(golden() / "gone-systemSmall.png"));
    for (const char* kept : {"suite.json", "day.json", "notes.txt", ".editor.json"})
        EXPECT_TRUE(fs::exists(golden() / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(golden() / "linked.json"));
}

TEST_F(SuiteTest, EveryCaseIsJudgedAndCiReadsEachResultAsJunit) {
    const json state = {
        {"eaten", 1200}, {"target", 2000}, {"protein", 80}, {"fat", 45}, {"carbs", 130}};
    suite["cases"] = {
        {{"name", "quarter"}, {"record", record(500)}, {"families", {"systemSmall"}}},
        {{"name", "island"},
         {"state", state},
         {"presentations", {"compact"}},
         {"settings", {{"--device", "4.7"}}}},
        {{"name", "partial"}, {"record", {{"caloriesConsumed", 5}}}, {"families", {"systemSmall"}}},
        {{"name", "meant"},
         {"record", {{"caloriesConsumed", 5}}},
         {"expect", "default"},
         {"families", {"systemSmall"}}},
        {{"name", "broken"}, {"state", {{"eaten", "many"}}}, {"presentations", {"minimal"}}}};
    save();
    const auto junitFile = dir.path() / "junit.xml";
    const auto recorded = run("record", "--junit " + shellQuoted(junitFile.string()));
    EXPECT_EQ(recorded.status, 1);
    EXPECT_EQ(results(recorded),
              (std::vector<std::string>{"quarter-systemSmall new", "island-compact error",
                                        "partial-systemSmall error", "meant-systemSmall new",
                                        "broken-minimal error"}));
    EXPECT_EQ(recorded.summary["errors"], 3);
    EXPECT_TRUE(has(recorded.lines[1]["why"], "has no Dynamic Island")) << recorded.lines[1];
    EXPECT_FALSE(has(recorded.err, "quillon-widgets: quillon-widgets:")) << recorded.err;
    EXPECT_TRUE(has(recorded.lines[2]["why"], "caloriesGoal")) << recorded.lines[2];
    EXPECT_FALSE(fs::exists(golden() / "partial-systemSmall.png"));
    Junit j = readJunit(junitFile);
    ASSERT_TRUE(j.parsed);
    EXPECT_EQ(j.tests, "5");
    EXPECT_EQ(j.errors, "3");
    EXPECT_EQ(j.cases[0], "quarter-systemSmall pass");
    EXPECT_TRUE(has(j.cases[2], "partial-systemSmall error: ") && has(j.cases[2], "caloriesGoal"))
        << j.cases[2];

    const auto report = dir.path() / "report";
    const auto verified = run("verify", "--report " + shellQuoted(report.string()) + " --junit " +
                                            shellQuoted(junitFile.string()));
    EXPECT_EQ(verified.status, 1);
    EXPECT_EQ(verified.summary["passed"], 2);
    EXPECT_EQ(verified.summary["errors"], 3);
    std::vector<std::string> reported;
    for (const auto& e : json::parse(readFile(report / "report.json")))
        reported.push_back(e["file"].get<std::string>() + " " + e["result"].get<std::string>());
    EXPECT_EQ(reported,
              (std::vector<std::string>{"quarter-systemSmall pass", "island-compact error",
                                        "partial-systemSmall error", "meant-systemSmall pass",
                                        "broken-minimal error"}));
    j = readJunit(junitFile);
    ASSERT_TRUE(j.parsed);
    EXPECT_EQ(j.tests, "5");
    EXPECT_EQ(j.failures, "0");
    EXPECT_EQ(j.errors, "3");
}

TEST_F(SuiteTest, ASuiteThatLeavesTheMomentToTheMachineIsWarnedOnceAndProgressStaysOnStderr) {
    suite["settings"] = {{"--scale", "1"}};
    save();
    const auto recorded = run("record", "--progress");
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const auto warning = recorded.err.find("warning: 2 of 2 pictures leave the moment");
    EXPECT_NE(warning, std::string::npos) << recorded.err;
    EXPECT_EQ(recorded.err.find("warning", warning + 1), std::string::npos) << recorded.err;
    // Plain lines for a log, at each tenth; the standard output is only the JSON lines.
    EXPECT_TRUE(has(recorded.err, "record: 1/2 (50%)")) << recorded.err;
    EXPECT_TRUE(has(recorded.err, "record: 2/2 (100%)")) << recorded.err;
    EXPECT_EQ(recorded.lines.size(), 2u);
}

TEST_F(SuiteTest, ASettingThatChangedIsNamedWithItsOldAndNewValue) {
    suite["cases"] = json::array({suite["cases"][0]});
    save();
    ASSERT_EQ(run("record").status, 0);
    const auto report = dir.path() / "report";
    suite["settings"]["--dynamic-type"] = "accessibility1";
    save();
    const auto larger = run("verify");
    ASSERT_EQ(larger.lines.size(), 1u);
    EXPECT_EQ(larger.lines[0]["changes"],
              json::parse(R"([{"setting":"text size","old":"large","new":"accessibility1"}])"));
    EXPECT_TRUE(
        larger.lines[0]["why"].get<std::string>().starts_with("text size large → accessibility1; "))
        << larger.lines[0];

    suite["settings"].erase("--dynamic-type");
    suite["settings"]["--device"] = "4.7";
    save();
    const auto smaller = run("verify", "--report " + shellQuoted(report.string()));
    EXPECT_EQ(smaller.lines[0]["why"],
              "device 6.1-island 393×852 → 4.7 375×667: 158×158 → 148×148 pt; the picture's size "
              "changed: 158×158 px → 148×148 px")
        << smaller.lines[0];
    const auto entry = json::parse(readFile(report / "report.json"))[0];
    EXPECT_EQ(entry["expectedSize"], json::parse("[158,158]"));
    EXPECT_EQ(entry["actualSize"], json::parse("[148,148]"));
}

TEST_F(SuiteTest, ShardsReportsMergeOnceEachIntoAReportThatMergesAgain) {
    addSixDays();
    ASSERT_EQ(run("record").status, 0);
    suite["cases"][2]["record"] = record(999);  // day-0 now fails
    save();
    writeFile(golden() / "gone-systemSmall.png", "stale");  // every shard reports it
    std::vector<std::string> shards;
    for (const char* shard : {"1/2", "2/2"}) {
        const auto report = dir.path() / (std::string("report-") + shard[0]);
        shards.push_back(shellQuoted(report.string()));
        EXPECT_EQ(
            run("verify", std::string("--shard ") + shard + " --report " + shards.back()).status,
            1);
    }
    const auto out = dir.path() / "merged";
    const auto merge = [&](const std::string& reports, const fs::path& to) {
        return runHost("report merge " + reports + " --out " + shellQuoted(to.string()));
    };
    const auto merged = merge(shards[0] + " " + shards[1], out);
    EXPECT_EQ(merged.exitCode, 1) << merged.err;
    EXPECT_EQ(json::parse(merged.out)["pictures"], 9);  // 8 pictures, the stale reference once
    EXPECT_EQ(json::parse(merged.out)["failed"], 2);
    const Junit j = readJunit(out / "junit.xml");
    ASSERT_TRUE(j.parsed);
    EXPECT_EQ(j.tests, "9");
    EXPECT_EQ(j.failures, "2");
    EXPECT_EQ(json::parse(readFile(out / "report.json")).size(), 9u);
    // The merged report merges again, with its pictures found from its new place.
    const auto again = merge(shellQuoted(out.string()), dir.path() / "again");
    EXPECT_EQ(again.exitCode, 1) << again.err;
    EXPECT_EQ(json::parse(again.out)["pictures"], 9);
    for (const auto& e : json::parse(readFile(dir.path() / "again" / "report.json")))
        if (e.contains("actual")) {
            EXPECT_TRUE(fs::exists(dir.path() / "again" / e["actual"].get<std::string>())) << e;
        }
    // A shard given twice, by the same folder or a copy of it, is refused.
    EXPECT_EQ(merge(shards[0] + " " + shards[0], dir.path() / "twice").exitCode, 2);
    EXPECT_EQ(merge(shards[0] + " " + shards[1], dir.path() / "report-1").exitCode, 2);
    fs::copy(dir.path() / "report-1", dir.path() / "copy", fs::copy_options::recursive);
    const auto copied =
        merge(shards[0] + " " + shellQuoted((dir.path() / "copy").string()), dir.path() / "twice");
    EXPECT_EQ(copied.exitCode, 1);
    EXPECT_TRUE(has(copied.err, "given twice")) << copied.err;
}

}  // namespace
