#include "platform/host/cli/command_table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/time_text.hpp"
#include "platform/host/playback/action_log.hpp"
#include "platform/host/playback/simulate_report.hpp"
#include "platform/host/playback/timeline_playback.hpp"
#include "platform/host/store/plist_store.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/host/store/virtual_host.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host {

namespace {

using foundation::Date;

constexpr double kMaxSpanSeconds = 366.0 * 86400;

constexpr const char* kDescription =
    "Plays the widget over virtual time as the phone's host would: a timeline request\n"
    "at --from, then one at each reload date the previous timeline gave, up to and including\n"
    "--until. The phone app's actions from --writes are played at their times against a store in\n"
    "a temporary container, which starts empty. Nothing waits: the widget reads the time only\n"
    "from the host. --time-zone decides where each day begins.\n"
    "\n"
    "Each line of --writes is one of the phone app's actions, with \"at\" and one of:\n"
    "  {\"at\":T,\"snapshot\":{...}}  the record, written as data\n"
    "  {\"at\":T,\"bytes\":\"...\"}     any text, written as data\n"
    "  {\"at\":T,\"string\":\"...\"}    a string value (the wrong type)\n"
    "  {\"at\":T,\"remove\":true}     the value removed\n"
    "  {\"at\":T,\"reload\":true}     the app asks the host to reload now\n"
    "played in time order; at one moment the app's actions come before the host's request;\n"
    "actions before --from set up the store, those after --until are not played. The log need\n"
    "not be in time order: it is read whole, and a bad line refused, before anything is played,\n"
    "sorted in runs on a temporary file when it is long.";

constexpr const char* kFooter =
    "Output: JSON Lines on stdout, in time order.\n"
    "  {\"at\":T,\"action\":\"snapshot\",\"line\":N}   the app's action on line N of FILE\n"
    "  {\"at\":T,\"day\":\"2018-11-04\"}              a local day begins\n"
    "  {\"at\":T,\"request\":\"timeline\",\"trigger\":\"start\"|\"reload date\"|\"app\",\n"
    "   \"entry\":{\"date\":T,\"snapshot\":{...}},\"policy\":{\"after\":T},\"next\":T|null,\n"
    "   \"source\":\"store\",\"recordDay\":T | \"source\":\"default\",\"reason\":\"...\",\n"
    "   \"pictures\":{\"systemSmall\":\"001-systemSmall.png\",...}}\n"
    "                                           a request: the entry shown from then on, the\n"
    "                                           reload policy, when the host asks next (null:\n"
    "                                           only when the app asks), where the entry came\n"
    "                                           from as the store and the day were at that\n"
    "                                           moment, the pictures drawn\n"
    "  {\"summary\":{\"from\":T,\"until\":T,\"requests\":N,\"actions\":N,\"staleSeconds\":S,\n"
    "   \"stale\":[{\"from\":T,\"until\":T,\"seconds\":S,\"why\":\"...\"}]}}\n"
    "A stale span is one in which the entry shown differs from the one the provider gives for\n"
    "the store at that moment, the day rule applied anew. \"why\" says what changed as it began;\n"
    "\"open\":true marks a span still running at --until. With --budget a request also says\n"
    "\"counted\", \"due\" (its reload date, when it came later) and \"deferred\":true when the\n"
    "budget put it off; the summary gives \"budget\" and \"deferred\", a span its \"deferrals\".\n";

// The temporary container goes with the process: its writes need not reach the disk.
constexpr Durability kScratch = Durability::scratch;

// The host played for the timeline: the virtual clock, a temporary container, and the widget.
class VirtualHost : public playback::Stage {
  public:
    VirtualHost(const widgetkit::HostStaticWidget& widget, const widgetkit::HostAppSide& app,
                widgetkit::TimelineProviderContext context)
        : widget_(widget), app_(app), container_(app.suite), context_(context) {
        // The line's zone, the host's own clock and container.
        platform_ = foundation::currentContext();
        platform_.containerRoot = container_.root();
        platform_.clock = clock_.clock();
        platform_.storeReading = nullptr;
    }

    void setTime(Date at) override { clock_.set(at); }

    void perform(const AppAction& a) override {
        try {
            switch (a.kind) {
                case AppAction::Kind::snapshot:
                case AppAction::Kind::bytes:
                    writeStoreValue(container_.plist(), app_.recordKey, a.bytes, StoredKind::data,
                                    kScratch);
                    break;
                case AppAction::Kind::string:
                    writeStoreValue(container_.plist(), app_.recordKey, a.bytes, StoredKind::string,
                                    kScratch);
                    break;
                case AppAction::Kind::remove:
                    removeStoreValue(container_.plist(), app_.recordKey, kScratch);
                    break;
                case AppAction::Kind::reload:
                    break;
            }
        } catch (const InputError& e) {
            throw InputError(std::string("line ") + std::to_string(a.line) + ": " + e.what());
        }
    }

    widgetkit::HostTimeline requestTimeline(Date at) override {
        // Classified from the provider's own reading of the store, on the clock's day as it is
        // now: a later write or midnight must not explain an earlier request.
        const foundation::ContextScope scope(platform_);
        const std::string where = " at " + json::moment(at);
        std::optional<widgetkit::HostTimeline> timeline;
        source_ = askingProvider(app_, std::nullopt, [&] {
            timeline = host::requestTimeline(widget_, context_, where);
        });
        firstEntry(*timeline, where);
        return std::move(*timeline);
    }

    std::string freshMembers(Date at) override {
        const foundation::ContextScope scope(platform_);
        return requestSnapshot(widget_, context_, " at " + json::moment(at)).membersJSON;
    }

    // Where the last request's entry came from.
    const RecordSource& lastSource() const { return source_; }

  private:
    const widgetkit::HostStaticWidget& widget_;
    const widgetkit::HostAppSide& app_;
    RecordSource source_;
    TemporaryContainer container_;
    VirtualClock clock_;
    widgetkit::TimelineProviderContext context_;
    foundation::PlatformContext platform_;
};

// ---- The command ------------------------------------------------------------------------------

struct SimulateOptions {
    std::string from, until;
    std::string writes;
    std::string late, budget, seed;
    std::vector<std::string> families;
    std::string out;
    std::string kind;
    std::string failOnStale;
    bool progress = false;
    std::size_t maxPictures = 2000;
    OptionValues draw;
    CLI::Option* lateOption = nullptr;
    CLI::Option* failOnStaleOption = nullptr;
};

Date momentOption(const std::string& name, const std::string& text) {
    auto at = parseMoment(text);
    if (!at)
        throw UsageError("cannot read " + name + " " + text +
                         " (ISO-8601 with offset such as 2026-12-12T12:00:00+03:00, or @seconds, "
                         "from " +
                         kMomentRange + ")");
    return *at;
}

double secondsOption(const std::string& name, const std::string& text) {
    double seconds = -1;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || p != end || !std::isfinite(seconds) || seconds < 0 ||
        seconds > kMaxSpanSeconds)
        throw UsageError(name + " must be a number of seconds from 0 to " +
                         std::to_string(static_cast<long long>(kMaxSpanSeconds)));
    return seconds;
}

// A whole number from `low` to `high`.
std::uint64_t countOption(const std::string& name, const std::string& text, std::uint64_t low,
                          std::uint64_t high) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || p != end || value < low || value > high)
        throw UsageError(name + " must be a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    return value;
}

}  // namespace

Command simulateCommand() {
    auto o = std::make_shared<SimulateOptions>();
    Command c;
    c.path = "simulate";
    c.synopsis =
        "--from TIME --until TIME [--writes FILE|-] [--late SECONDS] [--fail-on-stale S]\n"
        "                              [--budget N [--seed S]]\n"
        "                              [--family F ...] [--out DIR [--max-pictures N]\n"
        "                              [--format png|svg] [--scale 1|2|3] [--device D]]\n"
        "                              [--kind KIND]";
    c.summary =
        "the widget's timeline played over virtual time against the\n"
        "phone app's writes, with the spans it showed stale data";
    c.description = kDescription;
    c.footer = kFooter;
    c.declare = [o](CLI::App& app) {
        app.add_option("--from", o->from, "the first request (at most 366 days before --until)")
            ->type_name("TIME");
        app.add_option("--until", o->until, "the end of the span")->type_name("TIME");
        app.add_option("--writes", o->writes, "JSON Lines of the phone app's actions")
            ->type_name("FILE|-");
        o->lateOption = app.add_option("--late", o->late,
                                       "the host comes this long after each reload date\n"
                                       "(default 0); an app's reload is answered at once")
                            ->type_name("SECONDS");
        app.add_option("--budget", o->budget,
                       "the host's reload budget: about N reloads in any 24 hours,\n"
                       "each at or after its reload date (default every date exactly)")
            ->type_name("N");
        app.add_option("--seed", o->seed, "the budget's jitter (default 0)")->type_name("S");
        app.add_option("--family", o->families,
                       "a family to draw (repeatable; default every family of the\n"
                       "widget); the first is the one named in the requests")
            ->type_name("F");
        app.add_option("--out", o->out,
                       "the widget drawn at every request in each family, with an\n"
                       "index.html filmstrip marking the stale spans")
            ->type_name("DIR");
        app.add_option("--max-pictures", o->maxPictures,
                       "with --out, draw at most N pictures (default 2000); the\n"
                       "requests after them are reported without pictures")
            ->type_name("N")
            ->check(CLI::NonNegativeNumber.description(""));
        app.add_option("--kind", o->kind, "the widget to play (default the bundle's first)")
            ->type_name("KIND");
        o->failOnStaleOption =
            app.add_option("--fail-on-stale", o->failOnStale,
                           "exit 1 when a stale span is longer than this (for CI);\n"
                           "the report is printed whole first")
                ->type_name("SECONDS");
        app.add_flag("--progress", o->progress,
                     "with --out: progress on stderr as plain lines, one per tenth\n"
                     "(on a terminal a line that updates shows without it)");
        declareOptions(app, OptionRow::Group::drawing, o->draw, {"png", "svg"});
    };
    c.run = [o](const Invocation& r) {
        if (r.settings.count("now"))
            throw UsageError("simulate keeps its own clock, from --from on; leave out --now");
        if (r.settings.count("container"))
            throw UsageError(
                "simulate plays against a temporary store of its own; leave out --container");
        if (o->from.empty() || o->until.empty())
            throw UsageError("simulate needs --from and --until");
        playback::Span span{momentOption("--from", o->from), momentOption("--until", o->until)};
        if (span.until < span.from) throw UsageError("--until comes before --from");
        if (span.until.secondsSince1970 - span.from.secondsSince1970 > kMaxSpanSeconds)
            throw UsageError("--from and --until are more than 366 days apart");
        if (o->lateOption->count() > 0) span.lateSeconds = secondsOption("--late", o->late);
        if (!o->seed.empty() && o->budget.empty()) throw UsageError("--seed needs --budget N");
        if (!o->budget.empty())
            span.budget = playback::Budget{
                static_cast<int>(countOption("--budget", o->budget, 1, 100000)),
                countOption("--seed", o->seed.empty() ? "0" : o->seed, 0, UINT64_MAX)};
        std::optional<double> staleLimit;
        if (o->failOnStaleOption->count() > 0)
            staleLimit = secondsOption("--fail-on-stale", o->failOnStale);

        const auto all = r.bundle.widgets();
        const auto& widget =
            staticWidget(all, o->kind.empty() ? std::nullopt : std::optional<std::string>(o->kind));
        std::vector<widgetkit::WidgetFamily> families;
        for (const auto& name : o->families) {
            const auto family = declaredFamily(widget, name);
            if (std::find(families.begin(), families.end(), family) == families.end())
                families.push_back(family);
        }
        if (families.empty()) families = widget.families;
        if (families.empty()) families.push_back(widgetkit::WidgetFamily::systemSmall());
        // Every action is read, and a bad line refused, before anything is played.
        std::optional<AppActionLog> log;
        if (!o->writes.empty()) log.emplace(o->writes);
        AppActionList none({});
        AppActionSource& actions = log ? static_cast<AppActionSource&>(*log) : none;
        // The filmstrip is drawn aside and moved in whole once the report is written.
        std::optional<SimulateDrawing> drawing;
        std::optional<StagedFolder> staged;
        if (!o->out.empty()) {
            const auto options = resolveOptions(r.settings, o->draw);
            staged.emplace(o->out);
            drawing = SimulateDrawing{staged->path(),
                                      families,
                                      options.settings,
                                      options.draw,
                                      (std::filesystem::path(o->out) / "index.html").string(),
                                      o->maxPictures,
                                      o->progress};
        }
        widgetkit::TimelineProviderContext context;
        context.family = families.front();
        SimulateReport report(span, r.out, r.err, r.bundle.name, r.executor, widget,
                              std::move(drawing), staleLimit);
        playback::Playback played;
        {
            VirtualHost host(widget, r.bundle.app, context);
            const playback::EventSink sink = [&](const playback::Event& e) {
                report.add(e, std::holds_alternative<playback::TimelineRequested>(e)
                                  ? &host.lastSource()
                                  : nullptr);
            };
            const playback::StaleSink stale = [&](const playback::StaleSpan& st) {
                report.add(st);
            };
            played = playback::playTimeline(span, actions, host, sink, stale);
        }
        const StaleFigures figures = report.finish(played);
        if (staged) staged->commit();
        if (staleLimit && figures.longer > 0) {
            r.err << r.bundle.name << ": " << figures.longer << " stale span"
                  << (figures.longer == 1 ? " is" : "s are") << " longer than " << o->failOnStale
                  << " s (the longest " << json::number(figures.longest).dump() << " s)\n";
            return 1;
        }
        return 0;
    };
    return c;
}

}  // namespace host
