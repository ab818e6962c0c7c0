// What a screen reader reads of every family and presentation, in reading order: texts as
// written, a label as its title, a symbol by its name, a gauge as one element with its value as a
// percentage, shapes not at all.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/accessibility.hpp"
#include "support/host_in_process.hpp"

namespace {

using testing_support::runHostInProcess;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

constexpr const char* kRecord =
    R"({"caloriesConsumed":500,"caloriesGoal":2000,"proteinsConsumed":45,"proteinsGoal":120,)"
    R"("fatsConsumed":30,"fatsGoal":70,"carbsConsumed":100,"carbsGoal":250,"dateEpoch":1797022800})";
constexpr const char* kState = R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})";

// Each element as "label|value|traits".
std::vector<std::string> reading(const std::string& out) {
    std::vector<std::string> read;
    const auto parsed = nlohmann::json::parse(out);
    for (const auto& e : parsed.at("elements")) {
        std::string traits;
        for (const auto& t : e["traits"])
            traits += (traits.empty() ? "" : " ") + t.get<std::string>();
        read.push_back(e["label"].get<std::string>() + "|" + e["value"].get<std::string>() + "|" +
                       traits);
    }
    return read;
}

TEST(AccessibilityReadingTest, EveryFamilyAndPresentationIsReadInOrder) {
    TempDir dir;
    writeFile(dir.path() / "record.json", kRecord);
    writeFile(dir.path() / "state.json", kState);
    const std::string settings = " --container " + shellQuoted(dir.path().string()) +
                                 " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00"
                                 " --format accessibility";
    const std::string record = " --record " + shellQuoted((dir.path() / "record.json").string());
    const std::string state = " --state " + shellQuoted((dir.path() / "state.json").string());
    struct Case {
        std::string command;
        std::vector<std::string> read;
    } cases[] = {
        {"render --family systemSmall" + record,
         {"Калории||staticText", "1500||staticText", "осталось||staticText"}},
        {"render --family systemMedium" + record,
         {"1500||staticText", "ккал||staticText", "Белки||staticText", "45 / 120 г||staticText",
          "Жиры||staticText", "30 / 70 г||staticText", "Углеводы||staticText",
          "100 / 250 г||staticText"}},
        // The gauge is one element: its figure as the label, its share of the goal as the value.
        {"render --family accessoryCircular" + record, {"1500|25%|"}},
        {"activity --presentation lockScreen" + state,
         {"800||staticText", "Quillon||staticText", "1200 / 2000 ккал||staticText",
          "Б 80 · Ж 45 · У 130||staticText"}},
        // Leading, trailing, then the bottom region.
        {"activity --presentation expanded" + state,
         {"800||staticText", "800||staticText", "осталось||staticText",
          "Б 80 · Ж 45 · У 130||staticText"}},
        {"activity --presentation compact" + state, {"flame||image", "800||staticText"}},
        {"activity --presentation compactLeading" + state, {"flame||image"}},
        {"activity --presentation compactTrailing" + state, {"800||staticText"}},
        {"activity --presentation minimal" + state, {"flame||image"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto r = runHostInProcess(c.command + settings);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(reading(r.out), c.read) << r.out;
    }
}

TEST(AccessibilityReadingTest, TheDefaultRulesOnTreesOfTheirOwn) {
    // A label is read as its title and its icon is not read apart; a gauge's inner texts are part
    // of it; a gauge past an empty range reads full; shapes, spacers and colours are not read; a
    // symbol's variant words are dropped.
    const std::string tree = R"({"type":"VStack","children":[
        {"type":"Label","title":{"text":"Калории","key":"Калории","arguments":[]},
         "systemImage":"flame.fill"},
        {"type":"Circle"},{"type":"Spacer","minLength":null},
        {"type":"Gauge","value":3,"lowerBound":1,"upperBound":1,
         "label":{"type":"Text","text":"Ккал"},
         "currentValueLabel":{"type":"Text","text":"3"},
         "minimumValueLabel":{"type":"EmptyView"},"maximumValueLabel":{"type":"EmptyView"}},
        {"type":"padding","content":{"type":"Image","systemName":"fork.knife.circle.fill"}}]})";
    const auto read = host::accessibilityElements(tree);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].label, "Калории");
    EXPECT_EQ(read[1].label, "Ккал");
    EXPECT_EQ(read[1].value, "100%");
    EXPECT_EQ(read[2].label, "fork knife");
    EXPECT_EQ(read[2].traits, std::vector<std::string>{"image"});
    EXPECT_THROW(host::accessibilityElements("{not json"), host::InputError);
}

TEST(AccessibilityReadingTest, AProgressBarIsReadAsItsLabelAndShareAndLayersAfterTheirView) {
    // A bar reads its label with its share of the total as the value, as it draws it: past the
    // total full, no total empty. A view is read before what is behind or in front of it, and a
    // node missing its numbers is read, not refused.
    const std::string tree = R"({"type":"VStack","children":[
        {"type":"ProgressView","value":3,"total":4,"label":{"type":"Text","text":"Шаги"}},
        {"type":"ProgressView","value":9,"total":4,"label":{"type":"EmptyView"}},
        {"type":"ProgressView","value":1,"total":0,"label":{"type":"EmptyView"}},
        {"type":"overlay","view":{"type":"Text","text":"в"},"alignment":"center",
         "content":{"type":"backgroundView","view":{"type":"Text","text":"б"},
                    "alignment":"center","content":{"type":"Text","text":"а"}}},
        {"type":"ProgressView"},{"type":"Gauge"}]})";
    const auto read = host::accessibilityElements(tree);
    std::vector<std::string> seen;
    for (const auto& e : read) seen.push_back(e.label + "|" + e.value);
    EXPECT_EQ(seen, (std::vector<std::string>{"Шаги|75%", "|100%", "|0%", "а|", "б|", "в|", "|0%",
                                              "|0%"}));
}

}  // namespace
