#include "platform/host/commands.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/activity_commands.hpp"
#include "platform/host/activity_replay.hpp"
#include "platform/host/cli.hpp"
#include "platform/host/gallery.hpp"
#include "platform/host/host_app.hpp"
#include "platform/host/plist_store.hpp"
#include "platform/host/screens.hpp"
#include "platform/host/simulate.hpp"
#include "platform/host/time_text.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host {

using nlohmann::ordered_json;
using widgetkit::HostStaticWidget;
using widgetkit::HostWidget;

namespace {

constexpr const char* kUsage =
    "usage: quillon-widgets COMMAND [options]\n"
    "\n"
    "Plays the widget host for this extension on the command line.\n"
    "\n"
    "Commands:\n"
    "  widgets                      the bundle's widgets as the host sees them (JSON)\n"
    "  placeholder                  the nutrition widget's placeholder entry\n"
    "  snapshot                     the nutrition widget's snapshot entry\n"
    "  timeline                     the nutrition widget's timeline\n"
    "  render --family F --format tree|png|svg [--out FILE]\n"
    "                               a fresh timeline entry in family F, as a tree or drawn\n"
    "  activity --state FILE|- --presentation P --format tree\n"
    "                               the live activity's tree for a state or push payload\n"
    "  gallery --out DIR [--state FILE ...]\n"
    "                               every size and presentation drawn, with an index.html\n"
    "  simulate --from TIME --until TIME [--writes FILE] [--out DIR]\n"
    "                               the widget's timeline played over virtual time against the\n"
    "                               phone app's writes, with the spans it showed stale data\n"
    "  activity replay FILE [--out DIR]\n"
    "                               the live activity played from a file of push payloads\n"
    "  store write FILE|-           the phone app's side: store bytes as data\n"
    "  store write-string FILE|-    store the bytes as a string value (the wrong type)\n"
    "  store show                   the stored value and its type\n"
    "  store remove                 remove the stored value\n"
    "\n"
    "Run 'quillon-widgets COMMAND --help' for a command's options.\n";

struct Request {
    Arguments& args;
    const BundleWidgets& widgets;
    std::ostream& out;
};

std::string moment(foundation::Date date) {
    return formatMoment(date, foundation::Calendar::current());
}

ordered_json entryJSON(const widgetkit::HostEntry& entry) {
    ordered_json j;
    j["date"] = moment(entry.date);
    const auto members = ordered_json::parse(entry.membersJSON);
    for (const auto& [k, v] : members.items()) j[k] = v;
    return j;
}

const HostStaticWidget& staticWidget(const std::vector<HostWidget>& all,
                                     const std::optional<std::string>& kind) {
    for (const auto& w : all) {
        if (const auto* s = std::get_if<HostStaticWidget>(&w))
            if (!kind || s->kind == *kind) return *s;
    }
    throw UsageError(kind ? "the bundle has no widget of kind " + *kind
                          : "the bundle has no static widget");
}

widgetkit::TimelineProviderContext contextFor(const widgetkit::WidgetFamily& family) {
    widgetkit::TimelineProviderContext ctx;
    ctx.family = family;
    return ctx;
}

widgetkit::HostEntry freshTimelineEntry(const HostStaticWidget& w,
                                        const widgetkit::TimelineProviderContext& ctx) {
    std::optional<widgetkit::HostTimeline> got;
    w.getTimeline(ctx, [&](widgetkit::HostTimeline t) { got = std::move(t); });
    if (!got || got->entries.empty()) throw InputError("the widget gave no timeline entry");
    return got->entries.front();
}

bool wantsHelp(Arguments& args, std::ostream& out, const std::string& text) {
    if (!args.flag("--help") && !args.flag("-h")) return false;
    out << text << "\n" << HostSettings::help;
    return true;
}

int commandWidgets(Request& r) {
    if (wantsHelp(r.args, r.out,
                  "usage: quillon-widgets widgets [host settings]\n\nThe bundle's widgets as the "
                  "host sees them, as JSON."))
        return 0;
    HostSettings::apply(r.args);
    r.args.finish();
    ordered_json list = ordered_json::array();
    for (const auto& w : r.widgets()) {
        if (const auto* s = std::get_if<HostStaticWidget>(&w)) {
            ordered_json j;
            j["kind"] = s->kind;
            j["displayName"] = s->displayName.resolved();
            j["description"] = s->description.resolved();
            j["families"] = ordered_json::array();
            for (const auto& f : s->families) j["families"].push_back(f.name());
            list.push_back(j);
        } else if (const auto* a =
                       std::get_if<std::shared_ptr<const widgetkit::HostActivityWidget>>(&w)) {
            list.push_back(ordered_json{{"kind", nullptr}, {"activity", (*a)->attributesType}});
        }
    }
    r.out << ordered_json{{"widgets", list}}.dump() << "\n";
    return 0;
}

int commandProvider(Request& r, const std::string& which) {
    if (wantsHelp(
            r.args, r.out,
            "usage: quillon-widgets " + which +
                " [--kind KIND] [--family F] [host settings]\n\n"
                "Asks the nutrition widget's provider for its " +
                which +
                " and prints it as JSON.\n"
                "  --kind KIND   the widget to ask (default the bundle's first)\n"
                "  --family F    the family named in the request's context (default systemSmall)"))
        return 0;
    HostSettings::apply(r.args);
    auto kind = r.args.option("--kind");
    auto family = r.args.option("--family").value_or("systemSmall");
    r.args.finish();
    const auto all = r.widgets();
    const auto& w = staticWidget(all, kind);
    auto ctx = contextFor(widgetkit::WidgetFamily::named(family));
    if (which == "placeholder") {
        r.out << entryJSON(w.placeholder(ctx)).dump() << "\n";
    } else if (which == "snapshot") {
        ctx.isPreview = false;
        int calls = 0;
        w.getSnapshot(ctx, [&](widgetkit::HostEntry e) {
            ++calls;
            r.out << entryJSON(e).dump() << "\n";
        });
        if (calls != 1)
            throw InputError("the provider completed " + std::to_string(calls) + " times");
    } else {
        int calls = 0;
        w.getTimeline(ctx, [&](widgetkit::HostTimeline t) {
            ++calls;
            ordered_json j;
            j["entries"] = ordered_json::array();
            for (const auto& e : t.entries) j["entries"].push_back(entryJSON(e));
            ordered_json policy;
            switch (t.policy.kind) {
                case widgetkit::TimelineReloadPolicy::Kind::after:
                    policy["after"] = moment(t.policy.date);
                    break;
                case widgetkit::TimelineReloadPolicy::Kind::atEnd:
                    policy["atEnd"] = true;
                    break;
                case widgetkit::TimelineReloadPolicy::Kind::never:
                    policy["never"] = true;
                    break;
            }
            j["policy"] = policy;
            r.out << j.dump() << "\n";
        });
        if (calls != 1)
            throw InputError("the provider completed " + std::to_string(calls) + " times");
    }
    return 0;
}

int commandRender(Request& r) {
    if (wantsHelp(
            r.args, r.out,
            "usage: quillon-widgets render --family F --format tree|png|svg [--out FILE]\n"
            "                              [--kind KIND] [--device D] [--scale 1|2|3] [host "
            "settings]\n\n"
            "Takes the entry of a fresh timeline, as the host does, and shows what the widget's\n"
            "content builder returns for it in family F (systemSmall, systemMedium,\n"
            "accessoryCircular, or any other family name, which the widget does not declare):\n"
            "  --format tree   the view tree as JSON on stdout\n"
            "  --format png    the widget drawn as the phone shows it (default scale 3)\n"
            "  --format svg    the same as vector graphics\n"
            "  --out FILE      where the picture goes (required for png and svg)\n"
            "  --device D      the phone class: " +
                deviceNames() + " (default " + defaultDevice().name + ")"))
        return 0;
    HostSettings::apply(r.args);
    auto kind = r.args.option("--kind");
    auto family = r.args.option("--family");
    auto format = r.args.option("--format").value_or("tree");
    auto draw = drawOptions(r.args, format);
    auto outPath = r.args.option("--out");
    r.args.finish();
    if (!family) throw UsageError("render needs --family");
    if (family->empty()) throw UsageError("--family needs a name");
    if (format != "tree" && !outPath) throw UsageError("--format " + format + " needs --out FILE");
    const auto all = r.widgets();
    const auto& w = staticWidget(all, kind);
    const auto f = widgetkit::WidgetFamily::named(*family);
    const auto entry = freshTimelineEntry(w, contextFor(f));
    widgetkit::EnvironmentScope scope({f});
    const toolkit::View view = w.content(entry);
    if (format == "tree") {
        r.out << toolkit::toJson(view) << "\n";
        return 0;
    }
    const Picture picture = drawWidget(view, f, draw);
    savePicture(*outPath, picture);
    r.out << ordered_json{{"wrote", *outPath},
                          {"family", *family},
                          {"format", format},
                          {"width", picture.points.width},
                          {"height", picture.points.height}}
                 .dump()
          << "\n";
    return 0;
}

int commandStore(Request& r) {
    auto action = r.args.positional();
    const std::string help =
        "usage: quillon-widgets store write FILE|-        store the bytes as a data value\n"
        "       quillon-widgets store write-string FILE|- store the bytes as a string value\n"
        "       quillon-widgets store show                the stored value and its type\n"
        "       quillon-widgets store remove              remove the stored value\n\n"
        "Plays the phone app's side of the app-group store.\n"
        "  --suite NAME  the app group (default " +
        std::string(kHostAppSuite) +
        ")\n"
        "  --key KEY     the key (default " +
        std::string(kHostAppSnapshotKey) + ")";
    if (wantsHelp(r.args, r.out, help)) return 0;
    HostSettings::apply(r.args);
    auto suite = r.args.option("--suite").value_or(kHostAppSuite);
    auto key = r.args.option("--key").value_or(kHostAppSnapshotKey);
    if (!action) throw UsageError("store needs an action: write, write-string, show or remove");
    if (suite.empty() || suite.find('/') != std::string::npos || suite == "." || suite == "..")
        throw UsageError("--suite must be a plain name");
    const auto plist = foundation::UserDefaults::plistPath(foundation::containerRoot(), suite);
    try {
        if (*action == "write" || *action == "write-string") {
            auto file = r.args.positional();
            r.args.finish();
            if (!file) throw UsageError("store " + *action + " needs FILE or -");
            auto bytes = readInputArgument(*file);
            writeStoreValue(plist, key, bytes,
                            *action == "write" ? StoredKind::data : StoredKind::string);
            r.out << ordered_json{{"wrote", *action == "write" ? "data" : "string"},
                                  {"key", key},
                                  {"bytes", bytes.size()},
                                  {"suite", plist.string()}}
                         .dump()
                  << "\n";
        } else if (*action == "show") {
            r.args.finish();
            r.out << describeStoreValue(plist, key) << "\n";
        } else if (*action == "remove") {
            r.args.finish();
            bool removed = removeStoreValue(plist, key);
            r.out << ordered_json{{"removed", removed}, {"key", key}, {"suite", plist.string()}}
                         .dump()
                  << "\n";
        } else {
            throw UsageError("unknown store action " + *action +
                             " (write, write-string, show, remove)");
        }
    } catch (const std::runtime_error& e) {
        if (dynamic_cast<const UsageError*>(&e) || dynamic_cast<const InputError*>(&e)) throw;
        throw InputError(e.what());
    }
    return 0;
}

}  // namespace

int runHost(const std::vector<std::string>& argv, const BundleWidgets& widgets, std::ostream& out,
            std::ostream& err) {
    try {
        if (argv.empty()) {
            err << kUsage;
            return 2;
        }
        const std::string command = argv.front();
        if (command == "--help" || command == "-h" || command == "help") {
            out << kUsage << "\n" << HostSettings::help;
            return 0;
        }
        Arguments args(std::vector<std::string>(argv.begin() + 1, argv.end()));
        Request r{args, widgets, out};
        if (command == "widgets") return commandWidgets(r);
        if (command == "placeholder" || command == "snapshot" || command == "timeline")
            return commandProvider(r, command);
        if (command == "render") return commandRender(r);
        if (command == "store") return commandStore(r);
        if (command == "gallery") return commandGallery(args, widgets, out);
        if (command == "simulate") return commandSimulate(args, widgets, out);
        if (command == "activity" && argv.size() > 1 && argv[1] == "replay") {
            Arguments replay(std::vector<std::string>(argv.begin() + 2, argv.end()));
            return commandActivityReplay(replay, widgets, out);
        }
        if (command == "activity") return commandActivity(r.args, r.widgets, r.out);
        throw UsageError("unknown command " + command + " (try --help)");
    } catch (const UsageError& e) {
        err << "quillon-widgets: " << e.what() << "\n";
        return 2;
    } catch (const InputError& e) {
        err << "quillon-widgets: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "quillon-widgets: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace host
