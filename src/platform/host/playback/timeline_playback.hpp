// The widget host's timeline played over virtual time: a request at the start, then one at each
// reload date the widget gave (or when the app asks), the phone app's actions at their times, a new
// local day at each midnight, and the spans in which the widget showed something other than what
// the store gave. A function from its inputs to a list of events; the effects (the clock, the
// store, the provider) are the stage's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"
#include "platform/host/playback/action_log.hpp"
#include "platform/host/playback/app_actions.hpp"
#include "platform/widgetkit/widget.hpp"

namespace host::playback {

// What the player asks of the host it plays.
class Stage {
  public:
    virtual ~Stage() = default;
    // Everything that follows happens at `at`.
    virtual void setTime(foundation::Date at) = 0;
    // The app's action reaches the store (a reload is the player's own affair).
    virtual void perform(const AppAction& action) = 0;
    // A timeline request of the widget's provider.
    virtual widgetkit::HostTimeline requestTimeline(foundation::Date at) = 0;
    // The members of the entry the provider would give now, to compare with what is shown.
    virtual std::string freshMembers(foundation::Date at) = 0;
};

// The host's reload budget: at most `reloads` counted reloads in any 24 hours; a reload comes at
// its reload date or up to kBudgetJitterSeconds after it, by a jitter drawn from `seed`. A reload
// the budget has no room for waits until the oldest counted one is 24 hours old. The app's own
// reloads (it asks from the foreground) are not counted.
struct Budget {
    int reloads = 0;
    std::uint64_t seed = 0;
};
inline constexpr double kBudgetWindowSeconds = 24 * 3600;
inline constexpr int kBudgetJitterSeconds = 300;

struct Span {
    foundation::Date from, until;
    double lateSeconds = 0;  // the host comes this long after each reload date
    foundation::Calendar calendar = foundation::Calendar::current();  // where days begin
    std::optional<Budget> budget = std::nullopt;  // none: every reload date is honoured exactly
};

// The app's action played; `setup` when it came before the span and only prepared the store.
struct ActionPlayed {
    AppAction action;
    bool setup = false;
};
struct DayBegan {
    foundation::Date at;
};
struct TimelineRequested {
    foundation::Date at;
    int number;           // 1, 2, ...
    std::string trigger;  // "start", "reload date" or "app"
    widgetkit::HostTimeline timeline;
    widgetkit::HostEntry shown;            // the entry shown from then on
    std::optional<foundation::Date> next;  // when the host asks next; none: only when the app asks
    // With a budget: the reload date this request answers, when it came later than that, and
    // whether the budget had no room for it at first; whether the budget counts it.
    std::optional<foundation::Date> due = std::nullopt;
    bool deferred = false;
    bool counted = true;
};
using Event = std::variant<ActionPlayed, DayBegan, TimelineRequested>;

struct StaleSpan {
    foundation::Date from, until;
    std::string why;
    bool open = false;  // still running at the end of the span
    int deferrals = 0;  // reloads the budget put off while it ran
};

struct Playback {
    // Kept only when the actions are given as a list.
    std::vector<Event> events;
    std::vector<StaleSpan> stale;
    int requests = 0;
    int actions = 0;
    int deferred = 0;  // reloads the budget put off
};

// Each event as it happens, and each stale span as it ends; what they refer to lasts only for
// the call.
using EventSink = std::function<void(const Event&)>;
using StaleSink = std::function<void(const StaleSpan&)>;

// `actions` come in time order (an AppActionLog hands them out so); each event goes to `events`
// and each stale span to `stale` as it happens: the result holds only the counts. Throws
// InputError when the widget asks to be reloaded too often to play.
Playback playTimeline(const Span& span, AppActionSource& actions, Stage& stage,
                      const EventSink& events, const StaleSink& stale);
// The same, for actions in a list, with the events and stale spans kept in the result.
Playback playTimeline(const Span& span, const std::vector<AppAction>& actions, Stage& stage);

// The entry the host shows at `t`: the latest one whose date has come, else the first.
const widgetkit::HostEntry& shownAt(const widgetkit::HostTimeline& timeline, foundation::Date t);

}  // namespace host::playback
