// The nutrition widget as the host's command line serves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::runHost;
using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;

class NutritionCommandTest : public ::testing::Test {
  protected:
    std::string settings(const std::string& extra = "") const {
        return "--container " + shellQuoted(dir.path().string()) +
               " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00 " + extra;
    }
    TempDir dir;
};

const std::string kToday =
    R"({"caloriesConsumed":500,"caloriesGoal":2000,"proteinsConsumed":45,"proteinsGoal":120,)"
    R"("fatsConsumed":30,"fatsGoal":70,"carbsConsumed":100,"carbsGoal":250,"dateEpoch":1797022800})";

TEST_F(NutritionCommandTest, TheAppsWriteReachesTheTimelineAndAStringValueDoesNot) {
    auto empty = runHostInProcess("timeline " + settings());
    ASSERT_EQ(empty.exitCode, 0) << empty.err;
    auto t = json::parse(empty.out);
    EXPECT_EQ(t["entries"][0]["snapshot"]["caloriesGoal"], 2000);
    EXPECT_EQ(t["entries"][0]["snapshot"]["dateEpoch"], 0);
    EXPECT_EQ(t["entries"][0]["date"], "2026-12-12T12:00:00+03:00");
    EXPECT_EQ(t["policy"]["after"], "2026-12-12T12:30:00+03:00");

    ASSERT_EQ(runHostInProcess("store write - " + settings(), kToday).exitCode, 0);
    auto written = json::parse(runHostInProcess("timeline " + settings()).out);
    EXPECT_EQ(written["entries"][0]["snapshot"], json::parse(kToday));
    EXPECT_EQ(json::parse(runHostInProcess("store show " + settings()).out)["type"], "data");

    ASSERT_EQ(runHostInProcess("store write-string - " + settings(), kToday).exitCode, 0);
    EXPECT_EQ(json::parse(runHostInProcess("store show " + settings()).out)["type"], "string");
    EXPECT_EQ(
        json::parse(runHostInProcess("snapshot " + settings()).out)["snapshot"]["caloriesConsumed"],
        0);

    ASSERT_EQ(runHostInProcess("store remove " + settings()).exitCode, 0);
    EXPECT_EQ(json::parse(runHostInProcess("store show " + settings()).out)["type"], nullptr);
}

TEST_F(NutritionCommandTest, WritingKeepsTheSuitesOtherKeys) {
    ASSERT_EQ(runHostInProcess("store write - --key other " + settings(), "x").exitCode, 0);
    ASSERT_EQ(runHostInProcess("store write - " + settings(), kToday).exitCode, 0);
    auto other = json::parse(runHostInProcess("store show --key other " + settings()).out);
    EXPECT_EQ(other["utf8"], "x");
}

TEST_F(NutritionCommandTest, BadHostInputIsRefusedWithOneLine) {
    struct Case {
        std::string args;
        int exitCode;
    };
    const Case cases[] = {
        {"timeline --now yesterday", 2},
        {"timeline --now 2026-12-12T12:00:00", 2},  // no offset
        {"timeline --time-zone Mars/Base", 2},
        {"timeline --time-zone /usr/share/zoneinfo/Europe/Moscow", 2},
        {"timeline --time-zone Europe/../Europe/Moscow", 2},
        {"timeline --time-zone libc:Europe/Moscow", 2},
        {"timeline --now @253402300799", 2},  // its reload would fall past year 9999
        {"timeline --now 0001-12-31T23:59:59Z", 2},
        {"timeline --now 9998-01-01T00:00:00Z", 2},
        {"timeline --now @-9223372036854775808", 2},
        {"timeline --os-version 17", 2},
        {"timeline --bogus", 2},
        {"frobnicate", 2},
        {"render --format tree", 2},
        {"render --family systemSmall --format jpeg", 2},
        {"store write /no/such/file", 1},
        {"store", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = runHost(c.args + " --container " + shellQuoted(dir.path().string()));
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    for (const char* command : {"timeline", "render", "store", "widgets"}) {
        auto help = runHost(std::string(command) + " --help");
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_NE(help.out.find("usage:"), std::string::npos) << command;
    }
}

TEST_F(NutritionCommandTest, MomentsHaveFourDigitYearsAndTheZonesWholeOffset) {
    struct Case {
        const char* now;
        const char* zone;
        const char* date;
        const char* after;
    };
    const Case cases[] = {
        // Moscow kept local mean time, 2:30:17 ahead of UTC, until 1880.
        {"0002-01-01T00:00:00Z", "Europe/Moscow", "0002-01-01T02:30:17+02:30:17",
         "0002-01-01T03:00:17+02:30:17"},
        {"@-58000000000", "UTC", "0132-01-20T16:53:20+00:00", "0132-01-20T17:23:20+00:00"},
        {"9997-12-31T23:59:59Z", "UTC", "9997-12-31T23:59:59+00:00", "9998-01-01T00:29:59+00:00"},
        // Printed to the whole second.
        {"2026-12-12T12:00:00.25+03:00", "Europe/Moscow", "2026-12-12T12:00:00+03:00",
         "2026-12-12T12:30:00+03:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        const auto r = runHost("timeline --container " + shellQuoted(dir.path().string()) +
                               " --now " + c.now + " --time-zone " + c.zone);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto t = json::parse(r.out);
        EXPECT_EQ(t["entries"][0]["date"], c.date);
        EXPECT_EQ(t["policy"]["after"], c.after);
        // What the host prints it takes back as the same moment.
        const auto again = runHost("timeline --container " + shellQuoted(dir.path().string()) +
                                   " --now " + std::string(c.date) + " --time-zone " + c.zone);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(json::parse(again.out)["entries"][0]["date"], c.date);
    }
    EXPECT_NE(runHost("timeline --help").out.find("0002-01-01T00:00:00Z to 9997-12-31T23:59:59Z"),
              std::string::npos);
}

TEST_F(NutritionCommandTest, BackgroundFollowsTheSystemVersion) {
    struct Case {
        std::string version;
        std::string rootType;
    };
    const Case cases[] = {{"16.0.3", "background"},
                          {"16.7.2", "background"},
                          {"17.0.0", "AnyView"},
                          {"18.2", "AnyView"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto r = runHost("render --family systemSmall --format tree " +
                         settings("--os-version " + c.version));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto root = json::parse(r.out);
        EXPECT_EQ(root["type"], c.rootType);
        const json& modifier = c.rootType == "AnyView" ? root["content"] : root;
        EXPECT_EQ(modifier["type"], c.rootType == "AnyView" ? "containerBackground" : "background");
        EXPECT_EQ(modifier["style"],
                  (json{{"red", 0.07}, {"green", 0.07}, {"blue", 0.09}, {"opacity", 1}}));
        if (c.rootType == "background") {
            EXPECT_EQ(modifier["ignoresSafeAreaEdges"],
                      (json{"top", "leading", "bottom", "trailing"}));
        }
        EXPECT_EQ(modifier["content"]["type"], "NutritionWidgetView");
    }
}

TEST_F(NutritionCommandTest, WidgetsDescribeTheNutritionWidgetFirst) {
    auto r = runHostInProcess("widgets " + settings());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto first = json::parse(r.out)["widgets"][0];
    EXPECT_EQ(first, json::parse(R"({"kind":"NutritionWidget","displayName":"Калории",
        "description":"Калории и макросы за сегодня",
        "families":["systemSmall","systemMedium","accessoryCircular"],
        "standByFamilies":["systemSmall"]})"));
    // StandBy exists from system 17 on.
    const auto older = runHost("widgets --os-version 16.4 " + settings());
    ASSERT_EQ(older.exitCode, 0) << older.err;
    EXPECT_EQ(json::parse(older.out)["widgets"][0]["standByFamilies"], json::array());
}

}  // namespace

namespace {

// kToday without one of its keys, or dated another day.
std::string withoutKey(const std::string& key) {
    auto j = json::parse(kToday);
    j.erase(key);
    return j.dump();
}
// kToday's record a few seconds off the day's start, with a goal of its own.
std::string datedBy(int seconds) {
    auto j = json::parse(kToday);
    j["dateEpoch"] = 1797022800 + seconds;
    j["caloriesGoal"] = 2100;
    return j.dump();
}
std::string datedDayBefore() {
    auto j = json::parse(kToday);
    j["dateEpoch"] = 1797022800 - 86400;
    return j.dump();
}

}  // namespace

TEST_F(NutritionCommandTest, EveryDefaultEntryNamesItsSourceAndReason) {
    struct Case {
        const char* name;
        // The commands that set the store up, each with its input.
        std::vector<std::pair<std::string, std::string>> writes;
        bool folderAtStore;
        const char* reason;
        const char* note;  // the start of render's line on stderr
        // The entry shown beside the verdict: eaten calories and the calorie goal.
        long long eaten = 0, goal = 2000;
    };
    const Case cases[] = {
        {"no store", {}, false, "no store at ", "the default record is shown"},
        {"no value",
         {{"store write - --key other", "x"}},
         false,
         "no value under nutritionWidgetSnapshot",
         "the default record is shown"},
        {"wrong type",
         {{"store write-string -", kToday}},
         false,
         "nutritionWidgetSnapshot holds a string value, not data",
         "the default record is shown"},
        {"does not decode",
         {{"store write -", withoutKey("dateEpoch")}},
         false,
         "the record does not decode: keyNotFound: \"dateEpoch\"",
         "the default record is shown"},
        {"not JSON",
         {{"store write -", "{\"caloriesConsumed\":"}},
         false,
         "the record does not decode: dataCorrupted",
         "the default record is shown"},
        {"another day",
         {{"store write -", datedDayBefore()}},
         false,
         "the record is from another day (2026-12-11T00:00:00+03:00)",
         "a day with nothing eaten is shown"},
        {"a day later by one second",
         {{"store write -", datedBy(1)}},
         false,
         "the record is from another day (2026-12-12T00:00:01+03:00)",
         "a day with nothing eaten is shown",
         0,
         2100},
        {"a folder where the store goes",
         {},
         true,
         "the store is not read: ",
         "the default record is shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        for (const auto& [command, input] : c.writes)
            ASSERT_EQ(runHostInProcess(command + " " + settings(), input).exitCode, 0);
        if (c.folderAtStore)
            std::filesystem::create_directories(
                dir.path() / "group.com.quillon.zuvode-local-storage" / "Library" / "Preferences" /
                "group.com.quillon.zuvode-local-storage.plist");

        const auto snapshot = json::parse(runHostInProcess("snapshot " + settings()).out);
        EXPECT_EQ(snapshot["source"], "default");
        EXPECT_EQ(snapshot["reason"].get<std::string>().rfind(c.reason, 0), 0u)
            << snapshot["reason"];
        // The verdict is the one the widget's own read of the store reached: what it shows
        // agrees with it.
        EXPECT_EQ(snapshot["snapshot"]["caloriesConsumed"], c.eaten);
        EXPECT_EQ(snapshot["snapshot"]["caloriesGoal"], c.goal);
        const auto timeline = json::parse(runHostInProcess("timeline " + settings()).out);
        EXPECT_EQ(timeline["reason"], snapshot["reason"]);
        EXPECT_EQ(timeline["entries"][0]["snapshot"], snapshot["snapshot"]);

        const auto render =
            runHostInProcess("render --family systemSmall --format tree " + settings());
        ASSERT_EQ(render.exitCode, 0);
        EXPECT_EQ(render.err.rfind(std::string("quillon-widgets: ") + c.note, 0), 0u) << render.err;
        EXPECT_NE(render.err.find(c.reason), std::string::npos) << render.err;

        if (!c.folderAtStore) {
            const auto shown = json::parse(runHostInProcess("store show " + settings()).out);
            EXPECT_EQ(shown["widget"]["usesToday"], false);
            EXPECT_EQ(shown["widget"]["reason"], snapshot["reason"]);
        }
    }

    // The record of the day: from the store, with its day, and nothing on stderr.
    std::filesystem::remove_all(dir.path());
    ASSERT_EQ(runHostInProcess("store write - " + settings(), kToday).exitCode, 0);
    const auto snapshot = json::parse(runHostInProcess("snapshot " + settings()).out);
    EXPECT_EQ(snapshot["source"], "store");
    EXPECT_EQ(snapshot["recordDay"], "2026-12-12T00:00:00+03:00");
    EXPECT_EQ(snapshot["snapshot"]["caloriesConsumed"], 500);
    EXPECT_FALSE(snapshot.contains("reason"));
    EXPECT_EQ(runHostInProcess("render --family systemSmall --format tree " + settings()).err, "");
    EXPECT_EQ(json::parse(runHostInProcess("store show " + settings()).out)["widget"],
              json::parse(R"({"usesToday":true,"recordDay":"2026-12-12T00:00:00+03:00"})"));
}

TEST_F(NutritionCommandTest, TodayDatesTheRecordToTheHostsDayInItsZone) {
    const std::string file = std::string(QW_SOURCE_DIR) + "/examples/day.json";
    struct Case {
        const char* settings;
        long long dateEpoch;
    };
    const Case cases[] = {
        {"--time-zone Europe/Moscow --now 2026-12-12T23:50:00+03:00", 1797022800},
        {"--time-zone Europe/Moscow --now 2026-12-13T00:10:00+03:00", 1797022800 + 86400},
        {"--time-zone America/Sao_Paulo --now 2018-11-04T09:00:00-02:00", 1541300400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string container = "--container " + shellQuoted(dir.path().string()) + " ";
        ASSERT_EQ(runHostInProcess("store write --today " + shellQuoted(file) + " " + container +
                                   c.settings)
                      .exitCode,
                  0);
        const auto snapshot =
            json::parse(runHostInProcess("snapshot " + container + c.settings).out);
        EXPECT_EQ(snapshot["source"], "store");
        EXPECT_EQ(snapshot["snapshot"]["dateEpoch"], c.dateEpoch);
        EXPECT_EQ(snapshot["snapshot"]["caloriesConsumed"], 1240);
    }
    std::filesystem::remove_all(dir.path());
    const auto broken =
        runHostInProcess("store write --today - " + settings(), withoutKey("caloriesGoal"));
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("keyNotFound: \"caloriesGoal\""), std::string::npos) << broken.err;
    EXPECT_EQ(json::parse(runHostInProcess("store show " + settings()).out)["type"], nullptr);
}

TEST_F(NutritionCommandTest, ARecordFromAFileShowsAsTheSameRecordWrittenToTheStore) {
    TempDir other;
    const auto record = other.path() / "record.json";
    testing_support::writeFile(record, datedDayBefore());
    const std::string commands[] = {"snapshot", "timeline",
                                    "render --family systemMedium --format tree"};
    for (const auto& command : commands) {
        SCOPED_TRACE(command);
        std::filesystem::remove_all(dir.path());
        const auto played = runHostInProcess(command + " --record " + shellQuoted(record.string()) +
                                             " " + settings());
        const auto piped =
            runHostInProcess(command + " --record - " + settings(), datedDayBefore());
        ASSERT_EQ(runHostInProcess("store write - " + settings(), datedDayBefore()).exitCode, 0);
        const auto stored = runHostInProcess(command + " " + settings());
        ASSERT_EQ(played.exitCode, 0) << played.err;
        EXPECT_EQ(played.out, stored.out);
        EXPECT_EQ(piped.out, stored.out);
        EXPECT_EQ(played.err, stored.err);
    }
    // The store itself is left as it was.
    std::filesystem::remove_all(dir.path());
    ASSERT_EQ(
        runHostInProcess("snapshot --record " + shellQuoted(record.string()) + " " + settings())
            .exitCode,
        0);
    EXPECT_FALSE(std::filesystem::exists(dir.path()));
}
