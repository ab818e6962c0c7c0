// The static widget's commands: the bundle's widgets, the provider's answers, and renders.
#include <memory>

#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/draw_options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host {

namespace {

using widgetkit::HostStaticWidget;

// Every family the host knows; a widget answers only in the ones it declares.
const std::vector<std::string> kFamilyNames = {
    "systemSmall",       "systemMedium",         "systemLarge",    "systemExtraLarge",
    "accessoryCircular", "accessoryRectangular", "accessoryInline"};

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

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
        "{\"widgets\":[{\"kind\":K,\"displayName\":..,\"description\":..,\"families\":[..]}],\n"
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
        const PlayedRecord played(o->record, r.bundle.app);
        const auto all = r.bundle.widgets();
        const auto& w =
            staticWidget(all, o->kind.empty() ? std::nullopt : std::optional<std::string>(o->kind));
        auto ctx = contextFor(declaredFamily(w, o->family));
        if (which == "placeholder") {
            json::print(r.out, json::entry(w.placeholder(ctx)));
        } else if (which == "snapshot") {
            const auto source = recordSource(r.bundle.app);
            auto line = json::entry(requestSnapshot(w, ctx));
            addSource(line, source);
            json::print(r.out, line);
        } else {
            const auto source = recordSource(r.bundle.app);
            const auto timeline = requestTimeline(w, ctx);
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
    DrawChoice draw;
};

Command renderCommand() {
    auto o = std::make_shared<RenderOptions>();
    Command c;
    c.path = "render";
    c.synopsis =
        "--family F [--format tree|png|svg] [--out FILE] [--kind KIND] [--device D]\n"
        "                              [--scale 1|2|3] [--record FILE|-]";
    c.summary = "a fresh timeline entry in family F, as a tree or drawn";
    c.description =
        "Takes the entry of a fresh timeline, as the host does, and shows what the widget's\n"
        "content builder returns for it in family F, one of the families the widget declares.";
    c.footer =
        "Output: --format tree prints the view tree as JSON on stdout; png (at --scale) and svg\n"
        "write the widget as the phone shows it to --out FILE and print\n"
        "{\"wrote\":FILE,\"family\":F,\"format\":..,\"width\":PT,\"height\":PT,\n"
        "\"source\":\"store\",\"recordDay\":T} or \"source\":\"default\",\"reason\":..; a default "
        "or\n"
        "zeroed day is also named in one line on stderr.\n";
    c.declare = [o](CLI::App& app) {
        declareFamily(app, o->family, "the widget family, one the widget declares");
        app.get_option("--family")->required();
        declareDrawOptions(app, o->draw, {"tree", "png", "svg"});
        app.add_option("--out", o->out, "where the picture goes (png and svg)")->type_name("FILE");
        app.add_option("--kind", o->kind, "the widget to draw (default the bundle's first)")
            ->type_name("KIND");
        declareRecordOption(app, o->record);
    };
    c.run = [o](const Invocation& r) {
        if (o->draw.format != "tree" && o->out.empty())
            throw UsageError("--format " + o->draw.format + " needs --out FILE");
        const auto draw = drawOptions(o->draw);
        const PlayedRecord played(o->record, r.bundle.app);
        const auto source = recordSource(r.bundle.app);
        const auto all = r.bundle.widgets();
        const auto& w =
            staticWidget(all, o->kind.empty() ? std::nullopt : std::optional<std::string>(o->kind));
        const auto family = declaredFamily(w, o->family);
        const auto timeline = requestTimeline(w, contextFor(family));
        const auto& entry = firstEntry(timeline);
        widgetkit::EnvironmentScope scope({family});
        const toolkit::View view = w.content(entry);
        if (o->draw.format == "tree") {
            r.out << toolkit::toJson(view) << "\n";
            noteSource(r.err, source);
            return 0;
        }
        const Picture picture = drawWidget(view, family, draw);
        savePicture(o->out, picture);
        auto line = json::pictureWritten(o->out, "family", o->family, o->draw.format,
                                         picture.points.width, picture.points.height);
        addSource(line, source);
        json::print(r.out, line);
        noteSource(r.err, source);
        return 0;
    };
    return c;
}

}  // namespace

void declareFamily(CLI::App& app, std::string& family, const std::string& what) {
    app.add_option("--family", family, what + "\n(" + listed(kFamilyNames) + ")")
        ->type_name("F")
        ->check(CLI::IsMember(kFamilyNames).description(""));
}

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
