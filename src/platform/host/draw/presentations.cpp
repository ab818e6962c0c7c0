// The live activity's presentations: their names, what each shows for a state, and its tree.
#include "platform/host/draw/presentations.hpp"

#include <memory>

#include "platform/foundation/json.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/widgetkit/activity_push.hpp"

namespace host {

using widgetkit::HostActivityWidget;

std::string decodingMessage(const foundation::DecodingError& error) {
    if (error.kind == foundation::DecodingError::Kind::dataCorrupted && !error.detail.empty())
        return error.description() + " (" + error.detail + ")";
    return error.description();
}

std::string_view toString(ActivityPresentation presentation) {
    switch (presentation) {
        case ActivityPresentation::lockScreen:
            return "lockScreen";
        case ActivityPresentation::expanded:
            return "expanded";
        case ActivityPresentation::compact:
            return "compact";
        case ActivityPresentation::compactLeading:
            return "compactLeading";
        case ActivityPresentation::compactTrailing:
            return "compactTrailing";
        case ActivityPresentation::minimal:
            return "minimal";
    }
    return "lockScreen";
}

std::optional<ActivityPresentation> activityPresentationNamed(std::string_view name) {
    for (auto p : kActivityPresentations)
        if (toString(p) == name) return p;
    return std::nullopt;
}

std::vector<std::string> activityPresentationNames() {
    std::vector<std::string> names;
    for (auto p : kActivityPresentations) names.emplace_back(toString(p));
    return names;
}

ActivityPresentationContent activityPresentationContent(
    const HostActivityWidget& widget, const widgetkit::HostActivityContext& context,
    ActivityPresentation presentation) {
    ActivityPresentationContent out{presentation, {}, {}, {}};
    if (presentation == ActivityPresentation::lockScreen) {
        out.view = widget.content(context);
        return out;
    }
    const auto island = widget.dynamicIsland(context);
    switch (presentation) {
        case ActivityPresentation::expanded:
            out.regions = island.expanded();
            break;
        case ActivityPresentation::compact:
            out.view = island.compactLeading();
            out.trailing = island.compactTrailing();
            break;
        case ActivityPresentation::compactLeading:
            out.view = island.compactLeading();
            break;
        case ActivityPresentation::compactTrailing:
            out.view = island.compactTrailing();
            break;
        case ActivityPresentation::minimal:
            out.view = island.minimal();
            break;
        case ActivityPresentation::lockScreen:
            break;
    }
    return out;
}

std::string activityTreeJSON(const ActivityPresentationContent& content) {
    if (content.presentation == ActivityPresentation::compact) {
        return json::Value{{"type", "DynamicIslandCompact"},
                           {"leading", json::Value::parse(toolkit::toJson(content.view))},
                           {"trailing", json::Value::parse(toolkit::toJson(content.trailing))}}
            .dump();
    }
    if (content.presentation != ActivityPresentation::expanded)
        return toolkit::toJson(content.view);
    json::Value regions = json::Value::array();
    for (const auto& region : content.regions) {
        json::Value r;
        r["region"] = std::string(widgetkit::toString(region.position));
        r["priority"] = json::number(region.priority);
        r["content"] = json::Value::parse(toolkit::toJson(region.content));
        regions.push_back(std::move(r));
    }
    return json::Value{{"type", "DynamicIslandExpanded"}, {"regions", std::move(regions)}}.dump();
}

}  // namespace host
