#include "platform/widgetkit/activity_lifecycle.hpp"

#include <algorithm>

namespace widgetkit {

namespace {

using foundation::DecodingError;

enum class Phase { waiting, running, ended };

// The state on screen: the push that applied it and its timing.
struct Shown {
    int line;
    std::int64_t appliedAt;  // the clock when it was applied
    std::optional<std::int64_t> staleDate;
};

class Lifecycle {
  public:
    explicit Lifecycle(HostActivityValue attributes) : attributes_(std::move(attributes)) {}

    ActivityStep arrive(const ActivityArrival& arrival) {
        std::optional<DecodingError> error;
        if (!arrival.delivery)
            error = arrival.delivery.error();
        else if (!arrival.delivery->event || !arrival.delivery->timestamp)
            error = DecodingError{DecodingError::Kind::keyNotFound, "aps", "not a push payload"};
        if (error) {
            ++out_.failed;
            ActivityStep step;
            step.line = arrival.line;
            step.outcome = ActivityOutcome::failed;
            step.error = error;
            return step;
        }
        const auto& delivery = *arrival.delivery;
        const auto event = *delivery.event;
        const std::int64_t timestamp = *delivery.timestamp;
        clock_ = clock_ ? std::max(*clock_, timestamp) : timestamp;

        ActivityStep step;
        step.line = arrival.line;
        step.event = event;
        step.timestamp = timestamp;
        if (phase_ == Phase::ended) {
            step.ignored = ActivityIgnored::ended;
            step.relatedLine = endLine_;
        } else if (event == ActivityPushEvent::start && phase_ == Phase::running) {
            step.ignored = ActivityIgnored::alreadyRunning;
            step.relatedLine = startLine_;
        } else if (event != ActivityPushEvent::start && phase_ == Phase::waiting) {
            step.ignored = ActivityIgnored::notStarted;
        } else if (event != ActivityPushEvent::start && timestamp <= lastTimestamp_) {
            step.ignored = ActivityIgnored::notNewer;
            step.relatedLine = shown_->line;
            step.relatedTimestamp = lastTimestamp_;
        }

        if (step.ignored) {
            ++out_.ignored;
            step.outcome = ActivityOutcome::ignored;
        } else {
            apply(arrival.line, event, timestamp, delivery);
            step.delivery = delivery;
            step.attributes = attributes_;
        }
        if (shown_ && !dismissed()) step.stale = shown_->staleDate && *shown_->staleDate <= *clock_;
        return step;
    }

    ActivityPlayback finish() && {
        if (shown_ && shown_->staleDate) {
            const std::int64_t from = std::max(*shown_->staleDate, shown_->appliedAt);
            // An ended activity leaves the screen at its dismissal date; until then, or with no
            // such date, its last state stays.
            if (phase_ == Phase::ended && dismissal_) {
                if (*dismissal_ > from) out_.stale.push_back({shown_->line, from, *dismissal_});
            } else {
                out_.stale.push_back({shown_->line, from, std::nullopt});
            }
        }
        out_.ended = phase_ == Phase::ended;
        return std::move(out_);
    }

  private:
    void apply(int line, ActivityPushEvent event, std::int64_t timestamp,
               const HostActivityDelivery& delivery) {
        ++out_.applied;
        if (shown_ && shown_->staleDate && *shown_->staleDate < *clock_) {
            const std::int64_t from = std::max(*shown_->staleDate, shown_->appliedAt);
            if (*clock_ > from) out_.stale.push_back({shown_->line, from, *clock_});
        }
        shown_ = Shown{line, *clock_, delivery.staleDate};
        lastTimestamp_ = timestamp;
        if (event == ActivityPushEvent::start) {
            phase_ = Phase::running;
            startLine_ = line;
            if (delivery.attributes) attributes_ = *delivery.attributes;
        } else if (event == ActivityPushEvent::end) {
            phase_ = Phase::ended;
            endLine_ = line;
            dismissal_ = delivery.dismissalDate;
        }
    }

    bool dismissed() const {
        return phase_ == Phase::ended && dismissal_ && clock_ && *clock_ >= *dismissal_;
    }

    HostActivityValue attributes_;
    Phase phase_ = Phase::waiting;
    int startLine_ = 0;
    int endLine_ = 0;
    std::int64_t lastTimestamp_ = 0;
    std::optional<std::int64_t> clock_;
    std::optional<std::int64_t> dismissal_;
    std::optional<Shown> shown_;
    ActivityPlayback out_;
};

}  // namespace

struct ActivityReplay::Impl : Lifecycle {
    using Lifecycle::Lifecycle;
};

ActivityReplay::ActivityReplay(const HostActivityValue& defaultAttributes)
    : impl_(std::make_unique<Impl>(defaultAttributes)) {}

ActivityReplay::~ActivityReplay() = default;

ActivityStep ActivityReplay::arrive(const ActivityArrival& arrival) {
    return impl_->arrive(arrival);
}

ActivityPlayback ActivityReplay::finish() && {
    return std::move(static_cast<Lifecycle&>(*impl_)).finish();
}

ActivityPlayback playActivity(const std::vector<ActivityArrival>& arrivals,
                              const HostActivityValue& defaultAttributes) {
    ActivityReplay replay(defaultAttributes);
    std::vector<ActivityStep> steps;
    for (const auto& arrival : arrivals) steps.push_back(replay.arrive(arrival));
    auto played = std::move(replay).finish();
    played.steps = std::move(steps);
    return played;
}

}  // namespace widgetkit
