#include "platform/host/activity_commands.hpp"

#include "platform/host/screens.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/foundation/os_version.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/widgetkit/activity_push.hpp"

namespace host {

using nlohmann::ordered_json;
using widgetkit::HostActivityWidget;

namespace {

constexpr ActivityPresentation kAllPresentations[] = {
    ActivityPresentation::lockScreen, ActivityPresentation::expanded,
    ActivityPresentation::compactLeading, ActivityPresentation::compactTrailing,
    ActivityPresentation::minimal};

constexpr const char* kHelp =
    "usage: quillon-widgets activity --state FILE|- [--attributes FILE|-]\n"
    "                                --presentation P --format tree|png|svg [--out FILE]\n"
    "                                [--device D] [--scale 1|2|3] [host settings]\n"
    "\n"
    "Delivers a state to the bundle's live activity, as the host does, and prints the view tree\n"
    "of one of its presentations, or draws it as the phone shows it.\n"
    "  --state FILE|-      a JSON state object ({\"eaten\":1200,\"target\":2000,...}) or a push\n"
    "                      payload ({\"aps\":{\"timestamp\":..,\"event\":\"update\",\n"
    "                      \"content-state\":{...}}}; a \"start\" also carries "
    "\"attributes-type\"\n"
    "                      and \"attributes\", an \"end\" shows its final state)\n"
    "  --attributes FILE|- the activity's attributes as a JSON object, when the state is not a\n"
    "                      start payload (without either the activity gets empty attributes)\n"
    "  --presentation P    lockScreen, expanded, compactLeading, compactTrailing or minimal\n"
    "  --format tree       the view tree as JSON on stdout\n"
    "  --format png|svg    the presentation drawn into --out FILE (PNG at --scale, default 3)\n"
    "  --device D          393x852 (default) or 430x932\n"
    "\n"
    "A state that fails to decode ends the request with the decoder's error (exit 1).\n"
    "\n"
    "       quillon-widgets activity replay FILE [--out DIR]\n"
    "plays a file of push payloads, one per line (see 'activity replay --help').\n";

// The decoder's own one-line description; a corrupted document also says what was wrong, since
// its key alone names nothing.
std::string decodingMessage(const foundation::DecodingError& error) {
    if (error.kind == foundation::DecodingError::Kind::dataCorrupted && !error.detail.empty())
        return error.description() + " (" + error.detail + ")";
    return error.description();
}

// Whole numbers print without a fraction, as in every other tree.
ordered_json wholeOrDouble(double value) {
    if (std::isfinite(value) && value == std::trunc(value) &&
        std::fabs(value) <= 9007199254740992.0)
        return static_cast<std::int64_t>(value);
    return value;
}

}  // namespace

std::string_view toString(ActivityPresentation presentation) {
    switch (presentation) {
        case ActivityPresentation::lockScreen:
            return "lockScreen";
        case ActivityPresentation::expanded:
            return "expanded";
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
    for (auto p : kAllPresentations)
        if (toString(p) == name) return p;
    return std::nullopt;
}

ActivityPresentationContent activityPresentationContent(
    const HostActivityWidget& widget, const widgetkit::HostActivityContext& context,
    ActivityPresentation presentation) {
    ActivityPresentationContent out{presentation, {}, {}};
    if (presentation == ActivityPresentation::lockScreen) {
        out.view = widget.content(context);
        return out;
    }
    const auto island = widget.dynamicIsland(context);
    switch (presentation) {
        case ActivityPresentation::expanded:
            out.regions = island.expanded();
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
    if (content.presentation != ActivityPresentation::expanded)
        return toolkit::toJson(content.view);
    ordered_json regions = ordered_json::array();
    for (const auto& region : content.regions) {
        ordered_json r;
        r["region"] = std::string(widgetkit::toString(region.position));
        r["priority"] = wholeOrDouble(region.priority);
        r["content"] = ordered_json::parse(toolkit::toJson(region.content));
        regions.push_back(std::move(r));
    }
    return ordered_json{{"type", "DynamicIslandExpanded"}, {"regions", std::move(regions)}}.dump();
}

const HostActivityWidget* activityWidget(const std::vector<widgetkit::HostWidget>& all) {
    for (const auto& w : all)
        if (const auto* a = std::get_if<std::shared_ptr<const HostActivityWidget>>(&w))
            return a->get();
    return nullptr;
}

int commandActivity(Arguments& args, const BundleWidgets& widgets, std::ostream& out) {
    if (args.flag("--help") || args.flag("-h")) {
        out << kHelp << "\n" << HostSettings::help;
        return 0;
    }
    HostSettings::apply(args);
    const auto statePath = args.option("--state");
    const auto attributesPath = args.option("--attributes");
    const auto presentationName = args.option("--presentation");
    const auto format = args.option("--format").value_or("tree");
    const DrawOptions draw = drawOptions(args, format);
    const auto outPath = args.option("--out");
    args.finish();
    if (!statePath) throw UsageError("activity needs --state FILE or -");
    if (attributesPath && *attributesPath == "-" && *statePath == "-")
        throw UsageError("--state and --attributes cannot both read standard input");
    if (!presentationName) throw UsageError("activity needs --presentation");
    const auto presentation = activityPresentationNamed(*presentationName);
    if (!presentation)
        throw UsageError("unknown --presentation " + *presentationName +
                         " (lockScreen, expanded, compactLeading, compactTrailing, minimal)");
    if (format != "tree" && !outPath) throw UsageError("--format " + format + " needs --out FILE");

    // Ask the bundle before reading anything: on systems without live activities there is
    // nobody to deliver to.
    const auto all = widgets();
    const auto* widget = activityWidget(all);
    if (!widget)
        throw InputError("the bundle offers no live activity on system version " +
                         foundation::operatingSystemVersion().text());

    auto delivery = widgetkit::readActivityDelivery(*widget, readInputArgument(*statePath));
    if (!delivery) throw InputError(decodingMessage(delivery.error()));

    widgetkit::HostActivityContext context{widget->defaultAttributes(), delivery->state};
    if (attributesPath) {
        if (delivery->attributes)
            throw InputError(
                "the start payload carries its own attributes; leave out --attributes");
        const auto bytes = readInputArgument(*attributesPath);
        auto container = foundation::JSONDecoder().container(bytes);
        if (!container) throw InputError(decodingMessage(container.error()));
        auto attributes = widget->decodeAttributes(*container);
        if (!attributes) throw InputError(decodingMessage(attributes.error()));
        context.attributes = *attributes;
    } else if (delivery->attributes) {
        context.attributes = *delivery->attributes;
    }

    const auto content = activityPresentationContent(*widget, context, *presentation);
    if (format == "tree") {
        out << activityTreeJSON(content) << "\n";
        return 0;
    }
    const Picture picture = drawActivity(content, draw);
    savePicture(*outPath, picture);
    out << ordered_json{{"wrote", *outPath},
                        {"presentation", *presentationName},
                        {"format", format},
                        {"width", picture.points.width},
                        {"height", picture.points.height}}
               .dump()
        << "\n";
    return 0;
}

}  // namespace host
