// Timelines, reload policies and the shape of a timeline provider.
#pragma once

#include <concepts>
#include <functional>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/foundation/json.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace widgetkit {

struct TimelineReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    foundation::Date date{};  // for `after`: the host asks again no earlier than this

    static TimelineReloadPolicy atEnd() { return {Kind::atEnd, {}}; }
    static TimelineReloadPolicy never() { return {Kind::never, {}}; }
    static TimelineReloadPolicy after(foundation::Date date) { return {Kind::after, date}; }
    bool operator==(const TimelineReloadPolicy&) const = default;
};

template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

// What the host tells a provider about the request.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemSmall();
    bool isPreview = false;
    double displayWidth = 0;
    double displayHeight = 0;
};

// An entry has a date; it can describe its other members for the host's inspection.
template <class E>
concept TimelineEntry = requires(const E& e, foundation::KeyedEncodingContainer& c) {
    { e.date } -> std::convertible_to<foundation::Date>;
    e.encode(c);
};

template <class P>
concept TimelineProvider =
    requires(const P& p, const TimelineProviderContext& ctx,
             std::function<void(typename P::Entry)> snapshotCompletion,
             std::function<void(Timeline<typename P::Entry>)> timelineCompletion) {
    requires TimelineEntry<typename P::Entry>;
    { p.placeholder(ctx) } -> std::same_as<typename P::Entry>;
    p.getSnapshot(ctx, snapshotCompletion);
    p.getTimeline(ctx, timelineCompletion);
};

}  // namespace widgetkit
