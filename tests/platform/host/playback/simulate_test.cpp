// The widget played over virtual time: reloads, the day rule across midnights, the app's writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::readFile;
using testing_support::runHost;
using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

// A record as the phone app writes it.
std::string record(long long eaten, long long goal, long long dateEpoch) {
    return json{{"caloriesConsumed", eaten}, {"caloriesGoal", goal}, {"proteinsConsumed", 10},
                {"proteinsGoal", 120},       {"fatsConsumed", 5},    {"fatsGoal", 60},
                {"carbsConsumed", 20},       {"carbsGoal", 240},     {"dateEpoch", dateEpoch}}
        .dump();
}
std::string write(const std::string& at, const std::string& snapshot) {
    return R"({"at":")" + at + R"(","snapshot":)" + snapshot + "}\n";
}
std::string reload(const std::string& at) {
    return R"({"at":")" + at +
           R"(","reload":true})"
           "\n";
}

// Starts of 2026-12-12 and the day before in Europe/Moscow.
constexpr long long kMoscowToday = 1797022800;

struct Played {
    int status;
    std::vector<json> requests;
    std::vector<json> lines;
    json summary;
    std::string err;
};

class SimulateTest : public ::testing::Test {
  protected:
    Played play(const std::string& zone, const std::string& from, const std::string& until,
                const std::string& writes, const std::string& extra = "") {
        writeFile(dir.path() / "writes.jsonl", writes);
        const auto r = runHostInProcess(
            "simulate --time-zone " + zone + " --from " + from + " --until " + until +
            " --writes " + shellQuoted((dir.path() / "writes.jsonl").string()) + " " + extra);
        Played p{r.exitCode, {}, {}, nullptr, r.err};
        std::size_t start = 0;
        while (start < r.out.size()) {
            const auto end = r.out.find('\n', start);
            auto line = json::parse(r.out.substr(start, end - start));
            if (line.contains("request")) p.requests.push_back(line);
            if (line.contains("summary")) p.summary = line["summary"];
            p.lines.push_back(std::move(line));
            start = end == std::string::npos ? r.out.size() : end + 1;
        }
        return p;
    }
    static std::vector<std::string> requestTimes(const Played& p) {
        std::vector<std::string> times;
        for (const auto& r : p.requests) times.push_back(r["at"]);
        return times;
    }
    TempDir dir;
};

struct Span {
    std::string from, until;
    double seconds;
    std::string why;  // a piece of the reason
};

void expectSpans(const json& summary, const std::vector<Span>& expected) {
    ASSERT_EQ(summary["stale"].size(), expected.size()) << summary.dump();
    double total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& got = summary["stale"][i];
        EXPECT_EQ(got["from"], expected[i].from);
        EXPECT_EQ(got["until"], expected[i].until);
        EXPECT_EQ(got["seconds"], expected[i].seconds);
        EXPECT_NE(got["why"].get<std::string>().find(expected[i].why), std::string::npos)
            << got["why"];
        total += expected[i].seconds;
    }
    EXPECT_EQ(summary["staleSeconds"], total);
}

TEST_F(SimulateTest, YesterdaysAmountsStayUntilTheFirstRequestOfTheNewDay) {
    struct Case {
        const char* name;
        const char* zone;
        const char* from;
        const char* until;
        long long yesterday;  // start of the record's day
        long long today;
        const char* late;
        const char* dayBegins;
        std::vector<std::string> requests;
        std::vector<Span> stale;
    };
    const Case cases[] = {
        // 2018-11-04 has no midnight in São Paulo: the day begins at 01:00, 10 minutes after 23:50.
        {"skipped midnight",
         "America/Sao_Paulo",
         "2018-11-03T23:50:00-03:00",
         "2018-11-04T02:00:00-02:00",
         1541214000,
         1541300400,
         "0",
         "2018-11-04T01:00:00-02:00",
         {"2018-11-03T23:50:00-03:00", "2018-11-04T01:20:00-02:00", "2018-11-04T01:50:00-02:00"},
         {{"2018-11-04T01:00:00-02:00", "2018-11-04T01:20:00-02:00", 1200, "new day"}}},
        {"skipped midnight, host ten minutes late",
         "America/Sao_Paulo",
         "2018-11-03T23:50:00-03:00",
         "2018-11-04T02:00:00-02:00",
         1541214000,
         1541300400,
         "600",
         "2018-11-04T01:00:00-02:00",
         {"2018-11-03T23:50:00-03:00", "2018-11-04T01:30:00-02:00"},
         {{"2018-11-04T01:00:00-02:00", "2018-11-04T01:30:00-02:00", 1800, "new day"}}},
        // 2019-02-16 lasts 25 hours there: the hour before midnight comes twice.
        {"the hour before midnight repeated",
         "America/Sao_Paulo",
         "2019-02-16T23:50:00-02:00",
         "2019-02-17T00:30:00-03:00",
         1550282400,
         1550372400,
         "0",
         "2019-02-17T00:00:00-03:00",
         {"2019-02-16T23:50:00-02:00", "2019-02-16T23:20:00-03:00", "2019-02-16T23:50:00-03:00",
          "2019-02-17T00:20:00-03:00"},
         {{"2019-02-17T00:00:00-03:00", "2019-02-17T00:20:00-03:00", 1200, "new day"}}},
        {"ordinary midnight",
         "Europe/Moscow",
         "2026-12-11T23:50:00+03:00",
         "2026-12-12T00:30:00+03:00",
         kMoscowToday - 86400,
         kMoscowToday,
         "0",
         "2026-12-12T00:00:00+03:00",
         {"2026-12-11T23:50:00+03:00", "2026-12-12T00:20:00+03:00"},
         {{"2026-12-12T00:00:00+03:00", "2026-12-12T00:20:00+03:00", 1200, "new day"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = play(c.zone, c.from, c.until, write("@0", record(1750, 2000, c.yesterday)),
                            std::string("--late ") + c.late);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(requestTimes(p), c.requests);
        const auto day = std::find_if(p.lines.begin(), p.lines.end(),
                                      [](const json& l) { return l.contains("day"); });
        ASSERT_NE(day, p.lines.end());
        EXPECT_EQ((*day)["at"], c.dayBegins);
        // Before midnight the record counts; after it, its goals with nothing eaten.
        EXPECT_EQ(p.requests.front()["entry"]["snapshot"]["caloriesConsumed"], 1750);
        const auto& after = p.requests.back()["entry"]["snapshot"];
        EXPECT_EQ(after["caloriesConsumed"], 0);
        EXPECT_EQ(after["caloriesGoal"], 2000);
        EXPECT_EQ(after["dateEpoch"], c.today);
        expectSpans(p.summary, c.stale);
    }
}

TEST_F(SimulateTest, AWriteIsStaleUntilTheNextRequestOrTheAppsReload) {
    struct Case {
        const char* name;
        std::string writes;
        const char* extra;
        std::vector<std::string> requests;
        std::vector<Span> stale;
    };
    const std::string morning = write("2026-12-12T09:00:00+03:00", record(400, 2000, kMoscowToday));
    const std::string lunch = record(1100, 2000, kMoscowToday);
    const Case cases[] = {
        {"no reload",
         morning + write("2026-12-12T12:10:00+03:00", lunch),
         "",
         {"12:00", "12:30", "13:00"},
         {{"2026-12-12T12:10:00+03:00", "2026-12-12T12:30:00+03:00", 1200,
           "wrote a snapshot (line 2)"}}},
        {"reload with the write",
         morning + write("2026-12-12T12:10:00+03:00", lunch) + reload("2026-12-12T12:10:00+03:00"),
         "",
         {"12:00", "12:10", "12:40"},
         {}},
        {"reload five minutes later",
         morning + write("2026-12-12T12:10:00+03:00", lunch) + reload("2026-12-12T12:15:00+03:00"),
         "",
         {"12:00", "12:15", "12:45"},
         {{"2026-12-12T12:10:00+03:00", "2026-12-12T12:15:00+03:00", 300, "wrote a snapshot"}}},
        {"write at the reload date: the app comes first",
         morning + write("2026-12-12T12:30:00+03:00", lunch),
         "",
         {"12:00", "12:30", "13:00"},
         {}},
        {"host two minutes late",
         morning + write("2026-12-12T12:10:00+03:00", lunch),
         "--late 120",
         {"12:00", "12:32"},
         {{"2026-12-12T12:10:00+03:00", "2026-12-12T12:32:00+03:00", 1320, "wrote a snapshot"}}},
        {"log out of order",
         write("2026-12-12T12:10:00+03:00", lunch) + morning,
         "",
         {"12:00", "12:30", "13:00"},
         {{"2026-12-12T12:10:00+03:00", "2026-12-12T12:30:00+03:00", 1200,
           "wrote a snapshot (line 1)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = play("Europe/Moscow", "2026-12-12T12:00:00+03:00",
                            "2026-12-12T13:00:00+03:00", c.writes, c.extra);
        ASSERT_EQ(p.status, 0) << p.err;
        std::vector<std::string> times;
        for (const auto& t : requestTimes(p)) times.push_back(t.substr(11, 5));
        EXPECT_EQ(times, c.requests);
        EXPECT_EQ(p.requests.front()["entry"]["snapshot"]["caloriesConsumed"], 400);
        EXPECT_EQ(p.requests.back()["entry"]["snapshot"]["caloriesConsumed"], 1100);
        expectSpans(p.summary, c.stale);
    }
    const auto p = play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-12T13:00:00+03:00",
                        cases[1].writes);
    EXPECT_EQ(p.requests[1]["trigger"], "app");
    EXPECT_EQ(p.requests[2]["trigger"], "reload date");
}

TEST_F(SimulateTest, EachRequestSaysWhereItsEntryCameFromAtThatMoment) {
    // Across midnight in Moscow: no store, yesterday's record, today's, the same record once the
    // day has turned, a truncated write, a value of the wrong type.
    const long long today = kMoscowToday, yesterday = kMoscowToday - 86400;
    const std::string writes =
        write("2026-12-12T23:00:00+03:00", record(300, 2100, yesterday)) +
        write("2026-12-12T23:30:00+03:00", record(900, 2100, today)) +
        R"({"at":"2026-12-13T00:30:00+03:00","bytes":"{\"caloriesConsumed\": 4"})"
        "\n"
        R"({"at":"2026-12-13T01:00:00+03:00","string":"{}"})"
        "\n";
    const auto p =
        play("Europe/Moscow", "2026-12-12T22:50:00+03:00", "2026-12-13T01:20:00+03:00", writes);
    ASSERT_EQ(p.status, 0) << p.err;
    struct Row {
        const char* at;
        const char* source;
        const char* recordDay;  // null: none given
        const char* reason;     // a piece of it; null: none given
        long long eaten;
    };
    const Row rows[] = {
        {"2026-12-12T22:50:00+03:00", "default", nullptr, "no store at ", 0},
        {"2026-12-12T23:20:00+03:00", "default", "2026-12-11T00:00:00+03:00",
         "the record is from another day (2026-12-11T00:00:00+03:00); its goals are shown with "
         "nothing eaten today (2026-12-12T00:00:00+03:00)",
         0},
        {"2026-12-12T23:50:00+03:00", "store", "2026-12-12T00:00:00+03:00", nullptr, 900},
        // The clock's day, not the day the record was written on, decides.
        {"2026-12-13T00:20:00+03:00", "default", "2026-12-12T00:00:00+03:00",
         "nothing eaten today (2026-12-13T00:00:00+03:00)", 0},
        {"2026-12-13T00:50:00+03:00", "default", nullptr, "the record does not decode: ", 0},
        {"2026-12-13T01:20:00+03:00", "default", nullptr,
         "nutritionWidgetSnapshot holds a string value, not data", 0},
    };
    ASSERT_EQ(p.requests.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const json& r = p.requests[i];
        SCOPED_TRACE(r.dump());
        EXPECT_EQ(r["at"], row.at);
        EXPECT_EQ(r["source"], row.source);
        EXPECT_EQ(r["entry"]["snapshot"]["caloriesConsumed"], row.eaten);
        if (row.recordDay)
            EXPECT_EQ(r["recordDay"], row.recordDay);
        else
            EXPECT_FALSE(r.contains("recordDay"));
        if (row.reason)
            EXPECT_NE(r["reason"].get<std::string>().find(row.reason), std::string::npos);
        else
            EXPECT_FALSE(r.contains("reason"));
    }
    // Spelt as timeline spells it for the same store.
    const std::string root = shellQuoted((dir.path() / "containers").string());
    writeFile(dir.path() / "string.json", "{}");
    ASSERT_EQ(runHostInProcess("store write-string --container " + root + " " +
                               shellQuoted((dir.path() / "string.json").string()))
                  .exitCode,
              0);
    const auto timeline = runHostInProcess("timeline --container " + root);
    ASSERT_EQ(timeline.exitCode, 0) << timeline.err;
    EXPECT_EQ(json::parse(timeline.out)["reason"], p.requests.back()["reason"]);
}

TEST_F(SimulateTest, FailOnStaleExitsOneOnlyForASpanLongerThanTheLimit) {
    // One stale span of 1200 s: a lunch written at 12:10, shown at 12:30.
    const std::string writes = write("2026-12-12T09:00:00+03:00", record(400, 2000, kMoscowToday)) +
                               write("2026-12-12T12:10:00+03:00", record(1100, 2000, kMoscowToday));
    struct Case {
        const char* limit;
        int status;
    };
    for (const auto& c : {Case{"1199", 1}, Case{"1200", 0}, Case{"3600", 0}, Case{"0", 1}}) {
        SCOPED_TRACE(c.limit);
        const auto p =
            play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-12T13:00:00+03:00", writes,
                 std::string("--fail-on-stale ") + c.limit);
        EXPECT_EQ(p.status, c.status) << p.err;
        // The whole report comes first either way.
        EXPECT_EQ(p.summary["stale"].size(), 1u);
        if (c.status == 1) {
            EXPECT_NE(p.err.find("longest 1200 s"), std::string::npos) << p.err;
        }
    }
    const auto bad = play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-12T13:00:00+03:00",
                          writes, "--fail-on-stale soon");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--fail-on-stale must be a number"), std::string::npos) << bad.err;
}

TEST_F(SimulateTest, ABadWriteShowsTheDefaultUntilTheNextGoodWrite) {
    const std::string writes =
        write("2026-12-12T09:00:00+03:00", record(400, 2100, kMoscowToday)) +
        R"({"at":"2026-12-12T12:10:00+03:00","bytes":"{\"caloriesConsumed\": 4"})"
        "\n" +
        R"({"at":"2026-12-12T13:10:00+03:00","string":)" +
        json(record(900, 2100, kMoscowToday)).dump() + "}\n" +
        write("2026-12-12T14:10:00+03:00", record(1300, 2100, kMoscowToday)) +
        R"({"at":"2026-12-12T15:10:00+03:00","remove":true})"
        "\n" +
        R"({"at":"2026-12-12T15:20:00+03:00","bytes":""})"
        "\n";
    const auto p =
        play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-12T16:00:00+03:00", writes);
    ASSERT_EQ(p.status, 0) << p.err;
    struct Shown {
        const char* at;
        long long eaten, goal;
    };
    // The default's goal is 2000; the app's records have 2100.
    const Shown expected[] = {{"12:00", 400, 2100},  {"12:30", 0, 2000}, {"13:00", 0, 2000},
                              {"13:30", 0, 2000},    {"14:00", 0, 2000}, {"14:30", 1300, 2100},
                              {"15:00", 1300, 2100}, {"15:30", 0, 2000}, {"16:00", 0, 2000}};
    ASSERT_EQ(p.requests.size(), std::size(expected));
    for (std::size_t i = 0; i < p.requests.size(); ++i) {
        SCOPED_TRACE(expected[i].at);
        const auto& r = p.requests[i];
        EXPECT_EQ(r["at"].get<std::string>().substr(11, 5), expected[i].at);
        EXPECT_EQ(r["entry"]["snapshot"]["caloriesConsumed"], expected[i].eaten);
        EXPECT_EQ(r["entry"]["snapshot"]["caloriesGoal"], expected[i].goal);
    }
    // A string value and empty bytes read as nothing stored: no change from the default shown.
    expectSpans(
        p.summary,
        {{"2026-12-12T12:10:00+03:00", "2026-12-12T12:30:00+03:00", 1200, "wrote bytes"},
         {"2026-12-12T14:10:00+03:00", "2026-12-12T14:30:00+03:00", 1200, "wrote a snapshot"},
         {"2026-12-12T15:10:00+03:00", "2026-12-12T15:30:00+03:00", 1200, "removed"}});
    EXPECT_EQ(p.summary["actions"], 6);
}

TEST_F(SimulateTest, ASnapshotIsStoredAsTheTextItHolds) {
    const std::string rest =
        R"("caloriesGoal":2100,"proteinsConsumed":1,"proteinsGoal":2,"fatsConsumed":3,)"
        R"("fatsGoal":4,"carbsConsumed":5,"carbsGoal":6,"dateEpoch":1797022800})";
    struct Case {
        const char* name;
        std::string snapshot;
        json eaten;  // as the widget shows it at 12:30; the default's goal is 2000
        long long goal;
    };
    const Case cases[] = {
        {"a whole number past a double's precision",
         R"({"caloriesConsumed":9007199254740993.0,)" + rest, 9007199254740993LL, 2100},
        {"a repeated key: the first wins",
         R"({"caloriesConsumed":100,"caloriesConsumed":200,)" + rest, 100, 2100},
        {"spaces and escapes kept", "{ \"caloriesConsumed\" : 7 ,\n\"name\":\"\\u0436\"," + rest, 7,
         2100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string snapshot = c.snapshot;
        std::replace(snapshot.begin(), snapshot.end(), '\n', ' ');
        const auto p =
            play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-12T12:30:00+03:00",
                 write("2026-12-12T12:10:00+03:00", snapshot));
        ASSERT_EQ(p.status, 0) << p.err;
        ASSERT_EQ(p.requests.size(), 2u);
        EXPECT_EQ(p.requests[1]["entry"]["snapshot"]["caloriesConsumed"], c.eaten);
        EXPECT_EQ(p.requests[1]["entry"]["snapshot"]["caloriesGoal"], c.goal);
    }
}

TEST_F(SimulateTest, AStaleSpanStillRunningAtTheEndIsMarkedOpen) {
    const auto p = play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-12T12:20:00+03:00",
                        write("2026-12-12T12:05:00+03:00", record(700, 2000, kMoscowToday)));
    ASSERT_EQ(p.status, 0) << p.err;
    expectSpans(p.summary, {{"2026-12-12T12:05:00+03:00", "2026-12-12T12:20:00+03:00", 900,
                             "wrote a snapshot"}});
    EXPECT_EQ(p.summary["stale"][0]["open"], true);
    EXPECT_EQ(p.requests.back()["next"], "2026-12-12T12:30:00+03:00");
}

TEST_F(SimulateTest, BadInputIsRefusedWithOneLine) {
    struct Case {
        const char* name;
        std::string args;
        std::string writes;
        int status;
        std::string message;
    };
    const std::string ok = write("2026-12-12T12:10:00+03:00", record(1, 2, 3));
    const std::string range = "--from 2026-12-12T12:00:00+03:00 --until 2026-12-12T13:00:00+03:00 ";
    const Case cases[] = {
        {"bad JSON on line 2", range, ok + "{\"at\": \n", 1, "writes.jsonl:2: not valid JSON"},
        {"not an object", range, "\n[1]\n", 1, "writes.jsonl:2: expected a JSON object"},
        {"unknown member", range,
         R"({"at":"@0","snapshot":{},"when":1})"
         "\n",
         1, ":1: unknown member \"when\""},
        {"two actions", range,
         R"({"at":"@0","remove":true,"reload":true})"
         "\n",
         1, ":1: one action per line"},
        {"no action", range,
         R"({"at":"@0"})"
         "\n",
         1, ":1: no action"},
        {"no time", range,
         R"({"remove":true})"
         "\n",
         1, ":1: missing \"at\""},
        {"unreadable time", range,
         R"({"at":"noon","remove":true})"
         "\n",
         1, ":1: cannot read \"at\""},
        {"snapshot not an object", range,
         R"({"at":"@0","snapshot":"{}"})"
         "\n",
         1, "\"snapshot\" must be an object"},
        {"a lone surrogate", range,
         R"({"at":"@0","bytes":"\udc00"})"
         "\n",
         1, ":1: not valid JSON (a lone surrogate escape)"},
        {"a number the decoder cannot read either", range,
         R"({"at":"@0","snapshot":{"caloriesConsumed":1e400}})"
         "\n",
         1, "writes.jsonl:1: not valid JSON"},
        {"a time given twice", range,
         R"({"at":"@0","at":"@1","remove":true})"
         "\n",
         1, ":1: \"at\" given twice"},
        {"a time past year 9997", range,
         R"({"at":"@253402300799","remove":true})"
         "\n",
         1, ":1: cannot read \"at\""},
        {"a string value holding a NUL", range,
         R"({"at":"@0","string":"a\u0000b"})"
         "\n",
         1, ":1: a string value cannot hold a NUL byte"},
        {"remove false", range,
         R"({"at":"@0","remove":false})"
         "\n",
         1, "\"remove\" must be true"},
        {"deep nesting", range, "{\"at\":\"@0\",\"snapshot\":" + std::string(200, '[') + "\n", 1,
         "nested too deeply"},
        {"unknown flag", range + "--bogus", ok, 2, "unknown option --bogus"},
        {"no --from", "--until 2026-12-12T13:00:00+03:00", ok, 2, "needs --from and --until"},
        {"until before from", "--from 2026-12-12T13:00:00+03:00 --until 2026-12-12T12:00:00+03:00",
         ok, 2, "--until comes before --from"},
        {"over a year", "--from 2026-01-01T00:00:00Z --until 2027-01-03T00:00:00Z", ok, 2,
         "366 days"},
        {"negative late", range + "--late -5", ok, 2, "--late must be"},
        {"late not a number", range + "--late soon", ok, 2, "--late must be"},
        {"a fixed clock", range + "--now @0", ok, 2, "leave out --now"},
        {"a family the widget lacks", range + "--family systemLarge", ok, 2,
         "no family systemLarge"},
        {"unknown format", range + "--format gif", ok, 2, "--format: gif is not one of png, svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.path() / "writes.jsonl", c.writes);
        const auto r =
            runHostInProcess("simulate --time-zone Europe/Moscow " + c.args + " --writes " +
                             shellQuoted((dir.path() / "writes.jsonl").string()));
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const auto missing =
        runHostInProcess("simulate --from @0 --until @60 --writes /nonexistent/writes.jsonl");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read /nonexistent/writes.jsonl"), std::string::npos);

    const auto help = runHostInProcess("simulate --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("\"stale\""), std::string::npos);
    EXPECT_NE(help.out.find("--late SECONDS"), std::string::npos);
}

TEST_F(SimulateTest, EveryRequestIsDrawnInEachFamilyAskedWithAFilmstrip) {
    const auto out = dir.path() / "film";
    const auto p =
        play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-12T13:00:00+03:00",
             write("2026-12-12T12:10:00+03:00", record(1100, 2000, kMoscowToday)),
             "--out " + shellQuoted(out.string()) +
                 " --scale 1 --family accessoryCircular --family systemSmall --family systemSmall");
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_EQ(p.requests.size(), 3u);
    for (std::size_t i = 0; i < p.requests.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& pictures = p.requests[i]["pictures"];
        ASSERT_EQ(pictures.size(), 2u);
        const std::string n = "00" + std::to_string(i + 1);
        EXPECT_EQ(pictures["accessoryCircular"], n + "-accessoryCircular.png");
        EXPECT_EQ(pictures["systemSmall"], n + "-systemSmall.png");
        for (const auto& [family, file] : pictures.items())
            EXPECT_EQ(readFile(out / file.get<std::string>()).substr(1, 3), "PNG");
    }
    const std::string page = readFile(out / "index.html");
    EXPECT_NE(page.find("001-systemSmall.png"), std::string::npos);
    EXPECT_NE(page.find("class=\"stale\""), std::string::npos);
    EXPECT_NE(page.find("the app wrote a snapshot (line 1)"), std::string::npos);
    // Each request's column says where its entry came from.
    EXPECT_NE(page.find("default: no store at "), std::string::npos);
    EXPECT_NE(page.find("from the store, day of 2026-12-12"), std::string::npos);
    EXPECT_EQ(p.summary["index"], (out / "index.html").string());

    // Past --max-pictures the requests are still reported, in time order, without pictures.
    const auto capped = dir.path() / "capped";
    const auto q = play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-12T13:00:00+03:00",
                        write("2026-12-12T12:10:00+03:00", record(1100, 2000, kMoscowToday)),
                        "--out " + shellQuoted(capped.string()) +
                            " --scale 1 --family accessoryCircular --family systemSmall"
                            " --max-pictures 3");
    ASSERT_EQ(q.status, 0) << q.err;
    ASSERT_EQ(q.requests.size(), 3u);
    EXPECT_EQ(q.requests[0]["pictures"].size(), 2u);
    EXPECT_FALSE(q.requests[1].contains("pictures"));
    EXPECT_FALSE(q.requests[2].contains("pictures"));
    EXPECT_NE(q.err.find("drew 2 pictures (--max-pictures 3); the requests from "
                         "2026-12-12T12:30:00+03:00 on are reported without pictures"),
              std::string::npos)
        << q.err;
    std::vector<std::string> times;
    for (const auto& line : q.lines)
        if (line.contains("at")) times.push_back(line["at"]);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(times.size(), q.lines.size() - 1);
    EXPECT_FALSE(std::filesystem::exists(capped / "002-systemSmall.png"));
    EXPECT_TRUE(std::filesystem::exists(capped / "index.html"));
}

TEST_F(SimulateTest, TheExamplesPlayAsTheReadmeShows) {
    const std::string examples = std::string(QW_SOURCE_DIR) + "/examples/simulate/";
    struct Case {
        const char* file;
        const char* zone;
        const char* from;
        const char* until;
        int requests;
        std::vector<double> stale;
    };
    const Case cases[] = {
        {"meals.jsonl",
         "Europe/Moscow",
         "2026-12-12T00:00:00+03:00",
         "2026-12-13T00:00:00+03:00",
         49,
         {1200, 1500, 600, 1200}},
        {"day.jsonl",
         "Europe/Moscow",
         "2026-12-12T00:00:00+03:00",
         "2026-12-13T00:00:00+03:00",
         49,
         {1200, 1500, 900, 600}},
        {"midnight.jsonl",
         "America/Sao_Paulo",
         "2018-11-03T23:50:00-03:00",
         "2018-11-04T09:30:00-02:00",
         18,
         {1200, 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto r =
            runHost(std::string("simulate --time-zone ") + c.zone + " --from " + c.from +
                    " --until " + c.until + " --writes " + shellQuoted(examples + c.file));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto summary = json::parse(r.out.substr(r.out.rfind("{\"summary\""))).at("summary");
        EXPECT_EQ(summary["requests"], c.requests);
        std::vector<double> seconds;
        for (const auto& s : summary["stale"]) seconds.push_back(s["seconds"]);
        EXPECT_EQ(seconds, c.stale);
    }
}

TEST_F(SimulateTest, ABudgetDefersReloadsAndTheReportAndFilmstripShowIt) {
    // The widget asks every 30 minutes; a budget of 4 is spent by 13:30, so the write at 14:10
    // stays unseen until the first reload is 24 hours old.
    const auto out = dir.path() / "film";
    const std::string writes = write("2026-12-12T14:10:00+03:00", record(1100, 2000, kMoscowToday));
    const auto p =
        play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-13T12:10:00+03:00", writes,
             "--budget 4 --seed 3 --out " + shellQuoted(out.string()) +
                 " --scale 1 --family systemSmall");
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.summary["budget"], 4);
    EXPECT_GE(p.summary["deferred"].get<int>(), 1);
    ASSERT_EQ(p.requests.size(), 5u);
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.requests[i]["counted"], true);
        // The host comes when it said it would: the reload date, or later.
        EXPECT_EQ(p.requests[i]["at"], p.requests[i - 1]["next"]);
    }
    EXPECT_EQ(p.requests[4]["at"], "2026-12-13T12:00:00+03:00");
    EXPECT_EQ(p.requests[4]["deferred"], true);
    const auto stale = p.summary["stale"];
    ASSERT_FALSE(stale.empty());
    EXPECT_EQ(stale[0]["from"], "2026-12-12T14:10:00+03:00");
    EXPECT_EQ(stale[0]["until"], "2026-12-13T12:00:00+03:00");
    EXPECT_GE(stale[0]["deferrals"].get<int>(), 1);
    EXPECT_NE(readFile(out / "index.html").find("deferred by the budget"), std::string::npos);

    // Without a budget the same day is played as it always was.
    const auto plain =
        play("Europe/Moscow", "2026-12-12T12:00:00+03:00", "2026-12-13T12:10:00+03:00", writes);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(plain.summary.contains("budget"));
    EXPECT_FALSE(plain.requests[1].contains("counted"));
    EXPECT_EQ(plain.requests[1]["at"], "2026-12-12T12:30:00+03:00");
    EXPECT_EQ(plain.summary["stale"][0]["until"], "2026-12-12T14:30:00+03:00");
}

}  // namespace
