// The activity command: a delivered state shown in one of the live activity's presentations.
#include "platform/host/draw/presentations.hpp"

#include <memory>

#include "platform/foundation/json.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/draw_options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/widgetkit/activity_push.hpp"

namespace host {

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
