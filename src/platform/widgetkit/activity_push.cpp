#include "platform/widgetkit/activity_push.hpp"

namespace widgetkit {

using foundation::DecodingError;
using foundation::KeyedDecodingContainer;
using foundation::Result;

std::string_view toString(ActivityPushEvent event) {
    switch (event) {
        case ActivityPushEvent::start:
            return "start";
        case ActivityPushEvent::update:
            return "update";
        case ActivityPushEvent::end:
            return "end";
    }
    return "update";
}

namespace {

constexpr std::string_view kAps = "aps";

Result<ActivityPushEvent> eventNamed(const std::string& name) {
    for (auto event : {ActivityPushEvent::start, ActivityPushEvent::update, ActivityPushEvent::end})
        if (toString(event) == name) return event;
    return DecodingError{DecodingError::Kind::dataCorrupted, "event",
                         "unknown event \"" + name + "\"; expected start, update or end"};
}

}  // namespace

Result<ActivityPushPayload> readActivityPushPayload(const KeyedDecodingContainer& payload) {
    auto aps = payload.nestedContainer(kAps);
    if (!aps) return aps.error();
    auto timestamp = aps->decodeInt64("timestamp");
    if (!timestamp) return timestamp.error();
    auto eventName = aps->decodeString("event");
    if (!eventName) return eventName.error();
    auto event = eventNamed(*eventName);
    if (!event) return event.error();
    auto contentState = aps->nestedContainer("content-state");
    if (!contentState) return contentState.error();

    ActivityPushPayload read{*event,       *timestamp,   *contentState, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt};
    // Optional, as the platform decodes them: absent or null is no date.
    for (auto [key, slot] : {std::pair{"stale-date", &read.staleDate},
                             std::pair{"dismissal-date", &read.dismissalDate}}) {
        auto seconds = aps->decodeInt64(key);
        if (seconds) {
            *slot = *seconds;
        } else if (seconds.error().kind != DecodingError::Kind::keyNotFound &&
                   seconds.error().kind != DecodingError::Kind::valueNotFound) {
            return seconds.error();
        }
    }
    if (*event == ActivityPushEvent::start) {
        auto type = aps->decodeString("attributes-type");
        if (!type) return type.error();
        auto attributes = aps->nestedContainer("attributes");
        if (!attributes) return attributes.error();
        read.attributesType = *type;
        read.attributes = *attributes;
    }
    return read;
}

Result<HostActivityDelivery> readActivityDelivery(const HostActivityWidget& widget,
                                                  std::string_view bytes) {
    auto root = foundation::JSONDecoder().container(bytes);
    if (!root) return root.error();
    if (!root->contains(kAps)) {
        auto state = widget.decodeState(*root);
        if (!state) return state.error();
        return HostActivityDelivery{std::nullopt, *state,       std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt};
    }

    auto payload = readActivityPushPayload(*root);
    if (!payload) return payload.error();
    HostActivityDelivery delivery{payload->event,     {},
                                  std::nullopt,       payload->timestamp,
                                  payload->staleDate, payload->dismissalDate};
    if (payload->attributes) {
        // Checked first: a state meant for another type of activity would only fail obscurely.
        if (*payload->attributesType != widget.attributesType)
            return DecodingError{DecodingError::Kind::dataCorrupted, "attributes-type",
                                 "the payload starts a " + *payload->attributesType + ", not a " +
                                     widget.attributesType};
        auto attributes = widget.decodeAttributes(*payload->attributes);
        if (!attributes) return attributes.error();
        delivery.attributes = *attributes;
    }
    auto state = widget.decodeState(payload->contentState);
    if (!state) return state.error();
    delivery.state = *state;
    return delivery;
}

}  // namespace widgetkit
