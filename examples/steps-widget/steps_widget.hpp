// The steps widget: today's steps against the goal, on the home screen (small) and the lock
// screen (accessory circular).
#pragma once

#include <functional>

#include "platform/foundation/date.hpp"
#include "platform/widgetkit/environment.hpp"
#include "platform/widgetkit/host_app.hpp"
#include "platform/widgetkit/widget.hpp"
#include "steps_record.hpp"

namespace steps {

struct StepsEntry {
    foundation::Date date;
    StepsRecord record;
    void encode(foundation::KeyedEncodingContainer& container) const;
};

struct StepsProvider {
    using Entry = StepsEntry;
    StepsEntry placeholder(const widgetkit::TimelineProviderContext& context) const;
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(StepsEntry)>& completion) const;
    // One entry, reloaded in 15 minutes.
    void getTimeline(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(widgetkit::Timeline<StepsEntry>)>& completion) const;
};

struct StepsWidget {
    widgetkit::StaticConfiguration<StepsProvider> body() const;
};

struct StepsBundle : widgetkit::WidgetBundle<StepsBundle> {
    StepsWidget body() const { return {}; }
};

// The bundle's widgets, evaluated now, and what the host plays of the phone app: its store, and
// example days for the gallery. Together, what the host program hands the host.
std::vector<widgetkit::HostWidget> bundleWidgets();
widgetkit::HostAppSide phoneApp();

}  // namespace steps
