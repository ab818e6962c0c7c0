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
// the activity's own decoders; members not listed here ("alert", "stale-date", ...) are ignored.
struct ActivityPushPayload {
    ActivityPushEvent event;
    std::int64_t timestamp;  // seconds since 1970
    foundation::KeyedDecodingContainer contentState;
    // A start payload names the attributes type and carries the attributes; others may not.
    std::optional<std::string> attributesType;
    std::optional<foundation::KeyedDecodingContainer> attributes;
};

// Reads `payload`'s "aps" member: "timestamp" (an integer), "event" ("start", "update" or
// "end") and "content-state" (an object) are required, and a start also needs
// "attributes-type" (text) and "attributes" (an object).
foundation::Result<ActivityPushPayload> readActivityPushPayload(
    const foundation::KeyedDecodingContainer& payload);

// One state delivered to the host for `widget`'s activity.
struct HostActivityDelivery {
    std::optional<ActivityPushEvent> event;  // none for a bare state
    HostActivityValue state;
    std::optional<HostActivityValue> attributes;  // a start payload's
};

// `bytes` is a JSON object: a push payload when it has an "aps" member, otherwise the state
// itself. The state (and a start's attributes) are decoded by the widget's own decoders; a start
// for another attributes type is refused.
foundation::Result<HostActivityDelivery> readActivityDelivery(const HostActivityWidget& widget,
                                                              std::string_view bytes);

}  // namespace widgetkit
