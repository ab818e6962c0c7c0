#include "platform/host/playback/simulate_report.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/progress.hpp"
#include "platform/host/playback/filmstrip.hpp"
#include "platform/host/playback/playback_pictures.hpp"

namespace host {

namespace {

using filmstrip::Figure;
using foundation::Date;

// Lines wait for the pictures of the requests among them; a batch is drawn once it holds this
// many pictures, or once this many lines wait.
constexpr std::size_t kBatchPerThread = 8;
constexpr std::size_t kMaxWaitingLines = 4096;
// The summary's stale spans are held as text up to this size, then moved to a scratch file.
constexpr std::size_t kStaleTextBytes = 1 << 20;

}  // namespace

struct SimulateReport::State {
    struct Waiting {
        json::Value line;
        int request = 0;  // the request whose pictures the line names; 0 for none
        Date at;
    };
    struct Job {
        int request;
        widgetkit::WidgetFamily family;
        widgetkit::HostEntry shown;
    };

    const playback::Span& span;
    std::ostream& out;
    std::ostream& err;
    std::string program;
    Executor& executor;
    const widgetkit::HostStaticWidget& widget;
    std::optional<SimulateDrawing> drawing;
    std::optional<Progress> progress;
    filmstrip::Strip strip;
    std::vector<Waiting> waiting;
    std::vector<Job> jobs;
    std::size_t pictures = 0;  // drawn or waiting to be
    bool full = false;         // --max-pictures reached
    // The summary's stale spans as JSON text, comma-separated, moved to a scratch file once they
    // are many; their total and the figures for --fail-on-stale.
    std::optional<double> staleLimit;
    std::string staleText;
    std::optional<ScratchFile> staleFile;
    double staleSeconds = 0;
    StaleFigures figures;

    State(const playback::Span& span_, std::ostream& out_, std::ostream& err_, std::string program_,
          Executor& executor_, const widgetkit::HostStaticWidget& widget_,
          std::optional<SimulateDrawing> drawing_, std::optional<double> staleLimit_)
        : span(span_),
          out(out_),
          err(err_),
          program(std::move(program_)),
          executor(executor_),
          widget(widget_),
          drawing(std::move(drawing_)),
          staleLimit(staleLimit_) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void spillStale() {
        if (!staleFile) staleFile.emplace();
        staleFile->append(staleText);
        staleText.clear();
    }

    // Progress through the span as far as the lines printed have reached.
    void reached(Date at) {
        const double done = at.secondsSince1970 - span.from.secondsSince1970;
        if (progress && done > 0) progress->advanceTo(static_cast<std::size_t>(done));
    }

    void emit(json::Value line, int request, Date at) {
        if (waiting.empty() && request == 0) {
            json::print(out, line);
            reached(at);
            return;
        }
        waiting.push_back({std::move(line), request, at});
        if (jobs.size() >= kBatchPerThread * std::max(1u, drawingThreads()) ||
            waiting.size() >= kMaxWaitingLines)
            flush();
    }

    // The waiting pictures drawn on every core, each saved as soon as it is drawn, then the
    // waiting lines printed with them.
    void flush() {
        std::vector<PlaybackPicture> batch;
        for (const Job& job : jobs)
            batch.push_back(
                {DrawRequest{WidgetSubject{job.family.name(), widget.kind, std::nullopt, job.shown},
                             drawing->settings, drawing->options, true, false},
                 playbackPictureName(job.request, job.family.name(), drawing->options.format)});
        const auto widths = batch.empty() ? std::vector<double>{}
                                          : drawPlaybackPictures(executor, batch, drawing->dir);
        std::vector<Figure> figures;
        for (std::size_t i = 0; i < batch.size(); ++i)
            figures.push_back({jobs[i].family.name(), batch[i].file, widths[i]});
        std::size_t next = 0;
        for (auto& w : waiting) {
            if (w.request > 0) {
                json::Value named = json::Value::object();
                const auto column = static_cast<std::size_t>(w.request - 1);
                for (; next < jobs.size() && jobs[next].request == w.request; ++next) {
                    named[figures[next].family] = figures[next].file;
                    if (column < strip.columns.size())
                        strip.columns[column].figures.push_back(figures[next]);
                }
                w.line["pictures"] = std::move(named);
            }
            json::print(out, w.line);
            reached(w.at);
        }
        waiting.clear();
        jobs.clear();
    }

    void request(const playback::TimelineRequested& r, const RecordSource& source) {
        json::Value line{{"at", json::moment(r.at)},
                         {"request", "timeline"},
                         {"trigger", r.trigger},
                         {"entry", json::entry(r.shown)}};
        if (r.timeline.entries.size() > 1) {
            line["entries"] = json::Value::array();
            for (const auto& e : r.timeline.entries) line["entries"].push_back(json::entry(e));
        }
        line["policy"] = json::policy(r.timeline.policy);
        line["next"] = r.next ? json::Value(json::moment(*r.next)) : json::Value(nullptr);
        addSource(line, source);
        if (r.due) line["due"] = json::moment(*r.due);
        if (r.deferred) line["deferred"] = true;
        if (span.budget) line["counted"] = r.counted;
        if (!drawing) {
            emit(std::move(line), 0, r.at);
            return;
        }
        strip.add(filmstrip::Column{
            r.at, r.trigger + (r.deferred ? ", deferred by the budget" : ""), source, {}});
        if (!full && pictures + drawing->families.size() > drawing->maxPictures) {
            full = true;
            err << program << ": drew " << pictures << " pictures (--max-pictures "
                << drawing->maxPictures << "); the requests from " << json::moment(r.at)
                << " on are reported without pictures\n";
        }
        if (full) {
            emit(std::move(line), 0, r.at);
            return;
        }
        pictures += drawing->families.size();
        for (const auto& family : drawing->families) jobs.push_back({r.number, family, r.shown});
        emit(std::move(line), r.number, r.at);
    }
};

SimulateReport::SimulateReport(const playback::Span& span, std::ostream& out, std::ostream& err,
                               std::string program, Executor& executor,
                               const widgetkit::HostStaticWidget& widget,
                               std::optional<SimulateDrawing> drawing,
                               std::optional<double> staleLimit)
    : s_(std::make_unique<State>(span, out, err, std::move(program), executor, widget,
                                 std::move(drawing), staleLimit)) {
    if (s_->drawing) {
        // Progress through the span's virtual time: how many pictures there will be is known
        // only at its end.
        const double length = span.until.secondsSince1970 - span.from.secondsSince1970;
        s_->progress.emplace(err, "simulate", static_cast<std::size_t>(std::ceil(length)),
                             s_->drawing->progress, "s of the span");
    }
}

SimulateReport::~SimulateReport() = default;

void SimulateReport::add(const playback::Event& event, const RecordSource* source) {
    State& s = *s_;
    if (const auto* a = std::get_if<playback::ActionPlayed>(&event)) {
        json::Value line{{"at", json::moment(a->action.at)},
                         {"action", nameOf(a->action.kind)},
                         {"line", a->action.line}};
        if (a->setup && a->action.kind == AppAction::Kind::reload)
            line["ignored"] = "the first request is at --from";
        if (s.drawing && !a->setup)
            s.strip.add(
                filmstrip::Mark{"app", a->action.at,
                                filmstrip::clockTime(a->action.at) + " " + describe(a->action)});
        s.emit(std::move(line), 0, a->action.at);
    } else if (const auto* d = std::get_if<playback::DayBegan>(&event)) {
        const std::string text = json::moment(d->at);
        if (s.drawing)
            s.strip.add(
                filmstrip::Mark{"day", d->at, filmstrip::clockTime(d->at) + " a new day begins"});
        s.emit(json::Value{{"at", text}, {"day", text.substr(0, text.find('T'))}}, 0, d->at);
    } else if (const auto* r = std::get_if<playback::TimelineRequested>(&event)) {
        s.request(*r, *source);
    }
}

void SimulateReport::add(const playback::StaleSpan& st) {
    State& s = *s_;
    const double length = st.until.secondsSince1970 - st.from.secondsSince1970;
    s.staleSeconds += length;
    s.figures.longest = std::max(s.figures.longest, length);
    if (s.staleLimit && length > *s.staleLimit) ++s.figures.longer;
    json::Value j{{"from", json::moment(st.from)},
                  {"until", json::moment(st.until)},
                  {"seconds", json::number(length)},
                  {"why", st.why}};
    if (st.open) j["open"] = true;
    if (st.deferrals > 0) j["deferrals"] = st.deferrals;
    if (!s.staleText.empty() || s.staleFile) s.staleText += ',';
    s.staleText += j.dump();
    if (s.staleText.size() >= kStaleTextBytes) s.spillStale();
    if (s.drawing) s.strip.add(st);
}

StaleFigures SimulateReport::finish(const playback::Playback& played) {
    State& s = *s_;
    s.flush();
    if (s.progress) s.progress->finish();
    // The summary is written a piece at a time, so that its stale spans need not all be held.
    const json::Value head{{"from", json::moment(s.span.from)},
                           {"until", json::moment(s.span.until)},
                           {"requests", played.requests},
                           {"actions", played.actions},
                           {"staleSeconds", json::number(s.staleSeconds)}};
    json::Value tail = json::Value::object();
    if (s.span.budget) {
        tail["budget"] = s.span.budget->reloads;
        tail["deferred"] = played.deferred;
    }
    if (s.drawing) {
        const auto index = s.drawing->dir / "index.html";
        writeOutput(index.string(), filmstrip::page(s.span, s.strip, s.drawing->families));
        tail["index"] = s.drawing->index;
    }
    const std::string headText = head.dump();
    s.out << "{\"summary\":" << std::string_view(headText).substr(0, headText.size() - 1)
          << ",\"stale\":[";
    if (s.staleFile) s.staleFile->copyTo(s.out);
    s.out << s.staleText;
    s.out << ']';
    if (!tail.empty()) {
        const std::string tailText = tail.dump();
        s.out << ',' << std::string_view(tailText).substr(1, tailText.size() - 2);
    }
    s.out << "}}\n";
    return s.figures;
}

}  // namespace host
