// The static widget's commands: the bundle's widgets, the provider's answers, and renders.
#include <memory>

#include "platform/foundation/os_version.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/accessibility.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host {

namespace {

using widgetkit::HostStaticWidget;

widgetkit::TimelineProviderContext contextFor(const widgetkit::WidgetFamily& family) {
    widgetkit::TimelineProviderContext ctx;
    ctx.family = family;
    return ctx;
}

Command widgetsCommand() {
    Command c;
    c.path = "widgets";
    c.summary = "the bundle's widgets as the host sees them (JSON)";
    c.footer =
        "Output: "
        "{\"widgets\":[{\"kind\":K,\"displayName\":..,\"description\":..,\"families\":[..],\n"
        "           \"standByFamilies\":[..]}],\n"
        "         \"activities\":[{\"attributesType\":T}]}\n";
    c.declare = [](CLI::App&) {};
    c.run = [](const Invocation& r) {
        json::Value widgets = json::Value::array(), activities = json::Value::array();
        for (const auto& w : r.bundle.widgets()) {
            if (const auto* s = std::get_if<HostStaticWidget>(&w)) {
                json::Value j;
                j["kind"] = s->kind;
                j["displayName"] = s->displayName.resolved();
                j["description"] = s->description.resolved();
                j["families"] = json::Value::array();
                for (const auto& f : s->families) j["families"].push_back(f.name());
                // StandBy (system 17 and later) shows the small widgets among them.
                j["standByFamilies"] = json::Value::array();
                for (const auto& f : s->families)
                    if (f == widgetkit::WidgetFamily::systemSmall() &&
                        foundation::runningVersion().majorVersion >= 17)
                        j["standByFamilies"].push_back(f.name());
                widgets.push_back(std::move(j));
            } else if (const auto* a =
                           std::get_if<std::shared_ptr<const widgetkit::HostActivityWidget>>(&w)) {
                activities.push_back(json::Value{{"attributesType", (*a)->attributesType}});
            }
        }
        json::print(r.out, json::Value{{"widgets", std::move(widgets)},
                                       {"activities", std::move(activities)}});
        return 0;
    };
    return c;
}

struct ProviderOptions {
    std::string kind;
    std::string family = "systemSmall";
    std::string record;
};

Command providerCommand(const std::string& which, const std::string& summary,
                        const std::string& footer) {
    auto o = std::make_shared<ProviderOptions>();
    Command c;
    c.path = which;
    c.synopsis = "[--kind KIND] [--family F]" +
                 std::string(which == "placeholder" ? "" : " [--record FILE|-]");
    c.summary = summary;
    c.description = "Asks the widget's provider for its " + which + " and prints it as JSON.";
    c.footer = footer;
    c.declare = [o, which](CLI::App& app) {
        app.add_option("--kind", o->kind, "the widget to ask (default the bundle's first)")
            ->type_name("KIND");
        declareFamily(app, o->family,
                      "the family named in the request's context (default systemSmall)");
        if (which != "placeholder") declareRecordOption(app, o->record);
    };
    c.run = [o, which](const Invocation& r) {
        const std::optional<std::string> record =
            o->record.empty() ? std::nullopt : std::optional(readInputArgument(o->record));
        const auto all = r.bundle.widgets();
        const auto& w =
            staticWidget(all, o->kind.empty() ? std::nullopt : std::optional<std::string>(o->kind));
        auto ctx = contextFor(declaredFamily(w, o->family));
        if (which == "placeholder") {
            json::print(r.out, json::entry(w.placeholder(ctx)));
        } else if (which == "snapshot") {
            std::optional<widgetkit::HostEntry> entry;
            const auto source =
                askingProvider(r.bundle.app, record, [&] { entry = requestSnapshot(w, ctx); });
            auto line = json::entry(*entry);
            addSource(line, source);
            json::print(r.out, line);
        } else {
            std::optional<widgetkit::HostTimeline> asked;
            const auto source =
                askingProvider(r.bundle.app, record, [&] { asked = requestTimeline(w, ctx); });
            const auto& timeline = *asked;
            json::Value entries = json::Value::array();
            for (const auto& e : timeline.entries) entries.push_back(json::entry(e));
            json::Value line{{"entries", std::move(entries)},
                             {"policy", json::policy(timeline.policy)}};
            addSource(line, source);
            json::print(r.out, line);
        }
        return 0;
    };
    return c;
}

struct RenderOptions {
    std::string kind;
    std::string family;
    std::string out;
    std::string record;
    OptionValues draw;
};

Command renderCommand() {
    auto o = std::make_shared<RenderOptions>();
    Command c;
    c.path = "render";
    c.synopsis =
        "--family F [--format tree|png|svg|accessibility] [--out FILE] [--kind KIND] [--device D]\n"
        "                              [--scale 1|2|3] [--record FILE|-]";
    c.summary = "a fresh timeline entry in family F, as a tree or drawn";
    c.description =
        "Takes the entry of a fresh timeline, as the host does, and shows what the widget's\n"
        "content builder returns for it in family F, one of the families the widget declares.";
    c.footer =
        "Output: --format tree prints the view tree as JSON on stdout; accessibility prints what "
        "a\n"
        "screen reader reads, {\"elements\":[{\"label\":..,\"value\":..,\"traits\":[..]}]} in\n"
        "reading order; png (at --scale) and svg\n"
        "write the widget as the phone shows it to --out FILE and print\n"
        "{\"wrote\":FILE,\"family\":F,\"format\":..,\"width\":PT,\"height\":PT,\n"
        "\"source\":\"store\",\"recordDay\":T} or \"source\":\"default\",\"reason\":..; a default "
        "or\n"
        "zeroed day is also named in one line on stderr.\n";
    c.declare = [o](CLI::App& app) {
        declareFamily(app, o->family, "the widget family, one the widget declares");
        app.get_option("--family")->required();
        declareOptions(app, OptionRow::Group::drawing, o->draw,
                       {"tree", "png", "svg", "accessibility"});
        app.add_option("--out", o->out, "where the picture goes (png and svg)")->type_name("FILE");
        app.add_option("--kind", o->kind, "the widget to draw (default the bundle's first)")
            ->type_name("KIND");
        declareRecordOption(app, o->record);
    };
    c.run = [o](const Invocation& r) {
        const auto options = resolveOptions(r.settings, o->draw);
        const std::string format = o->draw.count("format") ? o->draw.at("format") : "tree";
        const bool read = format == "tree" || format == "accessibility";
        if (!read && o->out.empty()) throw UsageError("--format " + format + " needs --out FILE");
        WidgetSubject subject{o->family, o->kind, std::nullopt};
        if (!o->record.empty()) subject.record = readInputArgument(o->record);
        DrawRequest request{subject, options.settings, options.draw, !read, read};
        const DrawResult drawn = r.executor.execute(request);
        if (read) {
            r.out << (format == "tree" ? drawn.tree : accessibilityJSON(drawn.tree)) << "\n";
            noteSource(r.err, r.bundle.name, *drawn.source);
            return 0;
        }
        savePicture(o->out, *drawn.picture);
        auto line = json::pictureWritten(o->out, "family", o->family, format,
                                         drawn.picture->points.width, drawn.picture->points.height);
        addSource(line, *drawn.source);
        json::print(r.out, line);
        noteSource(r.err, r.bundle.name, *drawn.source);
        return 0;
    };
    return c;
}

}  // namespace

std::vector<Command> nutritionCommands() {
    return {widgetsCommand(),
            providerCommand("placeholder", "the widget's placeholder entry",
                            "Output: {\"date\":T, ...the entry's members}\n"),
            providerCommand("snapshot", "the widget's snapshot entry",
                            "Output: {\"date\":T, ...the entry's members, \"source\":\"store\",\n"
                            "         \"recordDay\":T} or \"source\":\"default\",\"reason\":..\n"),
            providerCommand("timeline", "the widget's timeline",
                            "Output: {\"entries\":[{\"date\":T,...}],\"policy\":{\"after\":T}|"
                            "{\"atEnd\":true}|{\"never\":true},\n"
                            "         \"source\":\"store\",\"recordDay\":T} or "
                            "\"source\":\"default\",\"reason\":..\n"),
            renderCommand()};
}

}  // namespace host
