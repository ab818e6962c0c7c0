// What the suite tests share: a record, a command's JSON lines, and a suite in a folder of its own
// with its golden folder beside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace suite_support {

using nlohmann::json;
using testing_support::readFile;
using testing_support::runHost;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

inline json record(long long eaten) {
    return {{"caloriesConsumed", eaten}, {"caloriesGoal", 2000}, {"proteinsConsumed", 45},
            {"proteinsGoal", 120},       {"fatsConsumed", 30},   {"fatsGoal", 70},
            {"carbsConsumed", 100},      {"carbsGoal", 250},     {"dateEpoch", 1797022800}};
}

// The JSON lines a command printed, and its summary.
struct Lines {
    int status;
    std::vector<json> lines;
    json summary;
    std::string err;
};
inline Lines lines(const testing_support::CommandResult& r) {
    Lines l{r.exitCode, {}, nullptr, r.err};
    std::size_t start = 0;
    while (start < r.out.size()) {
        const auto end = r.out.find('\n', start);
        auto line = json::parse(r.out.substr(start, end - start));
        if (line.contains("summary"))
            l.summary = line["summary"];
        else
            l.lines.push_back(std::move(line));
        start = end == std::string::npos ? r.out.size() : end + 1;
    }
    return l;
}

class SuiteTest : public ::testing::Test {
  protected:
    // The CI machine sets CI itself; each test starts without it and sets it where it means to.
    void SetUp() override {
        if (const char* ci = std::getenv("CI")) savedCi = ci;
        unsetenv("CI");
        suite = {
            {"settings",
             {{"--time-zone", "Europe/Moscow"},
              {"--now", "2026-12-12T12:00:00+03:00"},
              {"--scale", "1"}}},
            {"cases",
             {{{"name", "quarter"}, {"record", record(500)}, {"families", {"systemSmall"}}},
              {{"name", "midday"},
               {"state",
                {{"eaten", 1200}, {"target", 2000}, {"protein", 80}, {"fat", 45}, {"carbs", 130}}},
               {"presentations", {"minimal"}}}}}};
        save();
    }
    void save() { writeFile(dir.path() / "suite.json", suite.dump()); }
    // Six more accessory cases, "day-0" to "day-5", eating 0 to 500; saved.
    void addSixDays() {
        for (int i = 0; i < 6; ++i)
            suite["cases"].push_back({{"name", "day-" + std::to_string(i)},
                                      {"record", record(100 * i)},
                                      {"families", {"accessoryCircular"}}});
        save();
    }
    Lines run(const std::string& command, const std::string& extra = "") {
        return lines(runHost(command + " " + shellQuoted((dir.path() / "suite.json").string()) +
                             " --golden " + shellQuoted(golden().string()) + " " + extra));
    }
    std::filesystem::path golden() const { return dir.path() / "golden"; }
    static std::vector<std::string> results(const Lines& l) {
        std::vector<std::string> out;
        for (const auto& line : l.lines)
            out.push_back(line["file"].get<std::string>() + " " +
                          line["result"].get<std::string>());
        return out;
    }
    void TearDown() override {
        if (savedCi) setenv("CI", savedCi->c_str(), 1);
    }
    json suite;
    TempDir dir;
    std::optional<std::string> savedCi;
};

}  // namespace suite_support
