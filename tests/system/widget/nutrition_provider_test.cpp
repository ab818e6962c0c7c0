#include "widget/nutrition_provider.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "system/system_fixture.hpp"

namespace quillon {
namespace {

using testing::HostFixture;
using testing::sameSnapshot;
using testing::show;

class NutritionProviderTest : public HostFixture {
  protected:
    widgetkit::Timeline<NutritionEntry> timeline() {
        int calls = 0;
        std::optional<widgetkit::Timeline<NutritionEntry>> got;
        NutritionProvider().getTimeline({}, [&](widgetkit::Timeline<NutritionEntry> t) {
            ++calls;
            got = std::move(t);
        });
        EXPECT_EQ(calls, 1);
        return *got;
    }
};

TEST_F(NutritionProviderTest, PlaceholderNeverReadsTheStore) {
    store(recordJSON({500, 2400, 1, 2, 3, 4, 5, 6, 1797022800}));
    auto entry = NutritionProvider().placeholder({});
    EXPECT_EQ(entry.date.timeIntervalSince1970(), 1797066000);
    EXPECT_TRUE(sameSnapshot(entry.snapshot, defaultSnapshot)) << show(entry.snapshot);
}

TEST_F(NutritionProviderTest, SnapshotAndTimelineShowTodayAndReloadThirtyMinutesLater) {
    const NutritionWidgetSnapshot yesterday{
        1800, 2200, 90, 120, 40, 60, 200, 300, 1797022800 - 86400};
    store(recordJSON(yesterday));
    struct Case {
        double now;
        double reload;
        const char* what;
    };
    const Case cases[] = {
        {1797066000, 1797067800, "12:00 gives 12:30"},
        {1797109800, 1797111600, "23:50 gives 00:20 the next day"},
        {1797066000.25, 1797067800.25, "fractions of a second carry over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setNow(c.now);
        auto t = timeline();
        ASSERT_EQ(t.entries.size(), 1u);
        EXPECT_EQ(t.entries[0].date.timeIntervalSince1970(), c.now);
        EXPECT_EQ(t.entries[0].snapshot.caloriesConsumed, 0);
        EXPECT_EQ(t.entries[0].snapshot.caloriesGoal, 2200);
        EXPECT_EQ(t.policy, widgetkit::TimelineReloadPolicy::after(foundation::Date{c.reload}));

        int calls = 0;
        NutritionProvider().getSnapshot({}, [&](NutritionEntry e) {
            ++calls;
            EXPECT_TRUE(sameSnapshot(e.snapshot, t.entries[0].snapshot));
        });
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(NutritionProviderTest, AClockTheCalendarCannotAddToFallsBackToEighteenHundredSeconds) {
    setNow(2e14);  // beyond what the calendar represents
    auto t = timeline();
    EXPECT_EQ(t.policy.date.timeIntervalSince1970(), 2e14 + 1800);
}

// Run under ThreadSanitizer in CI: provider calls share nothing.
TEST_F(NutritionProviderTest, ConcurrentRequestsShareNothing) {
    store(recordJSON({500, 2000, 45, 120, 30, 70, 100, 250, 1797022800}));
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            const foundation::ContextScope scope(context);
            for (int j = 0; j < 50; ++j) {
                NutritionProvider().getTimeline({}, [&](widgetkit::Timeline<NutritionEntry> t) {
                    if (t.entries.size() == 1 && t.entries[0].snapshot.caloriesConsumed == 500)
                        ++good;
                });
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 400);
}

}  // namespace
}  // namespace quillon
