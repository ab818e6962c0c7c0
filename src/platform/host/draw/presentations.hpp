// The live activity's presentations as the host shows them: their names, what each one shows for
// a delivered state, and its tree.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/activity_configuration.hpp"

namespace host {

// `compact` is the island as a person sees it: the leading and trailing views together around
// the sensor housing; `compactLeading` and `compactTrailing` are each view alone.
enum class ActivityPresentation {
    lockScreen,
    expanded,
    compact,
    compactLeading,
    compactTrailing,
    minimal
};

// Every presentation, in the order pages and outputs show them.
inline constexpr std::array<ActivityPresentation, 6> kActivityPresentations = {
    ActivityPresentation::lockScreen,      ActivityPresentation::expanded,
    ActivityPresentation::compact,         ActivityPresentation::compactLeading,
    ActivityPresentation::compactTrailing, ActivityPresentation::minimal};

// Shown in the Dynamic Island: every presentation but the lock screen's.
constexpr bool inIsland(ActivityPresentation presentation) {
    return presentation != ActivityPresentation::lockScreen;
}

std::string_view toString(ActivityPresentation presentation);
std::optional<ActivityPresentation> activityPresentationNamed(std::string_view name);
std::vector<std::string> activityPresentationNames();

// What one presentation shows: a single view, or for the expanded island its regions, which the
// host places itself. Renderers and the tree printer both start from this.
struct ActivityPresentationContent {
    ActivityPresentation presentation;
    toolkit::View view;                                           // all but expanded
    toolkit::View trailing;                                       // compact only
    std::vector<widgetkit::DynamicIslandExpandedRegion> regions;  // expanded only
};

ActivityPresentationContent activityPresentationContent(
    const widgetkit::HostActivityWidget& widget, const widgetkit::HostActivityContext& context,
    ActivityPresentation presentation);

// The tree as JSON on one line: a view's tree as toolkit::toJson prints it, or for the expanded
// island {"type":"DynamicIslandExpanded","regions":[{"region":..,"priority":..,"content":..}]},
// for the compact one {"type":"DynamicIslandCompact","leading":..,"trailing":..}.
std::string activityTreeJSON(const ActivityPresentationContent& content);

// The decoder's one-line description; a corrupted document also says what was wrong, since its
// key alone names nothing.
std::string decodingMessage(const foundation::DecodingError& error);

}  // namespace host
