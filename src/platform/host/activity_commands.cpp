// The activity command: a delivered state shown in one of the live activity's presentations.
#include "platform/host/activity_commands.hpp"

#include <memory>

#include "platform/foundation/json.hpp"
#include "platform/host/command_table.hpp"
#include "platform/host/draw_options.hpp"
#include "platform/host/json_output.hpp"
#include "platform/host/screens.hpp"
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

namespace {

struct ActivityOptions {
    std::string state;
    std::string attributes;
    std::string presentation;
    std::string out;
    DrawChoice draw;
};

Command activityCommand() {
    auto o = std::make_shared<ActivityOptions>();
    Command c;
    c.path = "activity";
    c.synopsis =
        "--state FILE|- --presentation P [--attributes FILE|-]\n"
        "                              [--format tree|png|svg] [--out FILE] [--device D] [--scale "
        "1|2|3]";
    c.summary = "the live activity's tree for a state or push payload, or its picture";
    c.description =
        "Delivers a state to the bundle's live activity, as the host does, and prints the view "
        "tree\n"
        "of one of its presentations, or draws it as the phone shows it. A state that fails to\n"
        "decode ends the request with the decoder's error (exit 1).";
    c.footer =
        "Output: --format tree prints the view tree as JSON on stdout; png (at --scale) and svg\n"
        "write the presentation to --out FILE and print\n"
        "{\"wrote\":FILE,\"presentation\":P,\"format\":..,\"width\":PT,\"height\":PT}.\n"
        "'activity replay FILE' plays a file of push payloads (see 'help activity replay').\n";
    c.declare = [o](CLI::App& app) {
        app.add_option("--state", o->state,
                       "a JSON state object ({\"eaten\":1200,\"target\":2000,...}) or a push\n"
                       "payload ({\"aps\":{\"timestamp\":..,\"event\":\"update\",\n"
                       "\"content-state\":{...}}}; a \"start\" also carries \"attributes-type\"\n"
                       "and \"attributes\", an \"end\" shows its final state)")
            ->type_name("FILE|-");
        app.add_option("--attributes", o->attributes,
                       "the activity's attributes as a JSON object, when the state is not a\n"
                       "start payload (without either the activity gets empty attributes)")
            ->type_name("FILE|-");
        app.add_option("--presentation", o->presentation,
                       "lockScreen, expanded, compactLeading, compactTrailing or minimal")
            ->type_name("P")
            ->check(CLI::IsMember(activityPresentationNames()).description(""));
        declareDrawOptions(app, o->draw, {"tree", "png", "svg"});
        app.add_option("--out", o->out, "where the picture goes (png and svg)")->type_name("FILE");
    };
    c.run = [o](const Invocation& r) {
        if (o->state.empty()) throw UsageError("activity needs --state FILE or -");
        if (o->attributes == "-" && o->state == "-")
            throw UsageError("--state and --attributes cannot both read standard input");
        if (o->presentation.empty()) throw UsageError("activity needs --presentation");
        const auto presentation = *activityPresentationNamed(o->presentation);
        if (o->draw.format != "tree" && o->out.empty())
            throw UsageError("--format " + o->draw.format + " needs --out FILE");
        const DrawOptions draw = drawOptions(o->draw);
        if (inIsland(presentation) && !draw.device->dynamicIsland)
            throw InputError("the " + draw.device->name + " phone (" + screenName(*draw.device) +
                             ") has no Dynamic Island: a live activity shows on its lock screen "
                             "only");

        // Ask the bundle before reading anything: on systems without live activities there is
        // nobody to deliver to.
        const auto all = r.bundle.widgets();
        const auto& widget = activityWidget(all);

        auto delivery = widgetkit::readActivityDelivery(widget, readInputArgument(o->state));
        if (!delivery) throw InputError(decodingMessage(delivery.error()));

        widgetkit::HostActivityContext context{widget.defaultAttributes(), delivery->state};
        if (!o->attributes.empty()) {
            if (delivery->attributes)
                throw InputError(
                    "the start payload carries its own attributes; leave out --attributes");
            const auto bytes = readInputArgument(o->attributes);
            auto container = foundation::JSONDecoder().container(bytes);
            if (!container) throw InputError(decodingMessage(container.error()));
            auto attributes = widget.decodeAttributes(*container);
            if (!attributes) throw InputError(decodingMessage(attributes.error()));
            context.attributes = *attributes;
        } else if (delivery->attributes) {
            context.attributes = *delivery->attributes;
        }

        const auto content = activityPresentationContent(widget, context, presentation);
        if (o->draw.format == "tree") {
            r.out << activityTreeJSON(content) << "\n";
            return 0;
        }
        const Picture picture = drawActivity(content, draw);
        savePicture(o->out, picture);
        json::print(r.out,
                    json::pictureWritten(o->out, "presentation", o->presentation, o->draw.format,
                                         picture.points.width, picture.points.height));
        return 0;
    };
    return c;
}

}  // namespace

std::vector<Command> activityCommands() {
    return {activityCommand(), activityReplayCommand()};
}

}  // namespace host
