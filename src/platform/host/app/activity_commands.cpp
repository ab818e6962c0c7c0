// The activity command: a delivered state shown in one of the live activity's presentations.
#include "platform/host/draw/presentations.hpp"

#include <memory>

#include "platform/foundation/json.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/accessibility.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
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
    OptionValues draw;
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
        declareOptions(app, OptionRow::Group::drawing, o->draw,
                       {"tree", "png", "svg", "accessibility"});
        app.add_option("--out", o->out, "where the picture goes (png and svg)")->type_name("FILE");
    };
    c.run = [o](const Invocation& r) {
        if (o->state.empty()) throw UsageError("activity needs --state FILE or -");
        if (o->attributes == "-" && o->state == "-")
            throw UsageError("--state and --attributes cannot both read standard input");
        if (o->presentation.empty()) throw UsageError("activity needs --presentation");
        const std::string format = o->draw.count("format") ? o->draw.at("format") : "tree";
        const bool read = format == "tree" || format == "accessibility";
        if (!read && o->out.empty()) throw UsageError("--format " + format + " needs --out FILE");
        const auto options = resolveOptions(r.settings, o->draw);
        const auto presentation = *activityPresentationNamed(o->presentation);
        if (inIsland(presentation) && !options.draw.device->dynamicIsland)
            throw InputError("the " + options.draw.device->name + " phone (" +
                             screenName(*options.draw.device) +
                             ") has no Dynamic Island: a live activity shows on its lock screen "
                             "only");
        // Ask the bundle before reading anything: on systems without live activities there is
        // nobody to deliver to.
        if (options.settings.osVersion == foundation::runningVersion()) {
            const auto all = r.bundle.widgets();
            activityWidget(all);
        }
        ActivitySubject subject{o->presentation, readInputArgument(o->state), std::nullopt};
        if (!o->attributes.empty()) subject.attributes = readInputArgument(o->attributes);
        const DrawRequest request{subject, options.settings, options.draw, !read, read};
        const DrawResult drawn = r.executor.execute(request);
        if (read) {
            r.out << (format == "tree" ? drawn.tree : accessibilityJSON(drawn.tree)) << "\n";
            return 0;
        }
        savePicture(o->out, *drawn.picture);
        json::print(
            r.out, json::pictureWritten(o->out, "presentation", o->presentation, format,
                                        drawn.picture->points.width, drawn.picture->points.height));
        return 0;
    };
    return c;
}

}  // namespace

std::vector<Command> activityCommands() {
    return {activityCommand(), activityReplayCommand()};
}

}  // namespace host
