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
#include "platform/host/draw/draw_options.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"
#include "platform/host/store/plist_store.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/host/store/virtual_host.hpp"
#include "platform/widgetkit/activity_push.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host {

namespace {

constexpr const char* kFamilies[] = {"systemSmall", "systemMedium", "accessoryCircular"};

constexpr const char* kPageStyle =
    ".row{display:flex;flex-wrap:wrap;gap:20px;align-items:flex-end}\n"
    "figcaption{color:#bbb;font-size:12px;margin-top:6px}\n"
    "table.variants{border-collapse:collapse}\n"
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

class Gallery {
  public:
    Gallery(std::filesystem::path dir, DrawOptions options)
        : dir_(std::move(dir)), options_(options) {}

    Figure save(const std::string& name, const std::string& caption, const Picture& picture) {
        const std::string file = name + fileExtension(options_.format);
        savePicture((dir_ / file).string(), picture);
        ++count_;
        return {file, caption, picture.points.width};
    }
    // Written by a drawing thread: the picture is saved at once so that none is kept in memory;
    // the caller counts the figures it gets back.
    Figure saveAside(const std::string& name, const std::string& caption,
                     const Picture& picture) const {
        const std::string file = name + fileExtension(options_.format);
        savePicture((dir_ / file).string(), picture);
        return {file, caption, picture.points.width};
    }
    void counted(std::size_t n) { count_ += n; }
    const DrawOptions& options() const { return options_; }
    std::size_t count() const { return count_; }

  private:
    std::filesystem::path dir_;
    DrawOptions options_;
    std::size_t count_ = 0;
};

// The widget's figures for whatever the store holds now, in every family.
std::vector<Figure> widgetFigures(Gallery& gallery, const widgetkit::HostStaticWidget& widget,
                                  const std::string& prefix, const std::string& caption) {
    std::vector<Figure> figures;
    for (const char* name : kFamilies) {
        const auto family = widgetkit::WidgetFamily::named(name);
        widgetkit::TimelineProviderContext ctx;
        ctx.family = family;
        const auto timeline = requestTimeline(widget, ctx);
        widgetkit::EnvironmentScope scope({family});
        const Picture picture =
            drawWidget(widget.content(firstEntry(timeline)), family, gallery.options());
        figures.push_back(gallery.save(prefix + "-" + name, caption + " · " + name, picture));
    }
    return figures;
}

// Each example day written by the phone app for today, into a container of its own.
Section exampleDays(Gallery& gallery, const widgetkit::HostStaticWidget& widget,
                    const widgetkit::HostAppSide& app) {
    const auto calendar = foundation::Calendar::current();
    const auto today = static_cast<std::int64_t>(
        calendar.startOfDay(foundation::Date::now()).timeIntervalSince1970());
    Section section{
        "Example days", "Written by the phone app for today, then read by the widget", {}};
    TemporaryContainer container(app.suite);
    for (const auto& day : app.exampleDays) {
        writeStoreValue(container.plist(), app.recordKey, day.record(today), StoredKind::data);
        for (auto& f : widgetFigures(gallery, widget, "day-" + day.name, day.caption))
            section.figures.push_back(std::move(f));
    }
    return section;
}

struct StateInput {
    std::string name, caption;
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
        if (!delivery) throw InputError(caption + ": " + delivery.error().description());
        read.push_back({name, caption, *delivery});
    }
    return read;
}

std::vector<Section> activitySections(Gallery& gallery, const widgetkit::HostActivityWidget& widget,
                                      const std::vector<StateInput>& states) {
    std::vector<Section> sections;
    for (const auto& [name, caption, delivery] : states) {
        widgetkit::HostActivityContext context{
            delivery.attributes ? *delivery.attributes : widget.defaultAttributes(),
            delivery.state};
        Section section{"Live activity: " + caption, delivery.state.json, {}};
        for (auto presentation : kActivityPresentations) {
            if (inIsland(presentation) && !gallery.options().device->dynamicIsland) continue;
            const auto content = activityPresentationContent(widget, context, presentation);
            const std::string p(toString(presentation));
            section.figures.push_back(gallery.save("activity-" + name + "-" + p, p,
                                                   drawActivity(content, gallery.options())));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

// One picture of the matrix: what it shows and how the phone is set up.
struct VariantJob {
    std::size_t row, column;
    std::string name, caption;
    DrawOptions options;
};

struct VariantInputs {
    const widgetkit::HostStaticWidget* widget = nullptr;
    std::optional<widgetkit::HostEntry> entries[3];  // one per family, in kFamilies order
    const widgetkit::HostActivityWidget* activity = nullptr;
    std::optional<widgetkit::HostActivityContext> context;
};

Picture drawVariant(const VariantInputs& in, const VariantJob& job) {
    constexpr std::size_t kFamilyCount = std::size(kFamilies);
    if (job.column < kFamilyCount) {
        const auto family = widgetkit::WidgetFamily::named(kFamilies[job.column]);
        widgetkit::EnvironmentScope scope({family});
        return drawWidget(in.widget->content(*in.entries[job.column]), family, job.options);
    }
    const auto presentation = job.column == kFamilyCount ? ActivityPresentation::lockScreen
                                                         : ActivityPresentation::compact;
    return drawActivity(activityPresentationContent(*in.activity, *in.context, presentation),
                        job.options);
}

// Each family, the lock-screen banner and the compact island in each rendering mode and colour
// scheme at four text sizes, then the default look on every phone class. The pictures are drawn
// on every core, each saved as soon as it is drawn.
Matrix variantsMatrix(Gallery& gallery, const VariantInputs& in) {
    Matrix matrix{"Variants",
                  "Rows: how the phone is set up; lock-screen accessories are always vibrant, "
                  "over the wallpaper. Columns: each family and live-activity form.",
                  {},
                  {}};
    for (const char* f : kFamilies) matrix.columns.emplace_back(f);
    if (in.activity) {
        matrix.columns.emplace_back("lockScreen");
        matrix.columns.emplace_back("compact island");
    }

    const DrawOptions base = gallery.options();
    std::vector<std::pair<std::string, DrawOptions>> setups;
    std::vector<toolkit::WidgetRenderingMode> modes = {toolkit::WidgetRenderingMode::fullColor};
    // The tinted home screen exists from system 18.
    if (foundation::isPlatformVersionAtLeast(18, 0, 0))
        modes.push_back(toolkit::WidgetRenderingMode::accented);
    for (auto mode : modes)
        for (auto scheme : {toolkit::ColorScheme::dark, toolkit::ColorScheme::light})
            for (auto size :
                 {toolkit::DynamicTypeSize::xSmall, toolkit::DynamicTypeSize::large,
                  toolkit::DynamicTypeSize::xxxLarge, toolkit::DynamicTypeSize::accessibility5}) {
                DrawOptions o = base;
                o.appearance.renderingMode = mode;
                o.appearance.colorScheme = scheme;
                o.appearance.dynamicTypeSize = size;
                setups.emplace_back(std::string(toolkit::toString(mode)) + " · " +
                                        std::string(toolkit::toString(scheme)) + " · " +
                                        std::string(toolkit::toString(size)),
                                    o);
            }
    for (const auto& device : devices()) {
        DrawOptions o = base;
        o.device = &device;
        setups.emplace_back(device.name + " · " + screenName(device), o);
    }

    std::vector<VariantJob> jobs;
    for (std::size_t r = 0; r < setups.size(); ++r) {
        matrix.rows.push_back(
            {setups[r].first, std::vector<std::optional<Figure>>(matrix.columns.size())});
        for (std::size_t c = 0; c < matrix.columns.size(); ++c) {
            const DrawOptions& o = setups[r].second;
            if (c == std::size(kFamilies) + 1 && !o.device->dynamicIsland) continue;
            if (c < std::size(kFamilies) && !in.widget) continue;
            jobs.push_back({r, c,
                            "variant-" + std::to_string(r + 1) + "-" +
                                (c < std::size(kFamilies)    ? std::string(kFamilies[c])
                                 : c == std::size(kFamilies) ? std::string("lockScreen")
                                                             : std::string("compact")),
                            setups[r].first + " · " + matrix.columns[c], o});
        }
    }

    std::atomic<std::size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                const VariantJob& job = jobs[i];
                matrix.rows[job.row].cells[job.column] =
                    gallery.saveAside(job.name, job.caption, drawVariant(in, job));
            } catch (...) {
                std::lock_guard lock(failed);
                if (!failure) failure = std::current_exception();
                next = jobs.size();
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min<std::size_t>(cores, jobs.size()); ++t)
        threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    gallery.counted(jobs.size());
    return matrix;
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
    std::vector<std::string> states;
    std::string record;
    DrawChoice draw;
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
        declareDrawOptions(app, o->draw, {"png", "svg"});
    };
    c.run = [o](const Invocation& r) {
        if (o->out.empty()) throw UsageError("gallery needs --out DIR");
        const DrawOptions options = drawOptions(o->draw);
        const std::filesystem::path dir(o->out);
        const std::string storeCaption =
            o->record.empty() ? foundation::containerRoot().string() : "--record " + o->record;
        const PlayedRecord played(o->record, r.bundle.app);
        const auto source = recordSource(r.bundle.app);

        // Every input is read and decoded before anything is drawn.
        const auto all = r.bundle.widgets();
        const auto* activity = findActivityWidget(all);
        std::vector<StateInput> states;
        if (activity) states = readStates(*activity, r.bundle.app, o->states);

        // Drawn aside and moved in whole: a failure leaves a previous gallery as it was.
        std::optional<StagedFolder> staged;
        try {
            staged.emplace(dir);
        } catch (const std::runtime_error& e) {
            throw InputError(e.what());
        }

        Gallery gallery(staged->path(), options);
        std::vector<Section> sections;
        const widgetkit::HostStaticWidget* widget = nullptr;
        for (const auto& w : all)
            if (const auto* s = std::get_if<widgetkit::HostStaticWidget>(&w); s && !widget)
                widget = s;
        if (widget) {
            sections.push_back({"Today, from the store",
                                storeCaption + (source.fromStore ? "" : " · " + source.reason),
                                widgetFigures(gallery, *widget, "store", "Store")});
            sections.push_back(exampleDays(gallery, *widget, r.bundle.app));
        }
        // The variants show what the store holds today, and the first example state.
        VariantInputs variants;
        if (widget) {
            variants.widget = widget;
            for (std::size_t i = 0; i < std::size(kFamilies); ++i) {
                widgetkit::TimelineProviderContext ctx;
                ctx.family = widgetkit::WidgetFamily::named(kFamilies[i]);
                variants.entries[i] = firstEntry(requestTimeline(*widget, ctx));
            }
        }
        if (activity && !states.empty()) {
            variants.activity = activity;
            variants.context = widgetkit::HostActivityContext{
                states.front().delivery.attributes ? *states.front().delivery.attributes
                                                   : activity->defaultAttributes(),
                states.front().delivery.state};
        }
        if (activity) {
            for (auto& s : activitySections(gallery, *activity, states))
                sections.push_back(std::move(s));
        } else {
            sections.push_back(
                {"Live activity",
                 "Not offered on system " + foundation::operatingSystemVersion().text(),
                 {}});
        }

        const std::string settings = "System " + foundation::operatingSystemVersion().text() +
                                     " · " + options.device->name + " · time zone " +
                                     foundation::currentTimeZoneName();
        const Matrix matrix = variantsMatrix(gallery, variants);
        writeOutput((staged->path() / "index.html").string(),
                    galleryPage(sections, settings, matrix));
        try {
            staged->commit();
        } catch (const std::runtime_error& e) {
            throw InputError(e.what());
        }
        json::Value line{{"index", (dir / "index.html").string()}, {"images", gallery.count()}};
        if (widget) addSource(line, source);
        json::print(r.out, line);
        if (widget) noteSource(r.err, source);
        return 0;
    };
    return c;
}

}  // namespace host
