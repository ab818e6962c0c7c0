// The bundle as the host holds it: its widgets, the phone app's side, and the requests the host
// makes of a widget's provider, each answered exactly once.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgetkit/activity_configuration.hpp"
#include "platform/widgetkit/host_app.hpp"
#include "platform/widgetkit/widget.hpp"

namespace host {

struct HostBundle {
    // Evaluates the bundle's body; called after the host's settings are applied, since what the
    // bundle offers depends on the running system version.
    std::function<std::vector<widgetkit::HostWidget>()> widgets;
    widgetkit::HostAppSide app;
    // The host program, started again as a worker for requests of another system version; empty:
    // the running program.
    std::filesystem::path program = {};
    // The program's name in its help, its messages and its manual.
    std::string name = "quillon-widgets";
};

// The static widget of `kind`, or the bundle's first; throws UsageError when there is none.
const widgetkit::HostStaticWidget& staticWidget(const std::vector<widgetkit::HostWidget>& all,
                                                const std::optional<std::string>& kind);
// The bundle's live-activity widget; throws InputError naming the system version when the bundle
// offers none.
const widgetkit::HostActivityWidget& activityWidget(const std::vector<widgetkit::HostWidget>& all);
// The same, or none.
const widgetkit::HostActivityWidget* findActivityWidget(
    const std::vector<widgetkit::HostWidget>& all);

// Throws UsageError naming the widget's families when it does not declare `name`.
widgetkit::WidgetFamily declaredFamily(const widgetkit::HostStaticWidget& widget,
                                       const std::string& name);

// The provider's answers. A provider must complete exactly once; anything else is InputError,
// `where` saying when it happened (empty, or " at T").
widgetkit::HostEntry requestSnapshot(const widgetkit::HostStaticWidget& widget,
                                     const widgetkit::TimelineProviderContext& context,
                                     const std::string& where = "");
widgetkit::HostTimeline requestTimeline(const widgetkit::HostStaticWidget& widget,
                                        const widgetkit::TimelineProviderContext& context,
                                        const std::string& where = "");

// The timeline's first entry; throws InputError when it has none.
const widgetkit::HostEntry& firstEntry(const widgetkit::HostTimeline& timeline,
                                       const std::string& where = "");

}  // namespace host
