#include "platform/host/activity_replay.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/host/activity_commands.hpp"
#include "platform/host/file_io.hpp"
#include "platform/host/screens.hpp"
#include "platform/host/simulate.hpp"
#include "platform/host/time_text.hpp"
#include "platform/widgetkit/activity_push.hpp"

namespace host {

namespace {

using nlohmann::ordered_json;
using widgetkit::ActivityPushEvent;

constexpr const char* kHelp =
    "usage: quillon-widgets activity replay FILE|- [--out DIR [--format png|svg] [--scale 1|2|3]\n"
    "                                       [--device D]] [host settings]\n"
    "\n"
    "Plays the bundle's live activity from FILE, JSON Lines of push payloads in the order they\n"
    "arrive, each "
    "{\"aps\":{\"event\":\"start\"|\"update\"|\"end\",\"timestamp\":S,\"content-state\":"
    "{...},\n"
    "\"stale-date\":S,\"dismissal-date\":S,...}} with S in seconds since 1970, and applies them "
    "as\n"
    "the platform does:\n"
    "  - nothing is applied before a start or after an end, and a second start while the\n"
    "    activity runs is ignored: the replay follows one activity;\n"
    "  - an update or end whose timestamp is not newer than that of the last payload applied is\n"
    "    ignored;\n"
    "  - the replay's clock is the newest timestamp seen so far; the state shown is stale once\n"
    "    the clock reaches its stale-date, until another state replaces it;\n"
    "  - an ended activity's last state stays until its dismissal-date.\n"
    "A payload that fails to decode is reported on its line, and the replay goes on.\n"
    "\n"
    "  --out DIR   every applied state drawn in the five presentations (PNG at --scale, default\n"
    "              3), with an index.html filmstrip\n"
    "\n"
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

constexpr ActivityPresentation kPresentations[] = {
    ActivityPresentation::lockScreen, ActivityPresentation::expanded,
    ActivityPresentation::compactLeading, ActivityPresentation::compactTrailing,
    ActivityPresentation::minimal};

std::string at(std::int64_t seconds) {
    return playback::moment(foundation::Date{static_cast<double>(seconds)});
}

// The length of a span; worked out in double precision, since far-apart timestamps would
// overflow a difference of integers.
ordered_json seconds(std::int64_t from, std::int64_t until) {
    const double length = static_cast<double>(until) - static_cast<double>(from);
    if (length <= 9007199254740992.0) return static_cast<std::int64_t>(length);
    return length;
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

// The state on screen: the payload line that applied it and its timing.
struct Shown {
    int line;
    std::int64_t appliedAt;  // the replay's clock when it was applied
    std::optional<std::int64_t> staleDate;
};

struct StaleSpan {
    int line;
    std::int64_t from;
    std::optional<std::int64_t> until;  // none: still stale at the end of the replay
};

// One row of the filmstrip.
struct Row {
    int line;
    std::string title;   // "12:00 update"
    std::string detail;  // the state, or why it was ignored or failed
    bool applied;
    std::vector<std::pair<std::string, double>> pictures;  // file, width in points
};

class Replay {
  public:
    Replay(const widgetkit::HostActivityWidget& widget, std::optional<std::filesystem::path> outDir,
           std::string index, DrawOptions draw, std::ostream& out)
        : widget_(widget),
          outDir_(std::move(outDir)),
          index_(std::move(index)),
          draw_(draw),
          out_(out),
          attributes_(widget.defaultAttributes()) {}

    void run(std::string_view text) {
        for (const auto& line : playback::nonBlankLines(text)) {
            ++payloads_;
            payload(line.number, line.text);
        }
        if (shown_ && shown_->staleDate) {
            const std::int64_t from = std::max(*shown_->staleDate, shown_->appliedAt);
            // An ended activity leaves the screen at its dismissal date; until then, or with no
            // such date, its last state stays.
            if (phase_ == Phase::ended && dismissal_) {
                if (*dismissal_ > from) stale_.push_back({shown_->line, from, *dismissal_});
            } else {
                stale_.push_back({shown_->line, from, std::nullopt});
            }
        }
        if (outDir_) writePage();
        ordered_json spans = ordered_json::array();
        for (const auto& s : stale_) {
            ordered_json j{{"line", s.line}, {"from", at(s.from)}};
            j["until"] = s.until ? ordered_json(at(*s.until)) : ordered_json(nullptr);
            if (s.until) j["seconds"] = seconds(s.from, *s.until);
            spans.push_back(std::move(j));
        }
        ordered_json summary{{"payloads", payloads_},
                             {"applied", applied_},
                             {"ignored", ignored_},
                             {"failed", failed_},
                             {"ended", phase_ == Phase::ended},
                             {"stale", std::move(spans)}};
        if (outDir_) summary["index"] = index_;
        out_ << ordered_json{{"summary", std::move(summary)}}.dump() << "\n";
    }

  private:
    enum class Phase { waiting, running, ended };

    void payload(int number, std::string_view text) {
        auto delivery = widgetkit::readActivityDelivery(widget_, text);
        std::optional<foundation::DecodingError> error;
        if (!delivery) error = delivery.error();
        // A bare state is what the host hands a builder, not what the push service delivers.
        else if (!delivery->event || !delivery->timestamp)
            error = foundation::DecodingError{foundation::DecodingError::Kind::keyNotFound, "aps",
                                              "not a push payload"};
        else if (auto key = outOfRangeDate(*delivery))
            error = foundation::DecodingError{foundation::DecodingError::Kind::dataCorrupted, *key,
                                              std::string("a date outside ") + kMomentRange};
        if (error) {
            ++failed_;
            std::string message = error->description();
            if (error->kind == foundation::DecodingError::Kind::dataCorrupted &&
                !error->detail.empty())
                message += " (" + error->detail + ")";
            out_ << ordered_json{{"line", number}, {"result", "failed"}, {"error", message}}.dump()
                 << "\n";
            rows_.push_back({number, "failed", message, false, {}});
            return;
        }

        const auto event = *delivery->event;
        const std::int64_t timestamp = *delivery->timestamp;
        clock_ = clock_ ? std::max(*clock_, timestamp) : timestamp;
        ordered_json line{{"line", number},
                          {"event", std::string(widgetkit::toString(event))},
                          {"timestamp", at(timestamp)}};

        std::optional<std::string> why;
        if (phase_ == Phase::ended)
            why = "the activity ended on line " + std::to_string(endLine_);
        else if (event == ActivityPushEvent::start && phase_ == Phase::running)
            why = "the activity is already running (started on line " + std::to_string(startLine_) +
                  ")";
        else if (event != ActivityPushEvent::start && phase_ == Phase::waiting)
            why = "no activity has started";
        else if (event != ActivityPushEvent::start && timestamp <= lastTimestamp_)
            why = "not newer than the payload applied on line " + std::to_string(shown_->line) +
                  " (" + at(lastTimestamp_) + ")";

        Row row{number,
                playback::clockTime(foundation::Date{static_cast<double>(timestamp)}) + " " +
                    std::string(widgetkit::toString(event)),
                "",
                !why,
                {}};
        if (why) {
            ++ignored_;
            line["result"] = "ignored";
            line["why"] = *why;
            row.detail = "ignored: " + *why;
        } else {
            apply(number, event, timestamp, *delivery, line, row);
        }
        if (shown_ && !dismissed()) {
            line["stale"] = shown_->staleDate && *shown_->staleDate <= *clock_;
            if (line["stale"] == true && why) row.detail += " · the state shown is stale";
        }
        rows_.push_back(std::move(row));
        out_ << line.dump() << "\n";
    }

    void apply(int number, ActivityPushEvent event, std::int64_t timestamp,
               const widgetkit::HostActivityDelivery& delivery, ordered_json& line, Row& row) {
        ++applied_;
        if (shown_ && shown_->staleDate && *shown_->staleDate < *clock_) {
            const std::int64_t from = std::max(*shown_->staleDate, shown_->appliedAt);
            if (*clock_ > from) stale_.push_back({shown_->line, from, *clock_});
        }
        shown_ = Shown{number, *clock_, delivery.staleDate};
        lastTimestamp_ = timestamp;
        if (event == ActivityPushEvent::start) {
            phase_ = Phase::running;
            startLine_ = number;
            if (delivery.attributes) attributes_ = *delivery.attributes;
        } else if (event == ActivityPushEvent::end) {
            phase_ = Phase::ended;
            endLine_ = number;
            dismissal_ = delivery.dismissalDate;
        }
        line["result"] = "applied";
        line["state"] = ordered_json::parse(delivery.state.json);
        if (delivery.staleDate) line["staleDate"] = at(*delivery.staleDate);
        if (delivery.dismissalDate) line["dismissalDate"] = at(*delivery.dismissalDate);
        row.detail = delivery.state.json;
        if (delivery.staleDate) row.detail += " · stale from " + at(*delivery.staleDate);
        if (!outDir_) return;

        const widgetkit::HostActivityContext context{attributes_, delivery.state};
        ordered_json pictures;
        for (auto presentation : kPresentations) {
            const std::string name(toString(presentation));
            const Picture picture =
                drawActivity(activityPresentationContent(widget_, context, presentation), draw_);
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%03d-", number);
            const std::string file = prefix + name + fileExtension(draw_.format);
            savePicture((*outDir_ / file).string(), picture);
            pictures[name] = file;
            row.pictures.emplace_back(file, picture.points.width);
        }
        line["pictures"] = pictures;
    }

    bool dismissed() const {
        return phase_ == Phase::ended && dismissal_ && clock_ && *clock_ >= *dismissal_;
    }

    void writePage() const {
        std::ostringstream o;
        o << "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<title>Live activity replay</title>\n<style>\n"
             "body{margin:0;padding:24px;background:#2b2d33;color:#eee;font:14px/1.4 sans-serif}\n"
             "h1{font-size:20px;margin:0 0 4px}p.note{color:#aaa;margin:0 0 16px}\n"
             ".row{display:flex;gap:16px;align-items:center;padding:10px 0;border-top:1px solid "
             "#444}\n"
             ".when{width:150px;flex:none}.when small{display:block;color:#aaa}\n"
             ".skipped{color:#999}.stale{border-left:4px solid #d9534f;padding-left:8px}\n"
             "img{display:block}figure{margin:0}figcaption{color:#bbb;font-size:11px}\n"
             ".detail{color:#bbb;font-size:12px;max-width:360px}\n</style>\n</head>\n<body>\n"
          << "<h1>Live activity replay</h1>\n<p class=\"note\">"
          << htmlEscaped("Payloads in the order they arrived · time zone " +
                         foundation::currentTimeZoneName() +
                         " · a red edge marks a state that went stale while it was shown")
          << "</p>\n";
        for (const auto& r : rows_) {
            const bool wentStale = std::any_of(
                stale_.begin(), stale_.end(), [&](const StaleSpan& s) { return s.line == r.line; });
            o << "<div class=\"row" << (r.applied ? "" : " skipped") << (wentStale ? " stale" : "")
              << "\">\n<div class=\"when\">" << htmlEscaped(r.title) << "<small>line " << r.line
              << "</small></div>\n";
            for (const auto& [file, width] : r.pictures)
                o << "<figure><img src=\"" << htmlEscaped(file) << "\" width=\""
                  << static_cast<long>(width) << "\" alt=\"" << htmlEscaped(file)
                  << "\"></figure>\n";
            o << "<div class=\"detail\">" << htmlEscaped(r.detail) << "</div>\n</div>\n";
        }
        o << "</body>\n</html>\n";
        writeOutput((*outDir_ / "index.html").string(), o.str());
    }

    const widgetkit::HostActivityWidget& widget_;
    std::optional<std::filesystem::path> outDir_;  // where pictures and page are drawn
    std::string index_;                            // where the page ends up, as printed
    DrawOptions draw_;
    std::ostream& out_;
    widgetkit::HostActivityValue attributes_;
    Phase phase_ = Phase::waiting;
    int startLine_ = 0;
    int endLine_ = 0;
    std::int64_t lastTimestamp_ = 0;
    std::optional<std::int64_t> clock_;
    std::optional<std::int64_t> dismissal_;
    std::optional<Shown> shown_;
    std::vector<StaleSpan> stale_;
    std::vector<Row> rows_;
    int payloads_ = 0, applied_ = 0, ignored_ = 0, failed_ = 0;
};

}  // namespace

int commandActivityReplay(Arguments& args, const BundleWidgets& widgets, std::ostream& out) {
    if (args.flag("--help") || args.flag("-h")) {
        out << kHelp << "\n" << HostSettings::help;
        return 0;
    }
    HostSettings::apply(args);
    const auto file = args.positional();
    const auto outDir = args.option("--out");
    const auto format = args.option("--format").value_or("png");
    if (format != "png" && format != "svg")
        throw UsageError("unknown --format " + format + " (png or svg)");
    const DrawOptions draw = drawOptions(args, format);
    args.finish();
    if (!file) throw UsageError("activity replay needs FILE or -");

    const auto all = widgets();
    const auto* widget = activityWidget(all);
    if (!widget)
        throw InputError("the bundle offers no live activity on system version " +
                         foundation::operatingSystemVersion().text());
    const std::string text = readInputArgument(*file);
    if (outDir && outDir->empty()) throw UsageError("--out needs a folder");
    // The filmstrip is drawn aside and moved in whole, so a failure leaves the folder as it was.
    std::optional<StagedFolder> staged;
    std::optional<std::filesystem::path> dir;
    std::string index;
    try {
        if (outDir) {
            staged.emplace(*outDir);
            dir = staged->path();
            index = (std::filesystem::path(*outDir) / "index.html").string();
        }
        Replay(*widget, dir, index, draw, out).run(text);
        if (staged) staged->commit();
    } catch (const std::runtime_error& e) {
        if (dynamic_cast<const InputError*>(&e) || dynamic_cast<const UsageError*>(&e)) throw;
        throw InputError(e.what());
    }
    return 0;
}

}  // namespace host
