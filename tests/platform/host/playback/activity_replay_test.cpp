// The live activity replayed from push payloads: order, start and end, stale dates, failures.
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

// 2026-12-12 08:00 in Europe/Moscow, and hours after it.
constexpr long long kEight = 1797051600;
constexpr long long kHour = 3600;

json state(long long eaten) {
    return {{"eaten", eaten}, {"target", 2000}, {"protein", 10}, {"fat", 5}, {"carbs", 20}};
}
std::string push(const std::string& event, long long timestamp, long long eaten,
                 json extra = json::object()) {
    json aps{{"event", event}, {"timestamp", timestamp}, {"content-state", state(eaten)}};
    if (event == "start") {
        aps["attributes-type"] = "CalorieActivityAttributes";
        aps["attributes"] = {{"day", "2026-12-12"}};
    }
    aps.update(extra);
    return json{{"aps", aps}}.dump() + "\n";
}

struct Replayed {
    int status;
    std::vector<json> lines;
    json summary;
    std::string err;
};

class ActivityReplayTest : public ::testing::Test {
  protected:
    Replayed replay(const std::string& payloads, const std::string& extra = "") {
        writeFile(dir.path() / "pushes.jsonl", payloads);
        const auto r = runHostInProcess("activity replay " +
                                        shellQuoted((dir.path() / "pushes.jsonl").string()) +
                                        " --time-zone Europe/Moscow " + extra);
        Replayed out{r.exitCode, {}, nullptr, r.err};
        std::size_t start = 0;
        while (start < r.out.size()) {
            const auto end = r.out.find('\n', start);
            auto line = json::parse(r.out.substr(start, end - start));
            if (line.contains("summary"))
                out.summary = line["summary"];
            else
                out.lines.push_back(std::move(line));
            start = end == std::string::npos ? r.out.size() : end + 1;
        }
        return out;
    }
    TempDir dir;
};

// "applied", "ignored: <piece of the reason>" or "failed: <the error>".
std::string outcome(const json& line) {
    if (line["result"] == "applied") return "applied";
    if (line["result"] == "ignored") return "ignored: " + line["why"].get<std::string>();
    return "failed: " + line["error"].get<std::string>();
}

TEST_F(ActivityReplayTest, PushesApplyAsThePlatformAppliesThem) {
    struct Case {
        const char* name;
        std::string payloads;
        std::vector<std::string> expected;  // each a prefix of the line's outcome
    };
    const Case cases[] = {
        {"out of order",
         push("start", kEight, 0) + push("update", kEight + 3 * kHour, 900) +
             push("update", kEight + 2 * kHour, 600) + push("update", kEight + 3 * kHour, 950) +
             push("update", kEight + 4 * kHour, 1200),
         {"applied", "applied", "ignored: not newer than the payload applied on line 2",
          "ignored: not newer than the payload applied on line 2", "applied"}},
        {"before a start",
         push("update", kEight - kHour, 100) + push("end", kEight - kHour, 100) +
             push("start", kEight, 0),
         {"ignored: no activity has started", "ignored: no activity has started", "applied"}},
        {"after an end",
         push("start", kEight, 0) + push("end", kEight + kHour, 1900) +
             push("update", kEight + 2 * kHour, 2000) + push("start", kEight + 3 * kHour, 0) +
             push("end", kEight + 4 * kHour, 2100),
         {"applied", "applied", "ignored: the activity ended on line 2",
          "ignored: the activity ended on line 2", "ignored: the activity ended on line 2"}},
        {"a second start",
         push("start", kEight, 0) + push("start", kEight + kHour, 500),
         {"applied", "ignored: the activity is already running (started on line 1)"}},
        {"an end older than the last update",
         push("start", kEight, 0) + push("update", kEight + 2 * kHour, 900) +
             push("end", kEight + kHour, 800),
         {"applied", "applied", "ignored: not newer"}},
        {"payloads that fail to decode, and the replay goes on",
         push("start", kEight, 0) +
             R"({"aps":{"event":"update","timestamp":1797055200,"content-state":{"eaten":1,"target":2,"protein":3,"fat":4}}})"
             "\n" +
             "{\"aps\": \n" +
             R"({"eaten":1,"target":2,"protein":3,"fat":4,"carbs":5})"
             "\n" +
             push("update", kEight + kHour, 300, {{"stale-date", "soon"}}) +
             push("update", kEight + kHour, 300, {{"event", "pause"}}) +
             push("update", kEight + kHour, 300),
         {"applied", "failed: keyNotFound: \"carbs\"", "failed: dataCorrupted",
          "failed: keyNotFound: \"aps\"", "failed: typeMismatch: \"stale-date\"",
          "failed: dataCorrupted: \"event\"", "applied"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = replay(c.payloads);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.lines.size(), c.expected.size());
        int applied = 0, ignored = 0, failed = 0;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(r.lines[i]["line"], i + 1);
            EXPECT_EQ(outcome(r.lines[i]).rfind(c.expected[i], 0), 0u) << outcome(r.lines[i]);
            const auto& result = r.lines[i]["result"];
            applied += result == "applied";
            ignored += result == "ignored";
            failed += result == "failed";
        }
        EXPECT_EQ(r.summary["payloads"], c.expected.size());
        EXPECT_EQ(r.summary["applied"], applied);
        EXPECT_EQ(r.summary["ignored"], ignored);
        EXPECT_EQ(r.summary["failed"], failed);
    }
    // What an applied line shows is the state decoded, with its timing in the host's zone.
    const auto r =
        replay(push("start", kEight, 0, {{"stale-date", kEight + kHour}}) +
               push("end", kEight + kHour, 1900, {{"dismissal-date", kEight + 2 * kHour}}));
    EXPECT_EQ(r.lines[0]["timestamp"], "2026-12-12T08:00:00+03:00");
    EXPECT_EQ(r.lines[0]["staleDate"], "2026-12-12T09:00:00+03:00");
    EXPECT_EQ(r.lines[1]["state"], state(1900));
    EXPECT_EQ(r.lines[1]["dismissalDate"], "2026-12-12T10:00:00+03:00");
    EXPECT_EQ(r.summary["ended"], true);
}

TEST_F(ActivityReplayTest, AStatePastItsStaleDateIsMarkedStale) {
    struct Span {
        int line;
        std::string from;
        json until;  // null while still stale at the end
        json seconds;
    };
    struct Case {
        const char* name;
        std::string payloads;
        std::vector<bool> staleAfter;  // the "stale" member of each line
        std::vector<Span> spans;
    };
    const json at9 = {{"stale-date", kEight + kHour}};
    const Case cases[] = {
        {"replaced after its stale date",
         push("start", kEight, 0, at9) + push("update", kEight + 3 * kHour, 900),
         {false, false},
         {{1, "2026-12-12T09:00:00+03:00", "2026-12-12T11:00:00+03:00", 7200}}},
        {"replaced before its stale date",
         push("start", kEight, 0, at9) + push("update", kEight + kHour / 2, 300),
         {false, false},
         {}},
        {"an ignored push does not move the clock back, a later one moves it on",
         push("start", kEight, 0, at9) + push("update", kEight - kHour, 100) +
             push("start", kEight + 2 * kHour, 0) + push("update", kEight + 3 * kHour, 900),
         {false, false, true, false},
         {{1, "2026-12-12T09:00:00+03:00", "2026-12-12T11:00:00+03:00", 7200}}},
        {"the last state stays stale",
         push("start", kEight, 0) +
             push("update", kEight + kHour, 300, {{"stale-date", kEight + 2 * kHour}}),
         {false, false},
         {{2, "2026-12-12T10:00:00+03:00", nullptr, nullptr}}},
        {"stale on arrival",
         push("start", kEight, 0) + push("update", kEight + kHour, 300, at9),
         {false, true},
         {{2, "2026-12-12T09:00:00+03:00", nullptr, nullptr}}},
        {"an ended activity is stale until it is dismissed",
         push("start", kEight, 0) +
             push("end", kEight + kHour, 1900,
                  {{"stale-date", kEight + 2 * kHour}, {"dismissal-date", kEight + 4 * kHour}}),
         {false, false},
         {{2, "2026-12-12T10:00:00+03:00", "2026-12-12T12:00:00+03:00", 7200}}},
        {"dismissed before its stale date",
         push("start", kEight, 0) +
             push("end", kEight + kHour, 1900,
                  {{"stale-date", kEight + 4 * kHour}, {"dismissal-date", kEight + 2 * kHour}}),
         {false, false},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = replay(c.payloads);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.lines.size(), c.staleAfter.size());
        for (std::size_t i = 0; i < c.staleAfter.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(r.lines[i]["stale"], c.staleAfter[i]);
        }
        ASSERT_EQ(r.summary["stale"].size(), c.spans.size()) << r.summary.dump();
        for (std::size_t i = 0; i < c.spans.size(); ++i) {
            const auto& got = r.summary["stale"][i];
            EXPECT_EQ(got["line"], c.spans[i].line);
            EXPECT_EQ(got["from"], c.spans[i].from);
            EXPECT_EQ(got["until"], c.spans[i].until);
            EXPECT_EQ(got.value("seconds", json(nullptr)), c.spans[i].seconds);
        }
    }
}

TEST_F(ActivityReplayTest, ALineThatCannotBePrintedFailsAloneAndTheReplayGoesOn) {
    const long long low = -9223372036854775807LL - 1, high = 9223372036854775807LL;
    // The first and last moments the host takes, as it prints them in Moscow.
    const long long first = -62104060800LL, last = 253339228799LL;
    const std::string loneLow = R"({"aps":{"event":"update","timestamp":)" +
                                std::to_string(kEight + 2 * kHour) +
                                R"(,"content-state":{"eaten":1,"target":2,"protein":3,"fat":4,)"
                                R"("carbs":5,"note":"\udc00"}}})"
                                "\n";
    struct Case {
        const char* name;
        std::string bad;    // the payload on line 2
        const char* error;  // what its line says
    };
    const Case cases[] = {
        {"lowest timestamp", push("update", low, 1), "dataCorrupted: \"timestamp\""},
        {"highest timestamp", push("update", high, 1), "dataCorrupted: \"timestamp\""},
        {"stale date past year 9997", push("update", kEight + kHour, 1, {{"stale-date", high}}),
         "dataCorrupted: \"stale-date\""},
        {"dismissal date before year 2", push("end", kEight + kHour, 1, {{"dismissal-date", low}}),
         "dataCorrupted: \"dismissal-date\""},
        {"lone low surrogate", loneLow, "lone surrogate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r =
            replay(push("start", kEight, 100) + c.bad + push("update", kEight + 3 * kHour, 900));
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.lines.size(), 3u);
        EXPECT_EQ(r.lines[1]["result"], "failed");
        EXPECT_NE(r.lines[1]["error"].get<std::string>().find(c.error), std::string::npos)
            << r.lines[1].dump();
        EXPECT_EQ(r.lines[2]["result"], "applied");
        EXPECT_EQ(r.summary["failed"], 1);
        EXPECT_EQ(r.summary["applied"], 2);
    }

    const auto r =
        replay(push("start", first, 0, {{"stale-date", first}}) + push("update", last, 1));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines[0]["timestamp"], "0002-01-01T02:30:17+02:30:17");
    EXPECT_EQ(r.lines[1]["timestamp"], "9998-01-01T02:59:59+03:00");
    ASSERT_EQ(r.summary["stale"].size(), 1u);
    EXPECT_EQ(r.summary["stale"][0]["seconds"], last - first);
}

TEST_F(ActivityReplayTest, EveryAppliedStateIsDrawnInEveryPresentation) {
    const auto out = dir.path() / "film";
    const auto r =
        replay(push("start", kEight, 0) + push("update", kEight - kHour, 100) +
                   push("update", kEight + kHour, 1200, {{"stale-date", kEight + kHour}}),
               "--scale 1 --out " + shellQuoted(out.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.lines[1].contains("pictures"));
    for (const int line : {1, 3}) {
        SCOPED_TRACE(line);
        const auto& pictures = r.lines[line - 1]["pictures"];
        ASSERT_EQ(pictures.size(), 6u);
        for (const char* p : {"lockScreen", "expanded", "compact", "compactLeading",
                              "compactTrailing", "minimal"}) {
            const std::string file = "00" + std::to_string(line) + "-" + p + ".png";
            EXPECT_EQ(pictures[p], file);
            EXPECT_EQ(readFile(out / file).substr(1, 3), "PNG");
        }
    }
    const std::string page = readFile(out / "index.html");
    EXPECT_NE(page.find("003-minimal.png"), std::string::npos);
    EXPECT_NE(page.find("ignored: not newer"), std::string::npos);
}

// Past --max-pictures the states are still reported, without pictures, and stderr says from
// which line; the filmstrip shows the states that were drawn.
TEST_F(ActivityReplayTest, DrawingStopsAtTheBoundAndTheReportGoesOn) {
    const auto out = dir.path() / "film";
    std::string pushes = push("start", kEight, 0);
    for (int i = 1; i <= 40; ++i) pushes += push("update", kEight + i * 60, 10 * i);
    // Six presentations a state: two states fit in 13 pictures, the third does not.
    const auto r = replay(pushes, "--scale 1 --max-pictures 13 --out " + shellQuoted(out.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 41u);
    EXPECT_EQ(r.lines[1]["pictures"].size(), 6u);
    EXPECT_FALSE(r.lines[2].contains("pictures"));
    EXPECT_EQ(r.lines[40]["state"]["eaten"], 400);
    EXPECT_EQ(r.summary["payloads"], 41);
    EXPECT_EQ(r.summary["applied"], 41);
    EXPECT_EQ(r.summary["pictures"], 12);
    EXPECT_NE(r.err.find("drew 12 pictures (--max-pictures 13); the states from line 3 on"),
              std::string::npos)
        << r.err;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(out))
        files += e.path().extension() == ".png";
    EXPECT_EQ(files, 12);
    const std::string page = readFile(out / "index.html");
    EXPECT_NE(page.find("002-minimal.png"), std::string::npos);
    EXPECT_NE(page.find("from line 3 on are in the JSON Lines report only"), std::string::npos);

    // A line past the bound on one line's length is refused by its number.
    const auto longLine = replay(push("start", kEight, 0) + "{\"aps\":\"" +
                                 std::string((1 << 20) + 10, 'x') + "\"}\n");
    EXPECT_EQ(longLine.status, 1);
    EXPECT_NE(longLine.err.find("pushes.jsonl:2: a line longer than 1024 KiB"), std::string::npos)
        << longLine.err;
}

TEST_F(ActivityReplayTest, TheExamplesReplayAsTheReadmeShows) {
    const std::string examples = std::string(QW_SOURCE_DIR) + "/examples/activity/";
    const auto day = runHost("activity replay " + shellQuoted(examples + "replay.jsonl") +
                             " --time-zone Europe/Moscow");
    ASSERT_EQ(day.exitCode, 0) << day.err;
    const auto summary = json::parse(day.out.substr(day.out.rfind("{\"summary\""))).at("summary");
    EXPECT_EQ(summary, json::parse(R"({"payloads":6,"applied":5,"ignored":1,"failed":0,"ended":true,
        "stale":[{"line":3,"from":"2026-12-12T16:00:00+03:00","until":"2026-12-12T19:00:00+03:00","seconds":10800}]})"));

    const auto faults = runHost("activity replay " + shellQuoted(examples + "replay-faults.jsonl"));
    ASSERT_EQ(faults.exitCode, 0) << faults.err;
    const auto counts =
        json::parse(faults.out.substr(faults.out.rfind("{\"summary\""))).at("summary");
    EXPECT_EQ(counts["applied"], 2);
    EXPECT_EQ(counts["ignored"], 3);
    EXPECT_EQ(counts["failed"], 2);
}

TEST_F(ActivityReplayTest, StrictFailsTheRunOnAFailedOrIgnoredPayloadAfterTheWholeReport) {
    const std::string start = push("start", kEight, 100);
    struct Case {
        const char* name;
        std::string payloads;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"all applied", start + push("update", kEight + kHour, 300), 0, ""},
        {"an older update ignored", start + push("update", kEight - kHour, 300), 1,
         "0 payloads failed, 1 ignored"},
        {"a payload that does not decode", start + "{\"aps\":{}}\n", 1,
         "1 payload failed, 0 ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loose = replay(c.payloads);
        EXPECT_EQ(loose.status, 0) << loose.err;
        const auto strict = replay(c.payloads, "--strict");
        EXPECT_EQ(strict.status, c.status) << strict.err;
        EXPECT_NE(strict.err.find(c.message), std::string::npos) << strict.err;
        // The report is the same whole report either way.
        EXPECT_EQ(strict.lines, loose.lines);
        EXPECT_EQ(strict.summary, loose.summary);
    }
}

TEST_F(ActivityReplayTest, BadUsageIsRefusedWithOneLine) {
    writeFile(dir.path() / "one.jsonl", push("start", kEight, 0));
    const std::string file = shellQuoted((dir.path() / "one.jsonl").string());
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no file", "activity replay", 2, "needs FILE"},
        {"unknown flag", "activity replay " + file + " --bogus", 2, "unknown option --bogus"},
        {"two files", "activity replay " + file + " " + file, 2, "unexpected argument"},
        {"unknown format", "activity replay " + file + " --format tree", 2,
         "--format: tree is not one of png, svg"},
        {"missing file", "activity replay /nonexistent/pushes.jsonl", 1,
         "cannot read /nonexistent/pushes.jsonl"},
        {"no live activity on 16.0", "activity replay " + file + " --os-version 16.0", 1,
         "offers no live activity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runHost(c.args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const auto help = runHost("activity replay --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("stale-date"), std::string::npos);
    // The activity command itself still reads a single state.
    EXPECT_EQ(runHost("activity --help").exitCode, 0);
}

}  // namespace
