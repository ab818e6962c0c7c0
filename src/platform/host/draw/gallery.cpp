// The gallery: every family and presentation, and the variants of the phone's setup, drawn into
// one page.
#include "platform/host/cli/command_table.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"
#include "platform/host/output/progress.hpp"
#include "platform/host/store/plist_store.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/host/store/virtual_host.hpp"
#include "platform/widgetkit/activity_push.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host {

namespace {

constexpr const char* kPageStyle =
    ".row{display:flex;flex-wrap:wrap;gap:20px;align-items:flex-end}\n"
    "figcaption{color:#bbb;font-size:12px;margin-top:6px}\n"
    "table.variants{border-collapse:collapse;width:100%}\n"
    ".variants img{max-width:100%;height:auto}\n"
    ".variants th,.variants td{padding:8px;text-align:left;vertical-align:middle;"
    "border-top:1px solid #333}\n"
    ".variants th{color:#bbb;font-size:12px;font-weight:normal}";

constexpr const char* kPageBody = R"({{#sections}}
<section>
<h2>{{title}}</h2>
{{#note}}<p class="note">{{note}}</p>{{/note}}
<div class="row">
{{#figures}}
<figure><img src="{{file}}" alt="{{caption}}" width="{{width}}"><figcaption>{{caption}}</figcaption></figure>
{{/figures}}
</div>
</section>
{{/sections}}
{{#matrix}}
<section>
<h2>{{title}}</h2>
<p class="note">{{note}}</p>
<table class="variants">
<tr><th></th>{{#columns}}<th>{{name}}</th>{{/columns}}</tr>
{{#rows}}
<tr><th>{{label}}</th>{{#cells}}<td>{{#file}}<img src="{{file}}" alt="{{caption}}" width="{{width}}">{{/file}}</td>{{/cells}}</tr>
{{/rows}}
</table>
</section>
{{/matrix}})";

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

// The variants matrix: a row per environment or phone class, a column per family and island
// form; a cell is empty where the row's phone has no such thing.
struct VariantRow {
    std::string label;
    std::vector<std::optional<Figure>> cells;
};

struct Matrix {
    std::string title;
    std::string note;
    std::vector<std::string> columns;
    std::vector<VariantRow> rows;
};

// One picture of the page: its request, its file and caption, and where it goes on the page.
struct Job {
    DrawRequest request;
    std::string name, caption;
    std::size_t section = 0;         // in the sections, or
    std::optional<std::size_t> row;  // in the matrix, at `column`
    std::size_t column = 0;
};

// The families the widget declares, in its order.
std::vector<std::string> familiesOf(const widgetkit::HostStaticWidget* widget) {
    std::vector<std::string> names;
    if (widget)
        for (const auto& f : widget->families) names.push_back(f.name());
    return names;
}

DrawRequest requestWith(const OptionValues& line, const OptionValues& own,
                        std::variant<WidgetSubject, ActivitySubject> subject) {
    const auto options = resolveOptions(line, own);
    return DrawRequest{std::move(subject), options.settings, options.draw, true, false};
}

// One row of the matrix: its setup, and which columns it shows (a setting of the lock screen
// leaves the home screen's sizes empty, StandBy shows the small size alone).
struct VariantSetup {
    std::string label;
    OptionValues values;
    enum class Shows { all, lockScreen, small } shows = Shows::all;
};

bool shows(const VariantSetup& setup, const std::string& column) {
    switch (setup.shows) {
        case VariantSetup::Shows::all:
            return true;
        case VariantSetup::Shows::lockScreen:
            return column.rfind("accessory", 0) == 0 || column == "lockScreen";
        case VariantSetup::Shows::small:
            return column == "systemSmall";
    }
    return true;
}

// The matrix's rows: each rendering mode the system has and each colour scheme at four text
// sizes, then the default look on every phone class, then StandBy by day and at night, the
// always-on display, Bold Text and a light wallpaper; all values from the options table. A
// setup the system or the phone does not have is left out.
std::vector<VariantSetup> variantSetups(const OptionValues& base, const OptionValues& line) {
    std::vector<VariantSetup> setups;
    const auto valuesOf = [](const char* name) { return optionNamed(name)->values(); };
    for (const auto& mode : valuesOf("rendering-mode")) {
        const auto withMode = withOption(base, "rendering-mode", mode);
        // A mode the system does not have (the tinted home screen before 18) is left out.
        try {
            requestWith(line, withMode, WidgetSubject{});
        } catch (const UsageError&) {
            continue;
        }
        for (const auto& scheme : valuesOf("color-scheme"))
            for (const char* size : {"xSmall", "large", "xxxLarge", "accessibility5"})
                setups.push_back({mode + " · " + scheme + " · " + size,
                                  withOption(withOption(withMode, "color-scheme", scheme),
                                             "dynamic-type", size)});
    }
    // Each phone class at its own scale, as that phone draws it, whatever --scale says.
    for (const auto& device : devices()) {
        OptionValues own = withOption(base, "device", device.name);
        own.erase("scale");
        setups.push_back({device.name + " · " + screenName(device), std::move(own)});
    }
    using Shows = VariantSetup::Shows;
    OptionValues alwaysOn = withOption(base, "always-on", "true");
    if (!resolveOptions(line, base).draw.device->alwaysOn)
        for (const auto& device : devices())
            if (device.alwaysOn) {
                alwaysOn = withOption(alwaysOn, "device", device.name);
                break;
            }
    const VariantSetup more[] = {
        {"StandBy", withOption(base, "location", "standBy"), Shows::small},
        {"StandBy at night", withOption(base, "location", "standByNight"), Shows::small},
        {"always-on · " + resolveOptions(line, alwaysOn).draw.device->name, alwaysOn,
         Shows::lockScreen},
        {"Bold Text", withOption(base, "bold-text", "true"), Shows::all},
        {"light wallpaper · #F2F2F2", withOption(base, "wallpaper", "#F2F2F2"), Shows::lockScreen},
    };
    for (const auto& setup : more) {
        try {
            requestWith(line, setup.values, WidgetSubject{});
        } catch (const UsageError&) {
            continue;
        }
        setups.push_back(setup);
    }
    return setups;
}

struct StateInput {
    std::string name, caption, bytes;
    widgetkit::HostActivityDelivery delivery;
};

// The example states and each --state file, read and decoded before anything is drawn.
std::vector<StateInput> readStates(const widgetkit::HostActivityWidget& widget,
                                   const widgetkit::HostAppSide& app,
                                   const std::vector<std::string>& states) {
    std::vector<std::tuple<std::string, std::string, std::string>> inputs;
    for (const auto& s : app.exampleStates) inputs.emplace_back(s.name, s.caption, s.json);
    int n = 0;
    for (const auto& path : states)
        inputs.emplace_back("state-" + std::to_string(++n),
                            std::filesystem::path(path).filename().string(),
                            readInputArgument(path));
    std::vector<StateInput> read;
    for (const auto& [name, caption, bytes] : inputs) {
        auto delivery = widgetkit::readActivityDelivery(widget, bytes);
        if (!delivery) throw InputError(caption + ": " + decodingMessage(delivery.error()));
        read.push_back({name, caption, bytes, *delivery});
    }
    return read;
}

mstch::map matrixMap(const Matrix& m) {
    mstch::array columns, rows;
    for (const auto& c : m.columns) columns.push_back(mstch::map{{"name", c}});
    for (const auto& r : m.rows) {
        mstch::array cells;
        for (const auto& cell : r.cells) {
            if (cell)
                cells.push_back(mstch::map{{"file", cell->file},
                                           {"caption", cell->caption},
                                           {"width", std::to_string(std::lround(cell->width))}});
            else
                cells.push_back(mstch::map{});
        }
        rows.push_back(mstch::map{{"label", r.label}, {"cells", std::move(cells)}});
    }
    return mstch::map{{"title", m.title},
                      {"note", m.note},
                      {"columns", std::move(columns)},
                      {"rows", std::move(rows)}};
}

std::string galleryPage(const std::vector<Section>& sections, const std::string& settings,
                        const std::optional<Matrix>& matrix = std::nullopt) {
    mstch::array list;
    for (const auto& s : sections) {
        mstch::array figures;
        for (const auto& f : s.figures)
            figures.push_back(mstch::map{{"file", f.file},
                                         {"caption", f.caption},
                                         {"width", std::to_string(std::lround(f.width))}});
        list.push_back(
            mstch::map{{"title", s.title}, {"note", s.note}, {"figures", std::move(figures)}});
    }
    return page::render(
        {"Quillon widgets gallery", "Quillon widgets", settings, kPageStyle, kPageBody,
         mstch::map{{"sections", std::move(list)},
                    {"matrix", matrix ? mstch::node(matrixMap(*matrix)) : mstch::node(false)}}});
}

struct GalleryOptions {
    std::string out;
    bool progress = false;
    std::vector<std::string> states;
    std::string record;
    OptionValues draw;
};

}  // namespace

Command galleryCommand() {
    auto o = std::make_shared<GalleryOptions>();
    Command c;
    c.path = "gallery";
    c.synopsis =
        "--out DIR [--state FILE ...] [--record FILE|-] [--format png|svg] [--device D]\n"
        "                              [--scale 1|2|3]";
    c.summary = "every size and presentation drawn, with an index.html";
    c.description =
        "Draws every widget family for the current store and for example days, and every\n"
        "live-activity presentation for example states and for each --state FILE (a state\n"
        "or a push payload), into DIR with an index.html that shows them all.";
    c.footer =
        "Output: {\"index\":DIR/index.html,\"images\":N,\"source\":\"store\",\"recordDay\":T}\n"
        "or \"source\":\"default\",\"reason\":.. for the store's section; a default or zeroed\n"
        "day there is also named in one line on stderr.\n";
    c.declare = [o](CLI::App& app) {
        app.add_option("--out", o->out, "the folder to draw into (required)")->type_name("DIR");
        app.add_option("--state", o->states, "a state or push payload to show as well (repeatable)")
            ->type_name("FILE");
        declareRecordOption(app, o->record);
        app.add_flag("--progress", o->progress,
                     "progress on stderr as plain lines, one per tenth\n"
                     "(on a terminal a line that updates shows without it)");
        declareOptions(app, OptionRow::Group::drawing, o->draw, {"png", "svg"});
    };
    c.run = [o](const Invocation& r) {
        if (o->out.empty()) throw UsageError("gallery needs --out DIR");
        const OptionValues& own = o->draw;
        const auto base = requestWith(r.settings, own, WidgetSubject{});
        const DrawOptions& options = base.draw;
        const std::filesystem::path dir(o->out);
        const std::string storeCaption =
            o->record.empty() ? foundation::containerRoot().string() : "--record " + o->record;
        std::optional<std::string> record;
        if (!o->record.empty()) record = readInputArgument(o->record);

        // Every input is read and decoded before anything is drawn.
        const auto all = r.bundle.widgets();
        const auto* activity = findActivityWidget(all);
        std::vector<StateInput> states;
        if (activity) states = readStates(*activity, r.bundle.app, o->states);
        const widgetkit::HostStaticWidget* widget = nullptr;
        for (const auto& w : all)
            if (const auto* s = std::get_if<widgetkit::HostStaticWidget>(&w); s && !widget)
                widget = s;
        const auto families = familiesOf(widget);

        // Drawn aside and moved in whole: a failure leaves a previous gallery as it was.
        std::optional<StagedFolder> staged;
        staged.emplace(dir);

        std::vector<Section> sections;
        std::vector<Job> jobs;
        const auto add = [&](std::variant<WidgetSubject, ActivitySubject> subject, std::string name,
                             std::string caption) {
            Job job{requestWith(r.settings, own, std::move(subject)),
                    std::move(name),
                    std::move(caption),
                    sections.size() - 1,
                    std::nullopt,
                    0};
            jobs.push_back(std::move(job));
        };
        if (widget) {
            sections.push_back({"Today, from the store", storeCaption, {}});
            for (const auto& f : families)
                add(WidgetSubject{f, "", record}, "store-" + f, "Store · " + f);
            sections.push_back({"Example days",
                                "Written by the phone app for today, then read by the widget",
                                {}});
            std::int64_t today;
            {
                const auto context = base.settings.context();
                const foundation::ContextScope scope(context);
                today = r.bundle.app.today();
            }
            for (const auto& day : r.bundle.app.exampleDays)
                for (const auto& f : families)
                    add(WidgetSubject{f, "", day.record(today)}, "day-" + day.name + "-" + f,
                        day.caption + " · " + f);
        }
        if (activity) {
            for (const auto& state : states) {
                sections.push_back(
                    {"Live activity: " + state.caption, state.delivery.state.json, {}});
                for (auto presentation : kActivityPresentations) {
                    if (inIsland(presentation) && !options.device->dynamicIsland) continue;
                    const std::string p(toString(presentation));
                    add(ActivitySubject{p, state.bytes, std::nullopt},
                        "activity-" + state.name + "-" + p, p);
                }
            }
        } else {
            sections.push_back(
                {"Live activity", "Not offered on system " + base.settings.osVersion.text(), {}});
        }

        // The variants show what the store holds today, and the first example state.
        Matrix matrix{"Variants",
                      "Rows: how the phone is set up; lock-screen accessories are always vibrant, "
                      "over the wallpaper. Columns: each family and live-activity form.",
                      {},
                      {}};
        for (const auto& f : families) matrix.columns.push_back(f);
        if (activity && !states.empty()) {
            matrix.columns.emplace_back("lockScreen");
            matrix.columns.emplace_back("compact island");
        }
        const auto setups = variantSetups(own, r.settings);
        for (std::size_t row = 0; row < setups.size(); ++row) {
            const auto& label = setups[row].label;
            const auto& setup = setups[row].values;
            matrix.rows.push_back(
                {label, std::vector<std::optional<Figure>>(matrix.columns.size())});
            for (std::size_t c = 0; c < matrix.columns.size(); ++c) {
                const std::string column = c < families.size()    ? families[c]
                                           : c == families.size() ? std::string("lockScreen")
                                                                  : std::string("compact");
                if (!shows(setups[row], column)) continue;
                std::variant<WidgetSubject, ActivitySubject> subject =
                    c < families.size()
                        ? std::variant<WidgetSubject, ActivitySubject>(
                              WidgetSubject{families[c], "", record})
                        : ActivitySubject{column, states.front().bytes, std::nullopt};
                Job job{requestWith(r.settings, setup, std::move(subject)),
                        "variant-" + std::to_string(row + 1) + "-" + column,
                        label + " · " + matrix.columns[c],
                        0,
                        row,
                        c};
                if (column == "compact" && !job.request.draw.device->dynamicIsland) continue;
                jobs.push_back(std::move(job));
            }
        }

        // Drawn on every core, each picture saved as soon as it is drawn.
        Progress progress(r.err, "gallery", jobs.size(), o->progress);
        std::optional<RecordSource> source;
        const std::function<Figure(std::size_t)> work = [&](std::size_t i) {
            const Job& job = jobs[i];
            const DrawResult drawn = r.executor.execute(job.request);
            const std::string file = job.name + fileExtension(options.format);
            savePicture((staged->path() / file).string(), *drawn.picture);
            if (i == 0 && drawn.source) source = drawn.source;
            return Figure{file, job.caption, drawn.picture->points.width};
        };
        const std::function<void(std::size_t, Figure*, std::exception_ptr)> deliver =
            [&](std::size_t i, Figure* figure, std::exception_ptr error) {
                progress.step();
                if (error) std::rethrow_exception(error);
                if (jobs[i].row)
                    matrix.rows[*jobs[i].row].cells[jobs[i].column] = std::move(*figure);
                else
                    sections[jobs[i].section].figures.push_back(std::move(*figure));
            };
        runInOrder(jobs.size(), work, deliver);
        progress.finish();
        if (widget && source && !source->fromStore) sections.front().note += " · " + source->reason;

        std::string zone;
        {
            const auto context = base.settings.context();
            const foundation::ContextScope scope(context);
            zone = foundation::currentTimeZoneName();
        }
        const std::string settings = "System " + base.settings.osVersion.text() + " · " +
                                     options.device->name + " · time zone " + zone;
        writeOutput((staged->path() / "index.html").string(),
                    galleryPage(sections, settings, matrix));
        staged->commit();
        json::Value line{{"index", (dir / "index.html").string()}, {"images", jobs.size()}};
        if (widget && source) addSource(line, *source);
        json::print(r.out, line);
        if (widget && source) noteSource(r.err, r.bundle.name, *source);
        return 0;
    };
    return c;
}

}  // namespace host
