// The live activity's lifecycle on plain values: which pushes apply, and when a shown state is
// stale.
#include "platform/widgetkit/activity_lifecycle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using widgetkit::ActivityArrival;
using widgetkit::ActivityIgnored;
using widgetkit::ActivityOutcome;
using widgetkit::ActivityPushEvent;
using widgetkit::ActivityStaleSpan;
using widgetkit::HostActivityDelivery;
using widgetkit::HostActivityValue;

struct Push {
    ActivityPushEvent event;
    std::int64_t timestamp;
    std::optional<std::int64_t> staleDate = std::nullopt;
    std::optional<std::int64_t> dismissalDate = std::nullopt;
};

std::vector<ActivityArrival> arrivals(const std::vector<Push>& pushes) {
    std::vector<ActivityArrival> out;
    int line = 0;
    for (const auto& p : pushes) {
        HostActivityDelivery d;
        d.event = p.event;
        d.timestamp = p.timestamp;
        d.staleDate = p.staleDate;
        d.dismissalDate = p.dismissalDate;
        d.state = HostActivityValue{nullptr, "{\"line\":" + std::to_string(line + 1) + "}"};
        if (p.event == ActivityPushEvent::start)
            d.attributes = HostActivityValue{nullptr, "{\"day\":\"today\"}"};
        out.push_back({++line, d});
    }
    return out;
}

const HostActivityValue kDefaultAttributes{nullptr, "{}"};

constexpr auto start = ActivityPushEvent::start;
constexpr auto update = ActivityPushEvent::update;
constexpr auto end = ActivityPushEvent::end;

TEST(ActivityLifecycleTest, PushesApplyOnlyInOrderWithinOneActivity) {
    struct Case {
        const char* name;
        std::vector<Push> pushes;
        std::vector<std::optional<ActivityIgnored>> ignored;  // none: applied
        bool ended;
    };
    const std::optional<ActivityIgnored> applied;
    const Case cases[] = {
        {"start, update, end",
         {{start, 10}, {update, 20}, {end, 30}},
         {applied, applied, applied},
         true},
        {"an update before any start",
         {{update, 10}, {start, 20}},
         {ActivityIgnored::notStarted, applied},
         false},
        {"an update no newer than the last",
         {{start, 10}, {update, 10}, {update, 5}, {update, 11}},
         {applied, ActivityIgnored::notNewer, ActivityIgnored::notNewer, applied},
         false},
        {"a second start while it runs",
         {{start, 10}, {start, 20}},
         {applied, ActivityIgnored::alreadyRunning},
         false},
        {"anything after the end",
         {{start, 10}, {end, 20}, {update, 30}, {start, 40}},
         {applied, applied, ActivityIgnored::ended, ActivityIgnored::ended},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto played = widgetkit::playActivity(arrivals(c.pushes), kDefaultAttributes);
        ASSERT_EQ(played.steps.size(), c.ignored.size());
        for (std::size_t i = 0; i < c.ignored.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(played.steps[i].ignored, c.ignored[i]);
            EXPECT_EQ(played.steps[i].outcome,
                      c.ignored[i] ? ActivityOutcome::ignored : ActivityOutcome::applied);
        }
        EXPECT_EQ(played.ended, c.ended);
    }
    // What an ignored push points back to.
    const auto played =
        widgetkit::playActivity(arrivals({{start, 10}, {update, 10}}), kDefaultAttributes);
    EXPECT_EQ(played.steps[1].relatedLine, 1);
    EXPECT_EQ(played.steps[1].relatedTimestamp, 10);
}

TEST(ActivityLifecycleTest, AStateIsStaleFromItsStaleDateUntilReplacedOrDismissed) {
    struct Case {
        const char* name;
        std::vector<Push> pushes;
        std::vector<std::optional<bool>> staleAfter;
        std::vector<ActivityStaleSpan> spans;
    };
    const Case cases[] = {
        {"replaced after its stale date",
         {{start, 100, 150}, {update, 200}},
         {false, false},
         {{1, 150, 200}}},
        {"replaced before its stale date", {{start, 100, 300}, {update, 200}}, {false, false}, {}},
        {"still stale when the pushes run out",
         {{start, 100, 150}, {update, 90}, {update, 160, 120}},
         {false, false, true},
         {{1, 150, 160}, {3, 160, std::nullopt}}},
        {"an ignored push moves the clock past the stale date",
         {{start, 100, 150}, {start, 170}},
         {false, true},
         {{1, 150, std::nullopt}}},
        {"an ended activity is stale until its dismissal",
         {{start, 100}, {end, 200, 250, 400}, {update, 500}},
         {false, false, std::nullopt},
         {{2, 250, 400}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto played = widgetkit::playActivity(arrivals(c.pushes), kDefaultAttributes);
        ASSERT_EQ(played.steps.size(), c.staleAfter.size());
        for (std::size_t i = 0; i < c.staleAfter.size(); ++i)
            EXPECT_EQ(played.steps[i].stale, c.staleAfter[i]) << "push " << i + 1;
        EXPECT_EQ(played.stale, c.spans);
    }
}

TEST(ActivityLifecycleTest, FailuresAreReportedAndTheStartsAttributesStay) {
    auto input = arrivals({{start, 10}, {update, 20}});
    // A bare state carries no push timing: it is not what the push service delivers.
    HostActivityDelivery bare;
    bare.state = HostActivityValue{nullptr, "{}"};
    input.insert(input.begin() + 1, {7, bare});
    input.insert(
        input.begin() + 1,
        {8, foundation::DecodingError{foundation::DecodingError::Kind::keyNotFound, "carbs", ""}});
    const auto played = widgetkit::playActivity(input, kDefaultAttributes);
    ASSERT_EQ(played.steps.size(), 4u);
    EXPECT_EQ(played.steps[1].outcome, ActivityOutcome::failed);
    EXPECT_EQ(played.steps[1].error->key, "carbs");
    EXPECT_EQ(played.steps[2].outcome, ActivityOutcome::failed);
    EXPECT_EQ(played.steps[2].error->key, "aps");
    EXPECT_EQ(played.failed, 2);
    EXPECT_EQ(played.applied, 2);
    EXPECT_EQ(played.steps[3].attributes.json, "{\"day\":\"today\"}");
}

}  // namespace
