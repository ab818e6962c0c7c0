// The app's actions read from a log and handed out in time order, whether the log fits in memory
// or is sorted in runs spilled to a scratch file and merged.
#include "platform/host/playback/action_log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/cli/cli.hpp"
#include "support/test_support.hpp"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// A log whose line i (from 1) happens at times[i-1] seconds and writes the bytes "i".
std::string logAt(const std::vector<int>& times) {
    std::string text;
    for (std::size_t i = 0; i < times.size(); ++i)
        text += R"({"at":"@)" + std::to_string(times[i]) + R"(","bytes":")" +
                std::to_string(i + 1) + "\"}\n";
    return text;
}

// (time, line) of each action as handed out.
std::vector<std::pair<double, int>> drain(host::AppActionSource& source) {
    std::vector<std::pair<double, int>> out;
    for (const host::AppAction* a; (a = source.peek()) != nullptr; source.pop()) {
        EXPECT_EQ(a->bytes, std::to_string(a->line));
        out.emplace_back(a->at.secondsSince1970, a->line);
    }
    return out;
}

TEST(AppActionLogTest, HandsOutTimeOrderThenFileOrderWhetherHeldOrSpilled) {
    struct Case {
        const char* name;
        std::vector<int> times;
        bool oneRun;  // at most one run when spilled in runs of a few actions
    };
    std::vector<int> rising, falling, sawtooth;
    for (int i = 0; i < 40; ++i) {
        rising.push_back(i / 3);  // ties span the runs
        falling.push_back(40 - i);
        sawtooth.push_back(i % 7);
    }
    const Case cases[] = {
        {"in time order: one run however long", rising, true},
        {"backwards", falling, false},
        {"ties out of order", sawtooth, false},
        {"one line", {5}, true},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.path() / "log.jsonl", logAt(c.times));
        std::vector<std::pair<double, int>> expected;
        for (std::size_t i = 0; i < c.times.size(); ++i)
            expected.emplace_back(c.times[i], static_cast<int>(i + 1));
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });

        host::AppActionLog held((dir.path() / "log.jsonl").string());
        EXPECT_EQ(held.spilledRuns(), 0u);
        EXPECT_EQ(drain(held), expected);

        const std::size_t threeActions = 3 * (sizeof(host::AppAction) + 32) + 6;
        host::AppActionLog spilled((dir.path() / "log.jsonl").string(), threeActions);
        EXPECT_EQ(spilled.spilledRuns() <= 1, c.oneRun) << spilled.spilledRuns();
        EXPECT_EQ(drain(spilled), expected);
        EXPECT_EQ(spilled.peek(), nullptr);
    }
}

TEST(AppActionLogTest, ABadLineIsRefusedBeforeAnyActionIsHandedOut) {
    TempDir dir;
    writeFile(dir.path() / "log.jsonl", logAt({3, 1, 2}) + "{\"at\":\"@4\"}\n");
    try {
        host::AppActionLog log((dir.path() / "log.jsonl").string(), 1);
        FAIL() << "read";
    } catch (const host::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("log.jsonl:4: no action"), std::string::npos)
            << e.what();
    }
}

}  // namespace
