// The live activity's lifecycle as the platform applies pushes: start, update and end in order,
// stale and dismissal dates; a pure function from the pushes as they arrived to what was shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/widgetkit/activity_push.hpp"

namespace widgetkit {

// One push as it arrived: its number in the order of arrival (a line of a file) and what reading
// it gave.
struct ActivityArrival {
    int line;
    foundation::Result<HostActivityDelivery> delivery;
};

enum class ActivityOutcome { applied, ignored, failed };

// Why a push was not applied.
enum class ActivityIgnored {
    ended,           // the activity ended (on `relatedLine`)
    alreadyRunning,  // a start while it runs (started on `relatedLine`)
    notStarted,      // an update or end before any start
    notNewer,        // not newer than the push applied on `relatedLine` at `relatedTimestamp`
};

// What the platform did with one push.
struct ActivityStep {
    int line = 0;
    ActivityOutcome outcome = ActivityOutcome::applied;
    std::optional<ActivityPushEvent> event;  // none when it failed
    std::int64_t timestamp = 0;
    std::optional<ActivityIgnored> ignored;  // ignored: why
    int relatedLine = 0;
    std::int64_t relatedTimestamp = 0;
    std::optional<foundation::DecodingError> error;  // failed: the decoder's error
    std::optional<HostActivityDelivery> delivery;    // applied: the delivery
    HostActivityValue attributes;                    // applied: the activity's attributes in force
    // Whether the state shown after this push is past its stale date; none while nothing is shown.
    std::optional<bool> stale;
};

// A span in which the state applied on `line` was shown past its stale date.
struct ActivityStaleSpan {
    int line;
    std::int64_t from;
    std::optional<std::int64_t> until;  // none: still stale when the pushes ran out
    bool operator==(const ActivityStaleSpan&) const = default;
};

struct ActivityPlayback {
    std::vector<ActivityStep> steps;
    std::vector<ActivityStaleSpan> stale;
    bool ended = false;
    int applied = 0, ignored = 0, failed = 0;
};

// Applies the pushes in order of arrival, following one activity:
//  - nothing is applied before a start or after an end; a second start while it runs is ignored;
//  - an update or end not newer than the last push applied is ignored;
//  - the clock is the newest timestamp seen so far; the state shown is stale once the clock
//    reaches its stale date, until another state replaces it;
//  - an ended activity's last state stays until its dismissal date.
// A bare state (no push timing) fails: it is what the host hands a builder, not what the push
// service delivers. `defaultAttributes` are in force until a start brings its own.
ActivityPlayback playActivity(const std::vector<ActivityArrival>& arrivals,
                              const HostActivityValue& defaultAttributes);

// The same, one push at a time, for pushes read as they come: what it keeps does not grow with
// their number (only the stale spans, one for each state that went stale, are kept).
class ActivityReplay {
  public:
    explicit ActivityReplay(const HostActivityValue& defaultAttributes);
    ~ActivityReplay();
    ActivityReplay(const ActivityReplay&) = delete;
    ActivityReplay& operator=(const ActivityReplay&) = delete;

    ActivityStep arrive(const ActivityArrival& arrival);
    // The counts, the stale spans and whether it ended; no steps.
    ActivityPlayback finish() &&;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace widgetkit
