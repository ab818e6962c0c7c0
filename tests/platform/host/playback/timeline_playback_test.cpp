// The timeline player on a stage of plain values: when the host asks, and when what it shows is
// stale.
#include "platform/host/playback/timeline_playback.hpp"

#include <gtest/gtest.h>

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
