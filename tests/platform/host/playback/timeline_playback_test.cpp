// The timeline player on a stage of plain values: when the host asks, and when what it shows is
// stale.
#include "platform/host/playback/timeline_playback.hpp"

#include "platform/host/cli/cli.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using foundation::Date;
using host::AppAction;
using host::playback::ActionPlayed;
using host::playback::DayBegan;
using host::playback::TimelineRequested;

// A provider that shows what the store holds and asks again `reload` seconds later (never when
// negative); the store holds the bytes of the last write, "default" before any.
class ScriptedStage : public host::playback::Stage {
  public:
    explicit ScriptedStage(double reload) : reload_(reload) {}
    void setTime(Date at) override { now_ = at; }
    void perform(const AppAction& a) override {
        store_ = a.kind == AppAction::Kind::remove ? "default" : a.bytes;
    }
    widgetkit::HostTimeline requestTimeline(Date) override {
        widgetkit::HostTimeline t;
        t.entries.push_back({now_, store_, nullptr});
        t.policy = reload_ < 0
                       ? widgetkit::TimelineReloadPolicy::never()
                       : widgetkit::TimelineReloadPolicy::after(now_.addingTimeInterval(reload_));
        return t;
    }
    std::string freshMembers(Date) override { return store_; }

  private:
    double reload_;
    Date now_{};
    std::string store_ = "default";
};

AppAction write(double at, const std::string& bytes, int line) {
    return {Date{at}, line, AppAction::Kind::snapshot, bytes};
}
AppAction reload(double at, int line) {
    return {Date{at}, line, AppAction::Kind::reload, ""};
}

struct Request {
    double at;
    std::string trigger;
    std::string shown;
};

std::vector<Request> requests(const host::playback::Playback& p) {
    std::vector<Request> out;
    for (const auto& e : p.events)
        if (const auto* r = std::get_if<TimelineRequested>(&e))
            out.push_back({r->at.secondsSince1970, r->trigger, r->shown.membersJSON});
    return out;
}

// UTC days: 86400 is the first midnight after the span begins.
host::playback::Span span(double from, double until, double late = 0) {
    return {Date{from}, Date{until}, late, *foundation::Calendar::inZone("UTC")};
}

TEST(TimelinePlaybackTest, TheHostAsksAtReloadDatesAndWhenTheAppAsks) {
    ScriptedStage stage(1800);
    const auto played = host::playback::playTimeline(
        span(0, 4000), {write(-50, "setup", 3), write(100, "a", 1), reload(1000, 2)}, stage);
    const auto got = requests(played);
    const std::vector<Request> expected = {
        {0, "start", "setup"}, {1000, "app", "a"}, {2800, "reload date", "a"}};
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].at, expected[i].at);
        EXPECT_EQ(got[i].trigger, expected[i].trigger);
        EXPECT_EQ(got[i].shown, expected[i].shown);
    }
    EXPECT_EQ(played.requests, 3);
    EXPECT_EQ(played.actions, 3);
    // A write before the span sets up the store without a request.
    const auto& first = std::get<ActionPlayed>(played.events.front());
    EXPECT_TRUE(first.setup);
    EXPECT_EQ(first.action.line, 3);
    // The write at 100 is shown only from the app's reload at 1000.
    ASSERT_EQ(played.stale.size(), 1u);
    EXPECT_EQ(played.stale[0].from.secondsSince1970, 100);
    EXPECT_EQ(played.stale[0].until.secondsSince1970, 1000);
    EXPECT_NE(played.stale[0].why.find("line 1"), std::string::npos);
}

// The host's own requests are bounded against a widget that asks ever more often; the app's
// reloads are as many as its log holds, and many at one moment are told in short.
TEST(TimelinePlaybackTest, OnlyTheHostsOwnRequestsAreBounded) {
    ScriptedStage everySecond(1);
    EXPECT_THROW(host::playback::playTimeline(span(0, 200000), {}, everySecond), host::InputError);
    ScriptedStage never(-1);
    std::vector<AppAction> actions;
    for (int i = 1; i <= 120000; ++i) actions.push_back(reload(i, i));
    for (int i = 0; i < 20; ++i) actions.push_back(write(150000, "b", 120001 + i));
    const auto played = host::playback::playTimeline(span(0, 200000), actions, never);
    EXPECT_EQ(played.requests, 120001);
    ASSERT_EQ(played.stale.size(), 1u);
    EXPECT_NE(played.stale[0].why.find("line 120008); 12 more of the app's actions"),
              std::string::npos)
        << played.stale[0].why;
}

TEST(TimelinePlaybackTest, ALateHostAndAWidgetThatNeverReloads) {
    {
        ScriptedStage stage(1800);
        const auto got = requests(host::playback::playTimeline(span(0, 5000, 600), {}, stage));
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[1].at, 2400);
        EXPECT_EQ(got[2].at, 4800);
    }
    {
        ScriptedStage stage(-1);
        const auto played = host::playback::playTimeline(span(0, 5000), {write(60, "a", 1)}, stage);
        ASSERT_EQ(requests(played).size(), 1u);
        EXPECT_FALSE(std::get<TimelineRequested>(played.events.front()).next);
        ASSERT_EQ(played.stale.size(), 1u);
        EXPECT_TRUE(played.stale[0].open);
        EXPECT_EQ(played.stale[0].until.secondsSince1970, 5000);
    }
}

TEST(TimelinePlaybackTest, EachNewDayIsAnEventBeforeTheRequestsOfThatMoment) {
    ScriptedStage stage(3600 * 6);
    const auto played = host::playback::playTimeline(span(3600 * 20, 86400 * 2 + 1), {}, stage);
    std::vector<double> days;
    for (const auto& e : played.events)
        if (const auto* d = std::get_if<DayBegan>(&e)) days.push_back(d->at.secondsSince1970);
    EXPECT_EQ(days, (std::vector<double>{86400, 86400 * 2}));
}

}  // namespace

// ---- The reload budget ------------------------------------------------------------------------

struct Budgeted {
    double at;
    std::string trigger;
    double asked;  // the reload date it answers (its own time for the start and the app)
    bool counted, deferred;
};

// A provider asking every 15 minutes (96 a day), played for two days under a budget of 40.
std::vector<Budgeted> budgetedDay(std::uint64_t seed, const std::vector<AppAction>& actions = {}) {
    ScriptedStage stage(900);
    auto s = span(0, 2 * 86400);
    s.budget = host::playback::Budget{40, seed};
    std::vector<Budgeted> out;
    double reloadDate = 0;
    for (const auto& e : host::playback::playTimeline(s, actions, stage).events)
        if (const auto* r = std::get_if<TimelineRequested>(&e)) {
            const double asked = r->trigger == "reload date" ? reloadDate : r->at.secondsSince1970;
            out.push_back({r->at.secondsSince1970, r->trigger, asked, r->counted, r->deferred});
            reloadDate = r->timeline.policy.date.secondsSince1970;
        }
    return out;
}

TEST(TimelinePlaybackTest, ABudgetedDayKeepsToTheBudgetsModel) {
    const auto day = budgetedDay(7);
    ASSERT_FALSE(day.empty());
    std::vector<double> counted;
    int deferred = 0;
    for (std::size_t i = 0; i < day.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = day[i];
        EXPECT_TRUE(r.counted);
        // At or after the reload date; within the jitter unless the budget put it off.
        EXPECT_GE(r.at, r.asked);
        if (!r.deferred) {
            EXPECT_LE(r.at - r.asked, host::playback::kBudgetJitterSeconds);
        }
        // Never more than the budget in the 24 hours up to any request...
        const auto inWindow = std::count_if(counted.begin(), counted.end(),
                                            [&](double c) { return c > r.at - 86400; });
        EXPECT_LT(inWindow, 40);
        // ...and a deferred one comes the moment the oldest counted reload leaves the window.
        if (r.deferred) {
            ++deferred;
            const auto oldest = *std::find_if(counted.begin(), counted.end(),
                                              [&](double c) { return c >= r.at - 86400; });
            EXPECT_DOUBLE_EQ(r.at, oldest + 86400);
        }
        counted.push_back(r.at);
    }
    // 96 dates a day against 40: the first day spends the budget in its first ten hours or so.
    EXPECT_GT(deferred, 0);
    EXPECT_GE(day.size(), 80u);
    EXPECT_LE(day.size(), 81u);
}

TEST(TimelinePlaybackTest, TheSameSeedPlaysTheSameDayAndTheAppsReloadsAreNotCounted) {
    const auto a = budgetedDay(7), b = budgetedDay(7), c = budgetedDay(8);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].at, b[i].at) << i;
    bool differs = a.size() != c.size();
    for (std::size_t i = 0; !differs && i < a.size(); ++i) differs = a[i].at != c[i].at;
    EXPECT_TRUE(differs) << "another seed, another jitter";

    // Late in the first day the budget is spent; the app still gets its reload at once, uncounted.
    const auto withApp = budgetedDay(7, {reload(20 * 3600, 1)});
    const auto app = std::find_if(withApp.begin(), withApp.end(),
                                  [](const Budgeted& r) { return r.trigger == "app"; });
    ASSERT_NE(app, withApp.end());
    EXPECT_EQ(app->at, 20 * 3600);
    EXPECT_FALSE(app->counted);
    EXPECT_FALSE(app->deferred);
}
