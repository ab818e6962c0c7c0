#include "platform/host/playback/activity_replay.hpp"

#include <algorithm>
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
#include "platform/host/playback/playback_pictures.hpp"

namespace host {

namespace {

using widgetkit::ActivityIgnored;
using widgetkit::ActivityOutcome;
using widgetkit::ActivityStep;

constexpr const char* kReplayDescription =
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

constexpr const char* kReplayFooter =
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
    "With --out, \"pictures\" is left out of the states past --max-pictures, and the summary\n"
    "counts the \"pictures\" drawn.\n"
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
{{/rows}}
{{#more}}<p class="skipped">{{more}}</p>{{/more}})";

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

// Steps are drawn a batch at a time, on every core, and reported in their order.
constexpr std::size_t kBatch = 32;

// The report written as the pushes are read: each step's line printed once its pictures are
// drawn, the filmstrip's rows kept only for the steps that have pictures.
class Reporter {
  public:
    Reporter(Executor& executor, const std::optional<ReplayDrawing>& drawing, std::ostream& out,
             std::ostream& err, const std::string& program)
        : executor_(executor), drawing_(drawing), out_(out), err_(err), program_(program) {}

    void add(widgetkit::ActivityStep step) {
        ++payloads_;
        batch_.push_back(std::move(step));
        if (!drawing_ || batch_.size() >= kBatch) flush();
    }

    void finish(const widgetkit::ActivityPlayback& playback) {
        flush();
        json::Value spans = json::Value::array();
        for (const auto& s : playback.stale) {
            json::Value j{{"line", s.line}, {"from", json::moment(s.from)}};
            j["until"] = s.until ? json::Value(json::moment(*s.until)) : json::Value(nullptr);
            if (s.until) j["seconds"] = json::seconds(s.from, *s.until);
            spans.push_back(std::move(j));
        }
        json::Value summary{{"payloads", payloads_},       {"applied", playback.applied},
                            {"ignored", playback.ignored}, {"failed", playback.failed},
                            {"ended", playback.ended},     {"stale", std::move(spans)}};
        if (drawing_) {
            mstch::array rows;
            for (auto& lineRow : rows_) {
                const int line = lineRow.first;
                lineRow.second["wentStale"] =
                    std::any_of(playback.stale.begin(), playback.stale.end(),
                                [&](const auto& s) { return s.line == line; });
                rows.push_back(std::move(lineRow.second));
            }
            summary["pictures"] = pictures_;
            page::Page p{"Live activity replay",
                         "Live activity replay",
                         "Payloads in the order they arrived · time zone " +
                             foundation::currentTimeZoneName() +
                             " · a red edge marks a state that went stale while it was shown",
                         kPageStyle,
                         kPageBody,
                         mstch::map{{"rows", std::move(rows)},
                                    {"more", cappedAt_ ? "The payloads from line " +
                                                             std::to_string(cappedAt_) +
                                                             " on are in the JSON Lines report "
                                                             "only: --max-pictures " +
                                                             std::to_string(drawing_->maxPictures)
                                                       : std::string()}}};
            writeOutput((drawing_->dir / "index.html").string(), page::render(p));
            summary["index"] = drawing_->index;
        }
        json::print(out_, json::Value{{"summary", std::move(summary)}});
    }

  private:
    void flush() {
        const auto drawn = drawing_ ? draw() : std::map<int, std::vector<Drawn>>{};
        for (const auto& step : batch_) report(step, drawn);
        batch_.clear();
    }

    // The batch's applied states drawn in each presentation the phone has, while the pictures
    // stay within the bound; the figures by the payload's line.
    std::map<int, std::vector<Drawn>> draw() {
        struct Job {
            const ActivityStep* step;
            std::string presentation;
        };
        const DrawRequest& base = drawing_->draw;
        std::vector<Job> jobs;
        for (const auto& step : batch_) {
            if (step.outcome != ActivityOutcome::applied || cappedAt_) continue;
            std::vector<Job> mine;
            for (auto presentation : kActivityPresentations) {
                // A phone without an island shows the activity on its lock screen alone.
                if (inIsland(presentation) && !base.draw.device->dynamicIsland) continue;
                mine.push_back({&step, std::string(toString(presentation))});
            }
            if (pictures_ + mine.size() > drawing_->maxPictures) {
                cappedAt_ = step.line;
                err_ << program_ << ": drew " << pictures_ << " pictures (--max-pictures "
                     << drawing_->maxPictures << "); the states from line " << step.line
                     << " on are reported without pictures\n";
                break;
            }
            pictures_ += mine.size();
            jobs.insert(jobs.end(), mine.begin(), mine.end());
        }
        std::vector<PlaybackPicture> batch;
        for (const Job& job : jobs) {
            DrawRequest request = base;
            request.subject = ActivitySubject{job.presentation, job.step->delivery->state.json,
                                              job.step->attributes.json};
            batch.push_back(
                {std::move(request),
                 playbackPictureName(job.step->line, job.presentation, base.draw.format)});
        }
        const auto widths = drawPlaybackPictures(executor_, batch, drawing_->dir);
        std::map<int, std::vector<Drawn>> drawn;
        for (std::size_t i = 0; i < batch.size(); ++i)
            drawn[jobs[i].step->line].push_back({jobs[i].presentation, batch[i].file, widths[i]});
        return drawn;
    }

    void report(const ActivityStep& step, const std::map<int, std::vector<Drawn>>& drawn) {
        const bool onPage = drawing_ && (!cappedAt_ || step.line < cappedAt_);
        if (step.outcome == ActivityOutcome::failed) {
            const std::string message = decodingMessage(*step.error);
            json::print(out_,
                        json::Value{{"line", step.line}, {"result", "failed"}, {"error", message}});
            if (onPage)
                rows_.emplace_back(step.line, mstch::map{{"line", step.line},
                                                         {"title", std::string("failed")},
                                                         {"detail", message},
                                                         {"skipped", true},
                                                         {"pictures", mstch::array{}}});
            return;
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
        if (onPage && step.outcome == ActivityOutcome::applied) {
            json::Value files;
            const auto found = drawn.find(step.line);
            for (const auto& d : found == drawn.end() ? std::vector<Drawn>{} : found->second) {
                files[d.presentation] = d.file;
                pictures.push_back(mstch::map{
                    {"file", d.file}, {"width", std::to_string(static_cast<long>(d.width))}});
            }
            line["pictures"] = std::move(files);
        }
        json::print(out_, line);
        if (onPage)
            rows_.emplace_back(
                step.line, mstch::map{{"line", step.line},
                                      {"title", clockTime(step.timestamp) + " " +
                                                    std::string(widgetkit::toString(*step.event))},
                                      {"detail", detail},
                                      {"skipped", step.outcome != ActivityOutcome::applied},
                                      {"hasPictures", !pictures.empty()},
                                      {"pictures", std::move(pictures)}});
    }

    Executor& executor_;
    const std::optional<ReplayDrawing>& drawing_;
    std::ostream& out_;
    std::ostream& err_;
    const std::string& program_;
    std::vector<ActivityStep> batch_;
    std::vector<std::pair<int, mstch::map>> rows_;  // by the payload's line
    std::size_t payloads_ = 0;
    std::size_t pictures_ = 0;
    int cappedAt_ = 0;  // the line of the first state left undrawn
};

}  // namespace

widgetkit::ActivityArrival readArrival(const widgetkit::HostActivityWidget& widget,
                                       std::string_view text, int line) {
    auto delivery = widgetkit::readActivityDelivery(widget, text);
    // A date the host cannot print fails its own line; the replay goes on.
    if (delivery)
        if (auto key = outOfRangeDate(*delivery))
            delivery =
                foundation::DecodingError{foundation::DecodingError::Kind::dataCorrupted, *key,
                                          std::string("a date outside ") + kMomentRange};
    return {line, std::move(delivery)};
}

widgetkit::ActivityPlayback replayActivity(Executor& executor,
                                           const widgetkit::HostActivityWidget& widget,
                                           InputLines& lines,
                                           const std::optional<ReplayDrawing>& drawing,
                                           std::ostream& out, std::ostream& err,
                                           const std::string& program) {
    widgetkit::ActivityReplay replay(widget.defaultAttributes());
    Reporter reporter(executor, drawing, out, err, program);
    while (const auto line = lines.next())
        reporter.add(replay.arrive(readArrival(widget, line->text, line->number)));
    auto playback = std::move(replay).finish();
    reporter.finish(playback);
    return playback;
}

namespace {

struct ReplayOptions {
    std::string file;
    std::string out;
    bool strict = false;
    std::size_t maxPictures = 2000;
    OptionValues draw;
};

// Under --strict a payload that failed or was ignored fails the run, after the whole report.
int replayStatus(const ReplayOptions& o, const widgetkit::ActivityPlayback& playback,
                 std::ostream& err, const std::string& program) {
    if (!o.strict || (playback.failed == 0 && playback.ignored == 0)) return 0;
    err << program << ": " << playback.failed << " payload" << (playback.failed == 1 ? "" : "s")
        << " failed, " << playback.ignored << " ignored\n";
    return 1;
}

}  // namespace

Command activityReplayCommand() {
    auto o = std::make_shared<ReplayOptions>();
    Command c;
    c.path = "activity replay";
    c.synopsis =
        "FILE|- [--strict] [--out DIR [--max-pictures N] [--format png|svg] [--scale 1|2|3]\n"
        "                              [--device D]]";
    c.summary = "the live activity played from a file of push payloads";
    c.description = kReplayDescription;
    c.footer = kReplayFooter;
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
        app.add_option("--max-pictures", o->maxPictures,
                       "with --out, draw at most N pictures (default 2000); the states\n"
                       "after them are reported without pictures")
            ->type_name("N")
            ->check(CLI::NonNegativeNumber.description(""));
        declareOptions(app, OptionRow::Group::drawing, o->draw, {"png", "svg"});
    };
    c.run = [o](const Invocation& r) {
        if (o->file.empty()) throw UsageError("activity replay needs FILE or -");
        const auto options = resolveOptions(r.settings, o->draw);
        const DrawRequest draw{ActivitySubject{}, options.settings, options.draw, true, false};
        const auto all = r.bundle.widgets();
        const auto& widget = activityWidget(all);
        InputLines lines(o->file);
        if (o->out.empty()) {
            const auto playback = replayActivity(r.executor, widget, lines, std::nullopt, r.out,
                                                 r.err, r.bundle.name);
            return replayStatus(*o, playback, r.err, r.bundle.name);
        }
        // The filmstrip is drawn aside and moved in whole, so a failure leaves the folder as it
        // was.
        StagedFolder staged(o->out);
        const std::optional<ReplayDrawing> drawing =
            ReplayDrawing{staged.path(), draw,
                          (std::filesystem::path(o->out) / "index.html").string(), o->maxPictures};
        const auto playback =
            replayActivity(r.executor, widget, lines, drawing, r.out, r.err, r.bundle.name);
        staged.commit();
        return replayStatus(*o, playback, r.err, r.bundle.name);
    };
    return c;
}

}  // namespace host
