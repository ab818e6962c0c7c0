// The executor: a request drawn here when it runs at this process's system version, else by one
// worker process per version, kept for every request of that version.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/os_version.hpp"
#include "platform/host/draw/executor.hpp"
#include "support/host_in_process.hpp"

namespace {

using testing_support::extensionBundle;

const std::string kRecord =
    R"({"caloriesConsumed":500,"caloriesGoal":2000,"proteinsConsumed":45,"proteinsGoal":120,)"
    R"("fatsConsumed":30,"fatsGoal":70,"carbsConsumed":100,"carbsGoal":250,"dateEpoch":1797022800})";

host::DrawRequest smallAt(const std::string& version) {
    const auto options = host::resolveOptions({{"os-version", version},
                                               {"now", "2026-12-12T12:00:00+03:00"},
                                               {"time-zone", "Europe/Moscow"},
                                               {"scale", "1"}});
    return {host::WidgetSubject{"systemSmall", "", kRecord}, options.settings, options.draw};
}

TEST(ExecutorTest, OtherSystemVersionsShareOneWorkerEach) {
    host::Executor executor(extensionBundle());
    const std::string here = foundation::runningVersion().text();
    std::map<std::string, std::string> pictures;
    for (const char* version : {"16.4", "17.0", "16.4", "17.0"}) {
        SCOPED_TRACE(version);
        const auto drawn = executor.execute(smallAt(version));
        ASSERT_TRUE(drawn.picture.has_value());
        EXPECT_EQ(drawn.picture->bytes.rfind("\x89PNG", 0), 0u);
        ASSERT_TRUE(drawn.source.has_value());
        EXPECT_TRUE(drawn.source->fromStore) << drawn.source->reason;
        // A version's second picture comes from the same worker, and is the same picture.
        auto [at, fresh] = pictures.emplace(version, drawn.picture->bytes);
        if (!fresh) {
            EXPECT_EQ(at->second, drawn.picture->bytes);
        }
    }
    EXPECT_EQ(executor.workersStarted(), 2u);
    // The background and margins follow the version: from 17 the widget sits inside margins.
    EXPECT_NE(pictures["16.4"], pictures["17.0"]);
    // This process's own version is drawn here.
    EXPECT_TRUE(executor.execute(smallAt(here)).picture.has_value());
    EXPECT_EQ(executor.workersStarted(), 2u);
}

TEST(ExecutorTest, AWorkersErrorsComeBackAsTheyWouldHere) {
    host::Executor executor(extensionBundle());
    auto request = smallAt("16.0");
    request.subject = host::ActivitySubject{"lockScreen", R"({"eaten":1})"};
    // System 16.0 offers no live activity: an input error, with the version named.
    try {
        executor.execute(request);
        FAIL() << "drawn";
    } catch (const host::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("16.0"), std::string::npos) << e.what();
    }
    request.subject = host::WidgetSubject{"systemLarge", "", kRecord};
    EXPECT_THROW(executor.execute(request), host::UsageError);
    // The worker is still there for the next one.
    EXPECT_TRUE(executor.execute(smallAt("16.0")).picture.has_value());
    EXPECT_EQ(executor.workersStarted(), 1u);
}

// Run under ThreadSanitizer in CI: threads share the executor, its worker and the drawing side.
TEST(ExecutorTest, ConcurrentRequestsOfEveryVersionComeBackWhole) {
    host::Executor executor(extensionBundle());
    const std::string here = foundation::runningVersion().text();
    const auto alone = executor.execute(smallAt(here)).picture->bytes;
    std::atomic<int> same{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                const auto drawn = executor.execute(smallAt((t + i) % 2 ? here : "16.4"));
                if (drawn.picture && ((t + i) % 2 == 0 || drawn.picture->bytes == alone)) ++same;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(same.load(), 24);
    EXPECT_EQ(executor.workersStarted(), 1u);
}

}  // namespace
