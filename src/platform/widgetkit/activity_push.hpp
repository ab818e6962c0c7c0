// Live-activity push payloads as the push service delivers them, and reading what the host is
// handed for an activity: a bare state object or such a payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/json.hpp"
#include "platform/widgetkit/activity_configuration.hpp"

namespace widgetkit {

enum class ActivityPushEvent { start, update, end };

std::string_view toString(ActivityPushEvent event);

// The "aps" member of a payload. The content state and attributes are left as containers for
// the activity's own decoders; members not listed here ("alert", ...) are ignored.
struct ActivityPushPayload {
    ActivityPushEvent event;
    std::int64_t timestamp;  // seconds since 1970
    foundation::KeyedDecodingContainer contentState;
    // A start payload names the attributes type and carries the attributes; others may not.
    std::optional<std::string> attributesType;
    std::optional<foundation::KeyedDecodingContainer> attributes;
    // Seconds since 1970 after which the state counts as out of date, and after which an ended
    // activity leaves the screen; each only when the payload gives it.
    std::optional<std::int64_t> staleDate;
    std::optional<std::int64_t> dismissalDate;
};

// Reads `payload`'s "aps" member: "timestamp" (an integer), "event" ("start", "update" or
// "end") and "content-state" (an object) are required, and a start also needs
// "attributes-type" (text) and "attributes" (an object). "stale-date" and "dismissal-date" are
// optional integers.
foundation::Result<ActivityPushPayload> readActivityPushPayload(
    const foundation::KeyedDecodingContainer& payload);

// One state delivered to the host for `widget`'s activity.
struct HostActivityDelivery {
    std::optional<ActivityPushEvent> event;  // none for a bare state
    HostActivityValue state;
    std::optional<HostActivityValue> attributes;  // a start payload's
    // A payload's timing; none for a bare state.
    std::optional<std::int64_t> timestamp;
    std::optional<std::int64_t> staleDate;
    std::optional<std::int64_t> dismissalDate;
};

// `bytes` is a JSON object: a push payload when it has an "aps" member, otherwise the state
// itself. The state (and a start's attributes) are decoded by the widget's own decoders; a start
// for another attributes type is refused.
foundation::Result<HostActivityDelivery> readActivityDelivery(const HostActivityWidget& widget,
                                                              std::string_view bytes);

}  // namespace widgetkit
