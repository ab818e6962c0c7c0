// The host's live-activity command: a delivered state shown in one of the activity's presentations.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/cli.hpp"
#include "platform/host/commands.hpp"
#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/activity_configuration.hpp"

namespace host {

enum class ActivityPresentation { lockScreen, expanded, compactLeading, compactTrailing, minimal };

std::string_view toString(ActivityPresentation presentation);
std::optional<ActivityPresentation> activityPresentationNamed(std::string_view name);

// What one presentation shows: a single view, or for the expanded island its regions, which the
// host places itself. Renderers and the tree printer both start from this.
struct ActivityPresentationContent {
    ActivityPresentation presentation;
    toolkit::View view;                                           // all but expanded
    std::vector<widgetkit::DynamicIslandExpandedRegion> regions;  // expanded only
};

ActivityPresentationContent activityPresentationContent(
    const widgetkit::HostActivityWidget& widget, const widgetkit::HostActivityContext& context,
    ActivityPresentation presentation);

// The tree as JSON on one line: a view's tree as toolkit::toJson prints it, or for the expanded
// island {"type":"DynamicIslandExpanded","regions":[{"region":..,"priority":..,"content":..}]}.
std::string activityTreeJSON(const ActivityPresentationContent& content);

// The bundle's live-activity widget, if the bundle offers one.
const widgetkit::HostActivityWidget* activityWidget(const std::vector<widgetkit::HostWidget>& all);

// `quillon-widgets activity ...`; throws UsageError or InputError when the request fails.
int commandActivity(Arguments& args, const BundleWidgets& widgets, std::ostream& out);

}  // namespace host
