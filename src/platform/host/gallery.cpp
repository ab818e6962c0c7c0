#include "platform/host/gallery.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <tuple>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/activity_commands.hpp"
#include "platform/host/file_io.hpp"
#include "platform/host/host_app.hpp"
#include "platform/host/plist_store.hpp"
#include "platform/host/screens.hpp"
#include "platform/widgetkit/activity_push.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host {

namespace {

using nlohmann::ordered_json;

// Days the phone app might have written, each as its record with today's date filled in.
struct ExampleDay {
    const char* name;
    const char* caption;
    std::int64_t values[8];
};
const ExampleDay kExampleDays[] = {
    {"nothing-eaten", "Nothing eaten yet", {0, 2000, 0, 150, 0, 70, 0, 250}},
    {"quarter", "A quarter of the goal eaten", {500, 2000, 45, 120, 30, 70, 100, 250}},
    {"over-goal", "Over the goal", {2500, 2000, 160, 150, 90, 70, 300, 250}},
    {"goal-zero", "Goals of 0", {300, 0, 20, 0, 10, 0, 30, 0}},
    {"negative-eaten", "Negative amounts eaten", {-50, 2000, -5, 150, 0, 70, 12, 250}},
    {"too-wide", "A figure too wide for the ring", {0, 123456789012, 45, 120, 30, 70, 100, 250}},
};
const char* kSnapshotKeys[] = {"caloriesConsumed", "caloriesGoal", "proteinsConsumed",
                               "proteinsGoal",     "fatsConsumed", "fatsGoal",
                               "carbsConsumed",    "carbsGoal"};

struct ExampleState {
    const char* name;
    const char* caption;
    const char* json;
};
const ExampleState kExampleStates[] = {
    {"midday", "1200 of 2000 eaten",
     R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})"},
    {"over-target", "Over the target",
     R"({"eaten":2500,"target":2000,"protein":150,"fat":90,"carbs":260})"},
    {"target-zero", "Target 0", R"({"eaten":0,"target":0,"protein":0,"fat":0,"carbs":0})"},
    {"negative", "Negative amounts",
     R"({"eaten":-100,"target":2000,"protein":-5,"fat":0,"carbs":12})"},
    {"too-wide", "A figure too wide for the ring",
     R"({"eaten":0,"target":98765432109,"protein":80,"fat":45,"carbs":130})"},
};

const char* kFamilies[] = {"systemSmall", "systemMedium", "accessoryCircular"};
const ActivityPresentation kPresentations[] = {
    ActivityPresentation::lockScreen, ActivityPresentation::expanded,
    ActivityPresentation::compactLeading, ActivityPresentation::compactTrailing,
    ActivityPresentation::minimal};

struct Figure {
    std::string file;
    std::string caption;
    double width;  // points, for the page's layout
};

struct Section {
    std::string title;
    std::string note;
    std::vector<Figure> figures;
};

class Gallery {
  public:
    Gallery(std::filesystem::path dir, DrawOptions options)
        : dir_(std::move(dir)), options_(options) {}

    Figure draw(const std::string& file, const std::string& caption, const Picture& picture) {
        savePicture((dir_ / file).string(), picture);
        return {file, caption, picture.points.width};
    }
    const char* extension() const { return fileExtension(options_.format); }
    const DrawOptions& options() const { return options_; }

  private:
    std::filesystem::path dir_;
    DrawOptions options_;
};

// The widget's figures for whatever the store under `root` holds, in every family.
std::vector<Figure> widgetFigures(Gallery& gallery, const widgetkit::HostStaticWidget& widget,
                                  const std::string& prefix, const std::string& caption) {
    std::vector<Figure> figures;
    for (const char* name : kFamilies) {
        const auto family = widgetkit::WidgetFamily::named(name);
        widgetkit::TimelineProviderContext ctx;
        ctx.family = family;
        std::optional<widgetkit::HostEntry> entry;
        widget.getTimeline(ctx, [&](widgetkit::HostTimeline t) {
            if (!t.entries.empty()) entry = t.entries.front();
        });
        if (!entry) throw InputError("the widget gave no timeline entry");
        widgetkit::EnvironmentScope scope({family});
        const Picture picture = drawWidget(widget.content(*entry), family, gallery.options());
        figures.push_back(gallery.draw(prefix + "-" + name + gallery.extension(),
                                       caption + " · " + name, picture));
    }
    return figures;
}

std::string page(const std::vector<Section>& sections, const std::string& settings) {
    std::ostringstream o;
    o << "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>Quillon widgets gallery</title>\n<style>\n"
         "body{margin:0;padding:24px;background:#2b2d33;color:#eee;font:14px/1.4 sans-serif}\n"
         "h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:28px 0 8px}\n"
         "p.note{color:#aaa;margin:0 0 8px}\n"
         ".row{display:flex;flex-wrap:wrap;gap:20px;align-items:flex-end}\n"
         "figure{margin:0}figcaption{color:#bbb;font-size:12px;margin-top:6px}\n"
         "img{display:block}\n</style>\n</head>\n<body>\n"
      << "<h1>Quillon widgets</h1>\n<p class=\"note\">" << htmlEscaped(settings) << "</p>\n";
    for (const auto& s : sections) {
        o << "<section>\n<h2>" << htmlEscaped(s.title) << "</h2>\n";
        if (!s.note.empty()) o << "<p class=\"note\">" << htmlEscaped(s.note) << "</p>\n";
        o << "<div class=\"row\">\n";
        for (const auto& f : s.figures)
            o << "<figure><img src=\"" << htmlEscaped(f.file) << "\" alt=\""
              << htmlEscaped(f.caption) << "\" width=\"" << std::lround(f.width)
              << "\"><figcaption>" << htmlEscaped(f.caption) << "</figcaption></figure>\n";
        o << "</div>\n</section>\n";
    }
    o << "</body>\n</html>\n";
    return o.str();
}

}  // namespace

int commandGallery(Arguments& args, const BundleWidgets& widgets, std::ostream& out) {
    if (args.flag("--help") || args.flag("-h")) {
        out << "usage: quillon-widgets gallery --out DIR [--state FILE ...] [--format png|svg]\n"
               "                               [--device D] [--scale 1|2|3] [host settings]\n\n"
               "Draws every widget family for the current store and for example days, and every\n"
               "live-activity presentation for example states and for each --state FILE (a state\n"
               "or a push payload), into DIR with an index.html that shows them all.\n\n"
            << HostSettings::help;
        return 0;
    }
    HostSettings::apply(args);
    auto outDir = args.option("--out");
    auto states = args.options("--state");
    auto format = args.option("--format").value_or("png");
    if (format == "tree" || (format != "png" && format != "svg"))
        throw UsageError("unknown --format " + format + " (png or svg)");
    const DrawOptions options = drawOptions(args, format);
    args.finish();
    if (!outDir || outDir->empty()) throw UsageError("gallery needs --out DIR");

    // Every input is read and decoded before anything is drawn.
    const auto all = widgets();
    const auto* activity = activityWidget(all);
    struct StateInput {
        std::string name, caption;
        widgetkit::HostActivityDelivery delivery;
    };
    std::vector<StateInput> stateInputs;
    if (activity != nullptr) {
        std::vector<std::tuple<std::string, std::string, std::string>> inputs;
        for (const auto& s : kExampleStates) inputs.emplace_back(s.name, s.caption, s.json);
        int n = 0;
        for (const auto& path : states)
            inputs.emplace_back("state-" + std::to_string(++n),
                                std::filesystem::path(path).filename().string(),
                                readInputArgument(path));
        for (const auto& [name, caption, bytes] : inputs) {
            auto delivery = widgetkit::readActivityDelivery(*activity, bytes);
            if (!delivery) throw InputError(caption + ": " + delivery.error().description());
            stateInputs.push_back({name, caption, *delivery});
        }
    }

    // Drawn aside and moved in whole: a failure leaves a previous gallery as it was.
    std::error_code ec;
    const std::filesystem::path dir(*outDir);
    std::optional<StagedFolder> staged;
    try {
        staged.emplace(dir);
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }

    Gallery gallery(staged->path(), options);
    std::vector<Section> sections;
    const widgetkit::HostStaticWidget* nutrition = nullptr;
    for (const auto& w : all)
        if (const auto* s = std::get_if<widgetkit::HostStaticWidget>(&w); s && !nutrition)
            nutrition = s;

    if (nutrition) {
        sections.push_back({"Today, from the store", foundation::containerRoot().string(),
                            widgetFigures(gallery, *nutrition, "store", "Store")});

        // Each example day is written by the phone app into a container of its own.
        const auto root = foundation::containerRoot();
        char pattern[] = "/tmp/quillon-gallery-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) throw InputError("cannot create a temporary container");
        const std::filesystem::path temp(made);
        const auto calendar = foundation::Calendar::current();
        const auto today = static_cast<std::int64_t>(
            calendar.startOfDay(foundation::Date::now()).timeIntervalSince1970());
        Section examples{
            "Example days", "Written by the phone app for today, then read by the widget", {}};
        try {
            foundation::setContainerRoot(temp);
            for (const auto& day : kExampleDays) {
                ordered_json record;
                for (int i = 0; i < 8; ++i) record[kSnapshotKeys[i]] = day.values[i];
                record["dateEpoch"] = today;
                writeStoreValue(foundation::UserDefaults::plistPath(temp, kHostAppSuite),
                                kHostAppSnapshotKey, record.dump(), StoredKind::data);
                for (auto& f : widgetFigures(gallery, *nutrition, std::string("day-") + day.name,
                                             day.caption))
                    examples.figures.push_back(std::move(f));
            }
        } catch (...) {
            foundation::setContainerRoot(root);
            std::filesystem::remove_all(temp, ec);
            throw;
        }
        foundation::setContainerRoot(root);
        std::filesystem::remove_all(temp, ec);
        sections.push_back(std::move(examples));
    }

    if (activity == nullptr) {
        sections.push_back({"Live activity",
                            "Not offered on system " + foundation::operatingSystemVersion().text(),
                            {}});
    } else {
        for (const auto& [name, caption, delivery] : stateInputs) {
            widgetkit::HostActivityContext context{
                delivery.attributes ? *delivery.attributes : activity->defaultAttributes(),
                delivery.state};
            Section section{"Live activity: " + caption, delivery.state.json, {}};
            for (auto presentation : kPresentations) {
                const auto content = activityPresentationContent(*activity, context, presentation);
                const std::string p(toString(presentation));
                section.figures.push_back(
                    gallery.draw("activity-" + name + "-" + p + gallery.extension(), p,
                                 drawActivity(content, options)));
            }
            sections.push_back(std::move(section));
        }
    }

    const std::string settings = "System " + foundation::operatingSystemVersion().text() + " · " +
                                 options.device->name + " · time zone " +
                                 foundation::currentTimeZoneName();
    writeOutput((staged->path() / "index.html").string(), page(sections, settings));
    try {
        staged->commit();
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }
    std::size_t count = 0;
    for (const auto& s : sections) count += s.figures.size();
    out << ordered_json{{"index", (dir / "index.html").string()}, {"images", count}}.dump() << "\n";
    return 0;
}

}  // namespace host
