#include "platform/host/playback/activity_replay.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/foundation/calendar.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"
#include "platform/host/output/time_text.hpp"
#include "platform/host/playback/app_actions.hpp"

namespace host {

namespace {

using widgetkit::ActivityIgnored;
using widgetkit::ActivityOutcome;
using widgetkit::ActivityStep;

constexpr const char* kDescription =
    "Plays the bundle's live activity from FILE, JSON Lines of push payloads in the order they\n"
    "arrive, each {\"aps\":{\"event\":\"start\"|\"update\"|\"end\",\"timestamp\":S,\n"
    "\"content-state\":{...},\"stale-date\":S,\"dismissal-date\":S,...}} with S in seconds since\n"
    "1970, and applies them as the platform does:\n"
    "  - nothing is applied before a start or after an end, and a second start while the\n"
    "    activity runs is ignored: the replay follows one activity;\n"
    "  - an update or end whose timestamp is not newer than that of the last payload applied is\n"
    "    ignored;\n"
    "  - the replay's clock is the newest timestamp seen so far; the state shown is stale once\n"
    "    the clock reaches its stale-date, until another state replaces it;\n"
    "  - an ended activity's last state stays until its dismissal-date.\n"
    "A payload that fails to decode is reported on its line, and the replay goes on.";

constexpr const char* kFooter =
    "Output: JSON Lines on stdout, one per payload, then a summary.\n"
    "  {\"line\":N,\"event\":E,\"timestamp\":T,\"result\":\"applied\",\"state\":{...},"
    "\"staleDate\":T,\n"
    "   \"dismissalDate\":T,\"stale\":false,\"pictures\":{\"lockScreen\":\"003-lockScreen.png\","
    "...}}\n"
    "  {\"line\":N,\"event\":E,\"timestamp\":T,\"result\":\"ignored\",\"why\":\"...\","
    "\"stale\":true}\n"
    "  {\"line\":N,\"result\":\"failed\",\"error\":\"keyNotFound: \\\"carbs\\\"\"}\n"
    "  {\"summary\":{\"payloads\":N,\"applied\":N,\"ignored\":N,\"failed\":N,\"ended\":true,\n"
    "   \"stale\":[{\"line\":N,\"from\":T,\"until\":T,\"seconds\":S}]}}\n"
    "\"stale\" on a line tells whether the state shown after it is past its stale-date (absent\n"
    "while nothing is shown); a stale span belongs to the state applied on \"line\", and its\n"
    "\"until\" is null when nothing replaced or dismissed that state by the end of the replay.\n";

constexpr const char* kPageStyle =
    ".row{display:flex;gap:16px;align-items:center;padding:10px 0;border-top:1px solid #444}\n"
    ".shown{flex:1;min-width:0}.pictures{display:flex;flex-wrap:wrap;gap:16px;align-items:center}\n"
    ".pictures figure{min-width:0}.pictures img{max-width:100%;height:auto}\n"
    ".when{width:150px;flex:none}.when small{display:block;color:#aaa}\n"
    ".skipped{color:#999}.stale{border-left:4px solid #d9534f;padding-left:8px}\n"
    "figcaption{color:#bbb;font-size:11px}\n"
    ".detail{color:#bbb;font-size:12px;max-width:360px}";

constexpr const char* kPageBody = R"({{#rows}}
<div class="row{{#skipped}} skipped{{/skipped}}{{#wentStale}} stale{{/wentStale}}">
<div class="when">{{title}}<small>line {{line}}</small></div>
<div class="shown">
{{#hasPictures}}<div class="pictures">
{{#pictures}}
<figure><img src="{{file}}" width="{{width}}" alt="{{file}}"></figure>
{{/pictures}}
</div>{{/hasPictures}}
<div class="detail">{{detail}}</div>
</div>
</div>
{{/rows}})";

std::string why(const ActivityStep& step) {
    switch (*step.ignored) {
        case ActivityIgnored::ended:
            return "the activity ended on line " + std::to_string(step.relatedLine);
        case ActivityIgnored::alreadyRunning:
            return "the activity is already running (started on line " +
                   std::to_string(step.relatedLine) + ")";
        case ActivityIgnored::notStarted:
            return "no activity has started";
        case ActivityIgnored::notNewer:
            return "not newer than the payload applied on line " +
                   std::to_string(step.relatedLine) + " (" + json::moment(step.relatedTimestamp) +
                   ")";
    }
    return "";
}

// "HH:MM" (with ":SS" when not zero) of a moment in the host's time zone, for captions.
std::string clockTime(std::int64_t seconds) {
    const std::string text = json::moment(seconds);
    const auto t = text.find('T');
    if (t == std::string::npos || text.size() < t + 9) return text;
    const std::string secondsPart = text.substr(t + 6, 3);
    return text.substr(t + 1, 5) + (secondsPart == ":00" ? "" : secondsPart);
}

// The first of the payload's dates that the host cannot print, by its key.
std::optional<std::string> outOfRangeDate(const widgetkit::HostActivityDelivery& delivery) {
    const auto outside = [](const std::optional<std::int64_t>& seconds) {
        return seconds && !momentInRange(static_cast<double>(*seconds));
    };
    if (outside(delivery.timestamp)) return "timestamp";
    if (outside(delivery.staleDate)) return "stale-date";
    if (outside(delivery.dismissalDate)) return "dismissal-date";
    return std::nullopt;
}

struct Drawn {
    std::string presentation;
    std::string file;
    double width;
};

// Every applied state drawn in each presentation the phone has, through the executor on every
// core, each picture saved as soon as it is drawn; the figures by the payload's line.
std::map<int, std::vector<Drawn>> drawSteps(Executor& executor,
                                            const widgetkit::ActivityPlayback& playback,
                                            const std::filesystem::path& dir,
                                            const DrawRequest& base) {
    struct Job {
        const ActivityStep* step;
        std::string presentation;
    };
    std::vector<Job> jobs;
    for (const auto& step : playback.steps) {
        if (step.outcome != ActivityOutcome::applied) continue;
        for (auto presentation : kActivityPresentations) {
            // A phone without an island shows the activity on its lock screen alone.
            if (inIsland(presentation) && !base.draw.device->dynamicIsland) continue;
            jobs.push_back({&step, std::string(toString(presentation))});
        }
    }
    std::map<int, std::vector<Drawn>> drawn;
    const std::function<Drawn(std::size_t)> work = [&](std::size_t i) {
        const Job& job = jobs[i];
        DrawRequest request = base;
        request.subject = ActivitySubject{job.presentation, job.step->delivery->state.json,
                                          job.step->attributes.json};
        const DrawResult result = executor.execute(request);
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%03d-", job.step->line);
        const std::string file = prefix + job.presentation + fileExtension(base.draw.format);
        savePicture((dir / file).string(), *result.picture);
        return Drawn{job.presentation, file, result.picture->points.width};
    };
    const std::function<void(std::size_t, Drawn*, std::exception_ptr)> deliver =
        [&](std::size_t i, Drawn* d, std::exception_ptr error) {
            if (error) std::rethrow_exception(error);
            drawn[jobs[i].step->line].push_back(std::move(*d));
        };
    runInOrder(jobs.size(), work, deliver);
    return drawn;
}

}  // namespace

std::vector<widgetkit::ActivityArrival> readArrivals(const widgetkit::HostActivityWidget& widget,
                                                     std::string_view text) {
    std::vector<widgetkit::ActivityArrival> arrivals;
    for (const auto& line : nonBlankLines(text)) {
        auto delivery = widgetkit::readActivityDelivery(widget, line.text);
        // A date the host cannot print fails its own line; the replay goes on.
        if (delivery)
            if (auto key = outOfRangeDate(*delivery))
                delivery =
                    foundation::DecodingError{foundation::DecodingError::Kind::dataCorrupted, *key,
                                              std::string("a date outside ") + kMomentRange};
        arrivals.push_back({line.number, std::move(delivery)});
    }
    return arrivals;
}

void reportReplay(Executor& executor, const widgetkit::ActivityPlayback& playback,
                  const std::optional<std::filesystem::path>& outDir, const DrawRequest& draw,
                  std::ostream& out, const std::string& index) {
    const auto drawnSteps =
        outDir ? drawSteps(executor, playback, *outDir, draw) : std::map<int, std::vector<Drawn>>{};
    mstch::array rows;
    for (const auto& step : playback.steps) {
        if (step.outcome == ActivityOutcome::failed) {
            const std::string message = decodingMessage(*step.error);
            json::print(out,
                        json::Value{{"line", step.line}, {"result", "failed"}, {"error", message}});
            rows.push_back(mstch::map{{"line", step.line},
                                      {"title", std::string("failed")},
                                      {"detail", message},
                                      {"skipped", true},
                                      {"wentStale", false},
                                      {"pictures", mstch::array{}}});
            continue;
        }
        json::Value line{{"line", step.line},
                         {"event", std::string(widgetkit::toString(*step.event))},
                         {"timestamp", json::moment(step.timestamp)}};
        std::string detail;
        mstch::array pictures;
        if (step.outcome == ActivityOutcome::ignored) {
            line["result"] = "ignored";
            line["why"] = why(step);
            detail = "ignored: " + why(step);
            if (step.stale && *step.stale) detail += " · the state shown is stale";
        } else {
            const auto& delivery = *step.delivery;
            line["result"] = "applied";
            line["state"] = json::Value::parse(delivery.state.json);
            if (delivery.staleDate) line["staleDate"] = json::moment(*delivery.staleDate);
            if (delivery.dismissalDate)
                line["dismissalDate"] = json::moment(*delivery.dismissalDate);
            detail = delivery.state.json;
            if (delivery.staleDate) detail += " · stale from " + json::moment(*delivery.staleDate);
        }
        if (step.stale) line["stale"] = *step.stale;
        if (outDir && step.outcome == ActivityOutcome::applied) {
            json::Value files;
            const auto found = drawnSteps.find(step.line);
            for (const auto& d : found == drawnSteps.end() ? std::vector<Drawn>{} : found->second) {
                files[d.presentation] = d.file;
                pictures.push_back(mstch::map{
                    {"file", d.file}, {"width", std::to_string(static_cast<long>(d.width))}});
            }
            line["pictures"] = std::move(files);
        }
        json::print(out, line);
        const bool wentStale = std::any_of(playback.stale.begin(), playback.stale.end(),
                                           [&](const auto& s) { return s.line == step.line; });
        rows.push_back(mstch::map{{"line", step.line},
                                  {"title", clockTime(step.timestamp) + " " +
                                                std::string(widgetkit::toString(*step.event))},
                                  {"detail", detail},
                                  {"skipped", step.outcome != ActivityOutcome::applied},
                                  {"wentStale", wentStale},
                                  {"hasPictures", !pictures.empty()},
                                  {"pictures", std::move(pictures)}});
    }

    json::Value spans = json::Value::array();
    for (const auto& s : playback.stale) {
        json::Value j{{"line", s.line}, {"from", json::moment(s.from)}};
        j["until"] = s.until ? json::Value(json::moment(*s.until)) : json::Value(nullptr);
        if (s.until) j["seconds"] = json::seconds(s.from, *s.until);
        spans.push_back(std::move(j));
    }
    json::Value summary{{"payloads", playback.steps.size()}, {"applied", playback.applied},
                        {"ignored", playback.ignored},       {"failed", playback.failed},
                        {"ended", playback.ended},           {"stale", std::move(spans)}};
    if (outDir) {
        page::Page p{"Live activity replay",
                     "Live activity replay",
                     "Payloads in the order they arrived · time zone " +
                         foundation::currentTimeZoneName() +
                         " · a red edge marks a state that went stale while it was shown",
                     kPageStyle,
                     kPageBody,
                     mstch::map{{"rows", std::move(rows)}}};
        writeOutput((*outDir / "index.html").string(), page::render(p));
        summary["index"] = index.empty() ? (*outDir / "index.html").string() : index;
    }
    json::print(out, json::Value{{"summary", std::move(summary)}});
}

namespace {

struct ReplayOptions {
    std::string file;
    std::string out;
    bool strict = false;
    OptionValues draw;
};

// Under --strict a payload that failed or was ignored fails the run, after the whole report.
int replayStatus(const ReplayOptions& o, const widgetkit::ActivityPlayback& playback,
                 std::ostream& err) {
    if (!o.strict || (playback.failed == 0 && playback.ignored == 0)) return 0;
    err << "quillon-widgets: " << playback.failed << " payload" << (playback.failed == 1 ? "" : "s")
        << " failed, " << playback.ignored << " ignored\n";
    return 1;
}

}  // namespace

Command activityReplayCommand() {
    auto o = std::make_shared<ReplayOptions>();
    Command c;
    c.path = "activity replay";
    c.synopsis = "FILE|- [--strict] [--out DIR [--format png|svg] [--scale 1|2|3] [--device D]]";
    c.summary = "the live activity played from a file of push payloads";
    c.description = kDescription;
    c.footer = kFooter;
    c.declare = [o](CLI::App& app) {
        app.add_option("file", o->file, "JSON Lines of push payloads, or - for standard input")
            ->type_name("FILE|-");
        app.add_option("--out", o->out,
                       "every applied state drawn in the five presentations, with an\n"
                       "index.html filmstrip")
            ->type_name("DIR");
        app.add_flag("--strict", o->strict,
                     "exit 1 when a payload failed or was ignored (for CI); the\n"
                     "report is printed whole first");
        declareOptions(app, OptionRow::Group::drawing, o->draw, {"png", "svg"});
    };
    c.run = [o](const Invocation& r) {
        if (o->file.empty()) throw UsageError("activity replay needs FILE or -");
        const auto options = resolveOptions(r.settings, o->draw);
        const DrawRequest draw{ActivitySubject{}, options.settings, options.draw, true, false};
        const auto all = r.bundle.widgets();
        const auto& widget = activityWidget(all);
        const std::string text = readInputArgument(o->file);
        const auto playback =
            widgetkit::playActivity(readArrivals(widget, text), widget.defaultAttributes());
        if (o->out.empty()) {
            reportReplay(r.executor, playback, std::nullopt, draw, r.out);
            return replayStatus(*o, playback, r.err);
        }
        // The filmstrip is drawn aside and moved in whole, so a failure leaves the folder as it
        // was.
        StagedFolder staged(o->out);
        reportReplay(r.executor, playback, staged.path(), draw, r.out,
                     (std::filesystem::path(o->out) / "index.html").string());
        staged.commit();
        return replayStatus(*o, playback, r.err);
    };
    return c;
}

}  // namespace host
