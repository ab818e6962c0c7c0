#include "platform/host/playback/timeline_playback.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <random>
#include <utility>

#include "platform/host/cli/cli.hpp"

namespace host::playback {

using foundation::Date;

namespace {

constexpr int kMaxRequests = 100000;
constexpr std::size_t kToldChanges = 8;
constexpr double kNever = std::numeric_limits<double>::infinity();

// The first moment of the local day after the one holding `t`. Days last 23 to 25 hours, so 30
// hours past the start of `t`'s day always lands in the next one.
Date dayAfter(const foundation::Calendar& calendar, Date t) {
    Date probe = calendar.startOfDay(t);
    for (int i = 0; i < 4; ++i) {
        probe = calendar.startOfDay(probe.addingTimeInterval(30 * 3600));
        if (probe > t) return probe;
    }
    return Date{kNever};
}

class Player {
  public:
    Player(const Span& span, Stage& stage, const EventSink& sink, const StaleSink& stale)
        : span_(span),
          stage_(stage),
          sink_(sink),
          staleSink_(stale),
          jitter_(span.budget ? span.budget->seed : 0) {}

    Playback run(AppActionSource& actions) && {
        for (const AppAction* a; (a = actions.peek()) != nullptr && a->at < span_.from;
             actions.pop()) {
            stage_.setTime(a->at);
            play(*a, /*setup=*/true);
        }
        std::optional<Date> request = span_.from;
        std::string trigger = "start";
        Date day = dayAfter(span_.calendar, span_.from);
        Date last = span_.from;
        while (true) {
            Date t{kNever};
            if (const AppAction* a = actions.peek()) t = std::min(t, a->at);
            if (request) t = std::min(t, *request);
            t = std::min(t, day);
            const auto switchAt = entrySwitchAfter(last);
            if (switchAt) t = std::min(t, *switchAt);
            if (t > span_.until) break;
            stage_.setTime(t);
            last = t;

            // What changed at this moment, in the order the phone sees it: the day, the app, the
            // host.
            std::vector<std::string> changes;
            if (t == day) {
                sink_(Event(std::in_place_type<DayBegan>, DayBegan{t}));
                changes.push_back("a new day began");
                day = dayAfter(span_.calendar, t);
            }
            // Many actions at one moment are told as the first few and how many more.
            std::size_t more = 0;
            for (const AppAction* a; (a = actions.peek()) != nullptr && a->at == t; actions.pop()) {
                play(*a, false);
                if (changes.size() < kToldChanges)
                    changes.push_back(describe(*a));
                else
                    ++more;
                if (a->kind == AppAction::Kind::reload) {
                    request = t;
                    trigger = "app";
                }
            }
            if (more > 0) changes.push_back(std::to_string(more) + " more of the app's actions");
            if (switchAt && *switchAt == t)
                changes.push_back("the timeline's next entry became current");
            if (request && *request == t && trigger != "app" && !roomAt(t)) {
                // The budget is spent: the reload waits for the oldest counted one to leave
                // the window.
                request = counted_.front().addingTimeInterval(kBudgetWindowSeconds);
                deferred_ = true;
                ++out_.deferred;
                if (open_) ++open_->deferrals;
            } else if (request && *request == t) {
                request = ask(t, trigger);
                trigger = "reload date";
                changes = {"the timeline's entry differs from a fresh snapshot"};
            }
            compare(t, changes);
        }
        if (open_) {
            open_->until = span_.until;
            open_->open = true;
            if (open_->until > open_->from) staleSink_(*open_);
            open_.reset();
        }
        return std::move(out_);
    }

  private:
    void play(const AppAction& a, bool setup) {
        if (a.kind != AppAction::Kind::reload) stage_.perform(a);
        ++out_.actions;
        sink_(Event(std::in_place_type<ActionPlayed>, ActionPlayed{a, setup}));
    }

    // With several entries the one shown changes at their dates; one entry stays until replaced.
    std::optional<Date> entrySwitchAfter(Date t) const {
        if (!timeline_ || timeline_->entries.size() < 2) return std::nullopt;
        std::optional<Date> soonest;
        for (const auto& e : timeline_->entries)
            if (e.date > t && (!soonest || e.date < *soonest)) soonest = e.date;
        return soonest;
    }

    // Whether the budget has room for a counted reload at `t`; always without a budget.
    bool roomAt(Date t) {
        if (!span_.budget) return true;
        while (!counted_.empty() &&
               !(counted_.front().addingTimeInterval(kBudgetWindowSeconds) > t))
            counted_.pop_front();
        return static_cast<int>(counted_.size()) < span_.budget->reloads;
    }

    // A timeline request at `t`; returns when the host asks next.
    std::optional<Date> ask(Date t, const std::string& trigger) {
        ++out_.requests;
        // The app's reloads are as many as its log holds; the host's own are bounded, so that a
        // widget whose reload dates come ever sooner cannot play without end.
        if (trigger != "app" && ++scheduled_ > kMaxRequests)
            throw InputError("more than " + std::to_string(kMaxRequests) +
                             " requests at reload dates: the widget asks to be reloaded too often "
                             "to play");
        timeline_ = stage_.requestTimeline(t);
        std::optional<Date> next;
        switch (timeline_->policy.kind) {
            case widgetkit::TimelineReloadPolicy::Kind::after:
                next = timeline_->policy.date.addingTimeInterval(span_.lateSeconds);
                break;
            case widgetkit::TimelineReloadPolicy::Kind::atEnd: {
                Date lastEntry = timeline_->entries.front().date;
                for (const auto& e : timeline_->entries) lastEntry = std::max(lastEntry, e.date);
                next = lastEntry.addingTimeInterval(span_.lateSeconds);
                break;
            }
            case widgetkit::TimelineReloadPolicy::Kind::never:
                break;
        }
        // A reload date that has already come would have the host ask without end: it waits for
        // the app instead.
        if (next && !(*next > t)) next.reset();
        TimelineRequested asked{t,          out_.requests,          trigger,
                                *timeline_, shownAt(*timeline_, t), next};
        if (span_.budget) {
            asked.counted = trigger != "app";
            if (asked.counted) counted_.push_back(t);
            if (trigger == "reload date" && due_ && *due_ < t) asked.due = due_;
            asked.deferred = std::exchange(deferred_, false) && asked.counted;
            due_ = next;
            // The host comes at the reload date or somewhat after it, never before.
            if (next)
                next = next->addingTimeInterval(static_cast<double>(
                    jitter_() % static_cast<std::uint64_t>(kBudgetJitterSeconds + 1)));
            asked.next = next;
        }
        sink_(Event(std::in_place_type<TimelineRequested>, std::move(asked)));
        return next;
    }

    // The provider asked afresh at `t`, against what is shown: the day rule applied anew.
    void compare(Date t, const std::vector<std::string>& changes) {
        const std::string fresh = stage_.freshMembers(t);
        const bool stale = shownAt(*timeline_, t).membersJSON != fresh;
        if (stale && !open_) {
            std::string why;
            for (const auto& c : changes) why += (why.empty() ? "" : "; ") + c;
            open_ = StaleSpan{t, t, why, false};
        } else if (!stale && open_) {
            open_->until = t;
            staleSink_(*open_);
            open_.reset();
        }
    }

    const Span& span_;
    Stage& stage_;
    const EventSink& sink_;
    const StaleSink& staleSink_;
    std::optional<widgetkit::HostTimeline> timeline_;
    std::optional<StaleSpan> open_;
    Playback out_;
    int scheduled_ = 0;  // requests at reload dates (and the first)
    // The budget's state: counted reloads of the last 24 hours, oldest first; the reload date
    // being answered; whether the next request was put off; the jitter's numbers.
    std::deque<Date> counted_;
    std::optional<Date> due_;
    bool deferred_ = false;
    std::mt19937_64 jitter_;
};

}  // namespace

const widgetkit::HostEntry& shownAt(const widgetkit::HostTimeline& timeline, Date t) {
    const auto& entries = timeline.entries;
    const widgetkit::HostEntry* shown = nullptr;
    for (const auto& e : entries)
        if (e.date <= t && (shown == nullptr || e.date >= shown->date)) shown = &e;
    if (shown == nullptr)
        shown = &*std::min_element(entries.begin(), entries.end(),
                                   [](const auto& a, const auto& b) { return a.date < b.date; });
    return *shown;
}

Playback playTimeline(const Span& span, AppActionSource& actions, Stage& stage,
                      const EventSink& events, const StaleSink& stale) {
    return Player(span, stage, events, stale).run(actions);
}

Playback playTimeline(const Span& span, const std::vector<AppAction>& actions, Stage& stage) {
    AppActionList list(actions);
    std::vector<Event> events;
    std::vector<StaleSpan> stale;
    const EventSink keep = [&](const Event& e) { events.push_back(e); };
    const StaleSink keepStale = [&](const StaleSpan& s) { stale.push_back(s); };
    Playback played = Player(span, stage, keep, keepStale).run(list);
    played.events = std::move(events);
    played.stale = std::move(stale);
    return played;
}

}  // namespace host::playback
