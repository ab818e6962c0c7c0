#include "data/snapshot_store.hpp"

#include <gtest/gtest.h>

#include "system/system_fixture.hpp"

namespace quillon {
namespace {

using testing::HostFixture;
using testing::sameSnapshot;
using testing::show;

constexpr std::int64_t kToday = 1797022800;  // 2026-12-12 00:00 +03:00
constexpr std::int64_t kYesterday = kToday - 86400;

class SnapshotStoreTest : public HostFixture {};

TEST_F(SnapshotStoreTest, TheDayRuleKeepsGoalsAndClearsWhatWasEatenOnAnotherDay) {
    struct Case {
        const char* what;
        NutritionWidgetSnapshot stored;
        NutritionWidgetSnapshot expected;
    };
    const Case cases[] = {
        {"today's record, as stored",
         {500, 2000, 45, 120, 30, 70, 100, 250, kToday},
         {500, 2000, 45, 120, 30, 70, 100, 250, kToday}},
        {"yesterday's record",
         {1800, 2200, 90, 120, 40, 60, 200, 300, kYesterday},
         {0, 2200, 0, 120, 0, 60, 0, 300, kToday}},
        {"dated tomorrow",
         {1, 2, 3, 4, 5, 6, 7, 8, kToday + 86400},
         {0, 2, 0, 4, 0, 6, 0, 8, kToday}},
        {"one second past today's start",
         {1, 2, 3, 4, 5, 6, 7, 8, kToday + 1},
         {0, 2, 0, 4, 0, 6, 0, 8, kToday}},
        {"dated 0", {1, 2, 3, 4, 5, 6, 7, 8, 0}, {0, 2, 0, 4, 0, 6, 0, 8, kToday}},
    };
    for (bool binary : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (binary ? " (binary)" : " (XML)"));
            store(recordJSON(c.stored), false, binary);
            auto got = snapshotForToday();
            EXPECT_TRUE(sameSnapshot(got, c.expected)) << show(got);
        }
    }
}

TEST_F(SnapshotStoreTest, EveryFailureFallsBackToTheDefaultRecordNotTheStoredGoals) {
    const std::string good = recordJSON({1, 2200, 3, 120, 5, 60, 7, 300, kToday});
    std::string missingDate = good.substr(0, good.find(",\"dateEpoch\"")) + "}";
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"nothing stored", [] {}},
        {"not JSON", [&] { store("{not json"); }},
        {"missing dateEpoch", [&] { store(missingDate); }},
        {"valid JSON as a string value", [&] { store(good, /*asString=*/true); }},
        {"a store file that is not a property list",
         [&] { testing_support::writeFile(plist(), "garbage"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.path() / kSnapshotSuiteName);
        c.arrange();
        EXPECT_FALSE(loadStoredSnapshot().has_value());
        auto got = snapshotForToday();
        EXPECT_TRUE(sameSnapshot(got, defaultSnapshot)) << show(got);
        EXPECT_EQ(got.dateEpoch, 0);
    }
}

TEST_F(SnapshotStoreTest, TodayFollowsTheZoneIncludingASkippedMidnight) {
    // São Paulo skipped midnight on 4 November 2018: the day starts at 01:00 -02:00.
    setZone("America/Sao_Paulo");
    setNow(1541340000);  // 12:00 local
    const std::int64_t start = 1541300400;
    store(recordJSON({700, 2000, 1, 2, 3, 4, 5, 6, start}));
    EXPECT_TRUE(sameSnapshot(snapshotForToday(), {700, 2000, 1, 2, 3, 4, 5, 6, start}));
    // The same record read under another zone belongs to another day.
    setZone("Europe/Moscow");
    EXPECT_EQ(snapshotForToday().caloriesConsumed, 0);
}

TEST_F(SnapshotStoreTest, TodayIsTruncatedTowardZeroBefore1970) {
    setZone("UTC");
    setNow(-43200.25);  // 1969-12-31 11:59:59.75
    store(recordJSON({9, 9, 9, 9, 9, 9, 9, 9, -86400}));
    EXPECT_EQ(snapshotForToday().caloriesConsumed, 9);
}

}  // namespace
}  // namespace quillon
