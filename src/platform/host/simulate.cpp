#include "platform/host/simulate.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <utility>
#include <variant>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/file_io.hpp"
#include "platform/host/host_app.hpp"
#include "platform/host/json_line.hpp"
#include "platform/host/plist_store.hpp"
#include "platform/host/screens.hpp"
#include "platform/host/time_text.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host {

using foundation::Date;
using nlohmann::ordered_json;

namespace playback {

std::vector<NumberedLine> nonBlankLines(std::string_view text) {
    std::vector<NumberedLine> lines;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos)
            lines.push_back({number, line});
    }
    return lines;
}

std::string moment(Date date) {
    return formatMoment(date, foundation::Calendar::current());
}

std::string clockTime(Date date) {
    const std::string text = moment(date);
    const auto t = text.find('T');
    if (t == std::string::npos || text.size() < t + 9) return text;
    const std::string secondsPart = text.substr(t + 6, 3);
    return text.substr(t + 1, 5) + (secondsPart == ":00" ? "" : secondsPart);
}

std::string duration(double seconds) {
    if (!std::isfinite(seconds)) return "?";
    const long long whole = std::llround(std::min(std::fabs(seconds), 1e15));
    const long long h = whole / 3600, m = whole % 3600 / 60, s = whole % 60;
    std::string out;
    if (h > 0) out += std::to_string(h) + " h";
    if (m > 0) out += (out.empty() ? "" : " ") + std::to_string(m) + " min";
    if (s > 0 || out.empty()) out += (out.empty() ? "" : " ") + std::to_string(s) + " s";
    return out;
}

}  // namespace playback

namespace {

using playback::moment;

constexpr const char* kHelp =
    "usage: quillon-widgets simulate --from TIME --until TIME [--writes FILE|-] [--late SECONDS]\n"
    "                                [--family F ...] [--out DIR [--format png|svg]\n"
    "                                [--scale 1|2|3] [--device D]] [--kind KIND] [host settings]\n"
    "\n"
    "Plays the nutrition widget over virtual time as the phone's host would: a timeline request\n"
    "at --from, then one at each reload date the previous timeline gave, up to and including\n"
    "--until. The phone app's actions from --writes are played at their times against a store in\n"
    "a temporary container, which starts empty. Nothing waits: the widget reads the time only\n"
    "from the host. --time-zone decides where each day begins.\n"
    "\n"
    "  --from, --until TIME  ISO-8601 with offset or @seconds, at most 366 days apart\n"
    "  --writes FILE|-       JSON Lines of the phone app's actions, each with \"at\" and one of:\n"
    "                          {\"at\":T,\"snapshot\":{...}}  the record, written as data\n"
    "                          {\"at\":T,\"bytes\":\"...\"}     any text, written as data\n"
    "                          {\"at\":T,\"string\":\"...\"}    a string value (the wrong type)\n"
    "                          {\"at\":T,\"remove\":true}     the value removed\n"
    "                          {\"at\":T,\"reload\":true}     the app asks the host to reload now\n"
    "                        played in time order; at one moment the app's actions come before\n"
    "                        the host's request; actions before --from set up the store, those\n"
    "                        after --until are not played\n"
    "  --late SECONDS        the host comes this long after each reload date (default 0); an\n"
    "                        app's reload is answered at once\n"
    "  --family F            a family to draw (repeatable; default every family of the widget);\n"
    "                        the first is the one named in the requests\n"
    "  --out DIR             the widget drawn at every request in each family (PNG at --scale,\n"
    "                        default 3), with an index.html filmstrip marking the stale spans\n"
    "  --kind KIND           the widget to play (default the bundle's first)\n"
    "\n"
    "Output: JSON Lines on stdout, in time order.\n"
    "  {\"at\":T,\"action\":\"snapshot\",\"line\":N}   the app's action on line N of FILE\n"
    "  {\"at\":T,\"day\":\"2018-11-04\"}              a local day begins\n"
    "  {\"at\":T,\"request\":\"timeline\",\"trigger\":\"start\"|\"reload date\"|\"app\",\n"
    "   \"entry\":{\"date\":T,\"snapshot\":{...}},\"reload\":{\"after\":T},\"next\":T|null,\n"
    "   \"pictures\":{\"systemSmall\":\"001-systemSmall.png\",...}}\n"
    "                                           a request: the entry shown from then on, the\n"
    "                                           reload policy, when the host asks next (null:\n"
    "                                           only when the app asks), the pictures drawn\n"
    "  {\"summary\":{\"from\":T,\"until\":T,\"requests\":N,\"actions\":N,\"staleSeconds\":S,\n"
    "   \"stale\":[{\"from\":T,\"until\":T,\"seconds\":S,\"why\":\"...\"}]}}\n"
    "A stale span is one in which the entry shown differs from the one the provider gives for\n"
    "the store at that moment, the day rule applied anew. \"why\" says what changed as it began;\n"
    "\"open\":true marks a span still running at --until.\n";

constexpr double kMaxSpanSeconds = 366.0 * 86400;
constexpr int kMaxRequests = 100000;
// Actions are flat records; deeper documents are refused before they are copied.
constexpr int kMaxActionDepth = 64;
constexpr double kNever = std::numeric_limits<double>::infinity();

ordered_json number(double value) {
    if (std::isfinite(value) && value == std::trunc(value) &&
        std::fabs(value) <= 9007199254740992.0)
        return static_cast<std::int64_t>(value);
    return value;
}

// ---- The phone app's actions ------------------------------------------------------------------

struct Action {
    enum class Kind { snapshot, bytes, string, remove, reload };
    Date at;
    int line = 0;
    Kind kind = Kind::snapshot;
    std::string bytes;
};

constexpr std::pair<Action::Kind, const char*> kActionNames[] = {
    {Action::Kind::snapshot, "snapshot"},
    {Action::Kind::bytes, "bytes"},
    {Action::Kind::string, "string"},
    {Action::Kind::remove, "remove"},
    {Action::Kind::reload, "reload"}};

const char* nameOf(Action::Kind kind) {
    for (const auto& [k, name] : kActionNames)
        if (k == kind) return name;
    return "snapshot";
}

std::string describe(const Action& a) {
    const std::string line = " (line " + std::to_string(a.line) + ")";
    switch (a.kind) {
        case Action::Kind::snapshot:
            return "the app wrote a snapshot" + line;
        case Action::Kind::bytes:
            return "the app wrote bytes" + line;
        case Action::Kind::string:
            return "the app wrote a string value" + line;
        case Action::Kind::remove:
            return "the app removed the value" + line;
        case Action::Kind::reload:
            return "the app asked for a reload" + line;
    }
    return "the app acted" + line;
}

Action readAction(std::string_view text, int line, const std::string& file) {
    auto fail = [&](const std::string& why) {
        return InputError(file + ":" + std::to_string(line) + ": " + why);
    };
    // Members are kept as written: a snapshot is stored as the very bytes the line holds, as
    // `store write` would store them, and the widget's decoder alone judges its numbers and keys.
    auto read = jsonLineMembers(text, kMaxActionDepth);
    if (const auto* why = std::get_if<std::string>(&read)) throw fail(*why);
    Action a;
    a.line = line;
    bool haveAt = false;
    std::optional<std::string> kind;
    for (const auto& m : std::get<std::vector<JsonLineMember>>(read)) {
        const std::string& key = m.key;
        if (key == "at") {
            if (haveAt) throw fail("\"at\" given twice");
            std::optional<Date> at;
            if (m.kind == JsonLineMember::Kind::string) at = parseMoment(m.text);
            if (!at)
                throw fail(
                    "cannot read \"at\" " + std::string(m.raw) + " (" + kMomentRange +
                    ", ISO-8601 with offset such as 2026-12-12T12:00:00+03:00, or @seconds)");
            a.at = *at;
            haveAt = true;
            continue;
        }
        const auto named = std::find_if(std::begin(kActionNames), std::end(kActionNames),
                                        [&](const auto& n) { return key == n.second; });
        if (named == std::end(kActionNames))
            throw fail("unknown member \"" + key +
                       "\" (at, snapshot, bytes, string, remove or reload)");
        if (kind) throw fail("one action per line, not both \"" + *kind + "\" and \"" + key + "\"");
        kind = key;
        a.kind = named->first;
        switch (a.kind) {
            case Action::Kind::snapshot:
                if (m.kind != JsonLineMember::Kind::object)
                    throw fail("\"snapshot\" must be an object");
                a.bytes = std::string(m.raw);
                break;
            case Action::Kind::bytes:
            case Action::Kind::string:
                if (m.kind != JsonLineMember::Kind::string)
                    throw fail("\"" + key + "\" must be text");
                a.bytes = m.text;
                break;
            case Action::Kind::remove:
            case Action::Kind::reload:
                if (m.kind != JsonLineMember::Kind::boolean || !m.boolean)
                    throw fail("\"" + key + "\" must be true");
                break;
        }
    }
    if (!haveAt) throw fail("missing \"at\"");
    if (!kind) throw fail("no action (snapshot, bytes, string, remove or reload)");
    return a;
}

std::vector<Action> readActions(const std::string& path) {
    const std::string text = readInputArgument(path);
    const std::string name = path == "-" ? "standard input" : path;
    std::vector<Action> actions;
    for (const auto& l : playback::nonBlankLines(text))
        actions.push_back(readAction(l.text, l.number, name));
    // A log need not be sorted; the app's actions happen in time order, and in file order at one
    // moment.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const Action& a, const Action& b) { return a.at < b.at; });
    return actions;
}

// ---- What the host holds while it plays -------------------------------------------------------

// The platform reads time only through the clock the host installs; it is put back afterwards.
class VirtualClock {
  public:
    VirtualClock() : now_(std::make_shared<Date>()) {
        foundation::setClock([now = now_] { return *now; });
    }
    ~VirtualClock() { foundation::useSystemClock(); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;
    void set(Date at) { *now_ = at; }

  private:
    std::shared_ptr<Date> now_;
};

// A fresh, empty app-group container for the run; the host's own root is put back afterwards.
class TemporaryContainer {
  public:
    TemporaryContainer() : previous_(foundation::containerRoot()) {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "quillon-simulate-XXXXXX").string();
        if (ec) pattern = "/tmp/quillon-simulate-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw InputError("cannot create a temporary container");
        path_ = pattern;
        foundation::setContainerRoot(path_);
        plist_ = foundation::UserDefaults::plistPath(path_, kHostAppSuite);
    }
    ~TemporaryContainer() {
        foundation::setContainerRoot(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TemporaryContainer(const TemporaryContainer&) = delete;
    TemporaryContainer& operator=(const TemporaryContainer&) = delete;
    const std::filesystem::path& plist() const { return plist_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
    std::filesystem::path plist_;
};

struct Settings {
    Date from, until;
    double lateSeconds = 0;
    std::vector<widgetkit::WidgetFamily> families;
    std::optional<std::filesystem::path> outDir;
    std::string index;  // where the page ends up, as printed
    DrawOptions draw;
};

struct StaleSpan {
    Date from, until;
    std::string why;
    bool open = false;
};

struct Figure {
    std::string file;
    double width, height;  // points
};

// What the filmstrip needs of a request.
struct Frame {
    Date at;
    std::string trigger;
    std::vector<std::pair<std::string, Figure>> pictures;  // family name, picture
};
struct Mark {
    Date at;
    std::string text;
    bool day;
};

class Simulation {
  public:
    Simulation(const widgetkit::HostStaticWidget& widget, Settings settings, std::ostream& out)
        : widget_(widget), settings_(std::move(settings)), out_(out) {
        context_.family = settings_.families.front();
    }

    void run(const std::vector<Action>& actions) {
        std::size_t next = 0;
        for (; next < actions.size() && actions[next].at < settings_.from; ++next) {
            clock_.set(actions[next].at);
            play(actions[next], /*beforeFrom=*/true);
        }
        std::optional<Date> request = settings_.from;
        std::string trigger = "start";
        Date day = dayAfter(settings_.from);
        Date last = settings_.from;
        while (true) {
            Date t{kNever};
            if (next < actions.size()) t = std::min(t, actions[next].at);
            if (request) t = std::min(t, *request);
            t = std::min(t, day);
            const auto switchAt = entrySwitchAfter(last);
            if (switchAt) t = std::min(t, *switchAt);
            if (t > settings_.until) break;
            clock_.set(t);
            last = t;

            // What changed at this moment, in the order the phone sees it: the day, the app, the
            // host.
            std::vector<std::string> changes;
            if (t == day) {
                const std::string text = moment(t);
                out_ << ordered_json{{"at", text}, {"day", text.substr(0, text.find('T'))}}.dump()
                     << "\n";
                marks_.push_back({t, "a new day begins", true});
                changes.push_back("a new day began");
                day = dayAfter(t);
            }
            for (; next < actions.size() && actions[next].at == t; ++next) {
                play(actions[next], false);
                changes.push_back(describe(actions[next]));
                if (actions[next].kind == Action::Kind::reload) {
                    request = t;
                    trigger = "app";
                }
            }
            if (switchAt && *switchAt == t)
                changes.push_back("the timeline's next entry became current");
            if (request && *request == t) {
                request = ask(t, trigger);
                trigger = "reload date";
                changes = {"the timeline's entry differs from a fresh snapshot"};
            }
            compare(t, changes);
        }
        if (open_) {
            open_->until = settings_.until;
            open_->open = true;
            if (open_->until > open_->from) stale_.push_back(*open_);
            open_.reset();
        }
        if (settings_.outDir) writePage();
        printSummary();
    }

  private:
    // The first moment of the local day after the one holding `t`. Days last 23 to 25 hours, so
    // 30 hours past the start of `t`'s day always lands in the next one.
    static Date dayAfter(Date t) {
        const auto calendar = foundation::Calendar::current();
        Date probe = calendar.startOfDay(t);
        for (int i = 0; i < 4; ++i) {
            probe = calendar.startOfDay(probe.addingTimeInterval(30 * 3600));
            if (probe > t) return probe;
        }
        return Date{kNever};
    }

    void play(const Action& a, bool beforeFrom) {
        ordered_json line{{"at", moment(a.at)}, {"action", nameOf(a.kind)}, {"line", a.line}};
        try {
            switch (a.kind) {
                case Action::Kind::snapshot:
                case Action::Kind::bytes:
                    writeStoreValue(container_.plist(), kHostAppSnapshotKey, a.bytes,
                                    StoredKind::data);
                    break;
                case Action::Kind::string:
                    writeStoreValue(container_.plist(), kHostAppSnapshotKey, a.bytes,
                                    StoredKind::string);
                    break;
                case Action::Kind::remove:
                    removeStoreValue(container_.plist(), kHostAppSnapshotKey);
                    break;
                case Action::Kind::reload:
                    if (beforeFrom) line["ignored"] = "the first request is at --from";
                    break;
            }
        } catch (const std::runtime_error& e) {
            throw InputError(std::string("line ") + std::to_string(a.line) + ": " + e.what());
        }
        ++actionsPlayed_;
        if (!beforeFrom) marks_.push_back({a.at, describe(a), false});
        out_ << line.dump() << "\n";
    }

    // The entry the host shows at `t`: the latest one whose date has come, else the first.
    const widgetkit::HostEntry& shownAt(Date t) const {
        const auto& entries = timeline_->entries;
        const widgetkit::HostEntry* shown = nullptr;
        for (const auto& e : entries)
            if (e.date <= t && (shown == nullptr || e.date >= shown->date)) shown = &e;
        if (shown == nullptr)
            shown =
                &*std::min_element(entries.begin(), entries.end(),
                                   [](const auto& a, const auto& b) { return a.date < b.date; });
        return *shown;
    }

    // With several entries the one shown changes at their dates; one entry stays until replaced.
    std::optional<Date> entrySwitchAfter(Date t) const {
        if (!timeline_ || timeline_->entries.size() < 2) return std::nullopt;
        std::optional<Date> soonest;
        for (const auto& e : timeline_->entries)
            if (e.date > t && (!soonest || e.date < *soonest)) soonest = e.date;
        return soonest;
    }

    static ordered_json entryJSON(const widgetkit::HostEntry& entry) {
        ordered_json j;
        j["date"] = moment(entry.date);
        const auto members = ordered_json::parse(entry.membersJSON);
        for (const auto& [k, v] : members.items()) j[k] = v;
        return j;
    }

    // A timeline request at `t`; returns when the host asks next.
    std::optional<Date> ask(Date t, const std::string& trigger) {
        if (++requests_ > kMaxRequests)
            throw InputError("more than " + std::to_string(kMaxRequests) +
                             " requests: the widget asks to be reloaded too often to play");
        int calls = 0;
        widget_.getTimeline(context_, [&](widgetkit::HostTimeline got) {
            ++calls;
            timeline_ = std::move(got);
        });
        if (calls != 1)
            throw InputError("the provider completed " + std::to_string(calls) + " times at " +
                             moment(t));
        if (timeline_->entries.empty())
            throw InputError("the widget gave no timeline entry at " + moment(t));

        ordered_json policy;
        std::optional<Date> next;
        switch (timeline_->policy.kind) {
            case widgetkit::TimelineReloadPolicy::Kind::after:
                policy["after"] = moment(timeline_->policy.date);
                next = timeline_->policy.date.addingTimeInterval(settings_.lateSeconds);
                break;
            case widgetkit::TimelineReloadPolicy::Kind::atEnd: {
                policy["atEnd"] = true;
                Date lastEntry = timeline_->entries.front().date;
                for (const auto& e : timeline_->entries) lastEntry = std::max(lastEntry, e.date);
                next = lastEntry.addingTimeInterval(settings_.lateSeconds);
                break;
            }
            case widgetkit::TimelineReloadPolicy::Kind::never:
                policy["never"] = true;
                break;
        }
        // A reload date that has already come would have the host ask without end: it waits for
        // the app instead.
        if (next && !(*next > t)) next.reset();

        const auto& entry = shownAt(t);
        ordered_json line{{"at", moment(t)},
                          {"request", "timeline"},
                          {"trigger", trigger},
                          {"entry", entryJSON(entry)}};
        if (timeline_->entries.size() > 1) {
            line["entries"] = ordered_json::array();
            for (const auto& e : timeline_->entries) line["entries"].push_back(entryJSON(e));
        }
        line["reload"] = policy;
        line["next"] = next ? ordered_json(moment(*next)) : ordered_json(nullptr);
        Frame frame{t, trigger, {}};
        if (settings_.outDir) {
            ordered_json pictures;
            for (const auto& family : settings_.families) {
                auto figure = draw(entry, family);
                pictures[family.name()] = figure.file;
                frame.pictures.emplace_back(family.name(), std::move(figure));
            }
            line["pictures"] = pictures;
        }
        frames_.push_back(std::move(frame));
        out_ << line.dump() << "\n";
        return next;
    }

    Figure draw(const widgetkit::HostEntry& entry, const widgetkit::WidgetFamily& family) {
        widgetkit::EnvironmentScope scope({family});
        const Picture picture = drawWidget(widget_.content(entry), family, settings_.draw);
        char number[16];
        std::snprintf(number, sizeof number, "%03d", requests_);
        const std::string file =
            std::string(number) + "-" + family.name() + fileExtension(settings_.draw.format);
        savePicture((*settings_.outDir / file).string(), picture);
        return {file, picture.points.width, picture.points.height};
    }

    // The provider asked afresh at `t`, against what is shown: the day rule applied anew.
    void compare(Date t, const std::vector<std::string>& changes) {
        int calls = 0;
        std::string fresh;
        widget_.getSnapshot(context_, [&](widgetkit::HostEntry e) {
            ++calls;
            fresh = std::move(e.membersJSON);
        });
        if (calls != 1)
            throw InputError("the provider completed " + std::to_string(calls) + " times at " +
                             moment(t));
        const bool stale = shownAt(t).membersJSON != fresh;
        if (stale && !open_) {
            std::string why;
            for (const auto& c : changes) why += (why.empty() ? "" : "; ") + c;
            open_ = StaleSpan{t, t, why, false};
        } else if (!stale && open_) {
            open_->until = t;
            stale_.push_back(*open_);
            open_.reset();
        }
    }

    void printSummary() {
        ordered_json spans = ordered_json::array();
        double total = 0;
        for (const auto& s : stale_) {
            const double length = s.until.secondsSince1970 - s.from.secondsSince1970;
            total += length;
            ordered_json j{{"from", moment(s.from)},
                           {"until", moment(s.until)},
                           {"seconds", number(length)},
                           {"why", s.why}};
            if (s.open) j["open"] = true;
            spans.push_back(std::move(j));
        }
        ordered_json summary{{"from", moment(settings_.from)}, {"until", moment(settings_.until)},
                             {"requests", requests_},          {"actions", actionsPlayed_},
                             {"staleSeconds", number(total)},  {"stale", std::move(spans)}};
        if (settings_.outDir) summary["index"] = settings_.index;
        out_ << ordered_json{{"summary", std::move(summary)}}.dump() << "\n";
    }

    double share(Date t) const {
        const double span = settings_.until.secondsSince1970 - settings_.from.secondsSince1970;
        if (!(span > 0)) return 0;
        return std::clamp((t.secondsSince1970 - settings_.from.secondsSince1970) / span * 100, 0.0,
                          100.0);
    }

    // The filmstrip: the whole span as an axis with the stale spans, requests and the app's
    // actions on it; under it one column per request, each with the span it was shown for.
    void writePage() const {
        std::ostringstream o;
        o << "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<title>Simulated widget timeline</title>\n<style>\n"
             "body{margin:0;padding:24px;background:#2b2d33;color:#eee;font:14px/1.4 sans-serif}\n"
             "h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:28px 0 8px}\n"
             "p.note{color:#aaa;margin:0 0 16px}\n"
             ".axis{position:relative;height:26px;background:#3a3d45;border-radius:4px}\n"
             ".axis div,.bar div{position:absolute;top:0;bottom:0}\n"
             ".stale{background:#d9534f}.tick{width:2px;background:#8fd}"
             ".app{width:2px;background:#fc6;top:-6px!important}.day{width:2px;background:#fff}\n"
             ".ends{display:flex;justify-content:space-between;color:#aaa;font-size:12px;margin:"
             "4px 0 20px}\n"
             ".strip{overflow-x:auto}table{border-collapse:separate;border-spacing:14px 8px}\n"
             "th{font-weight:normal;text-align:left;color:#ddd;white-space:nowrap}\n"
             "th small,td small{color:#aaa;display:block}\n"
             ".bar{position:relative;height:10px;background:#3a3d45;border-radius:3px}\n"
             "td{vertical-align:top}img{display:block}\n"
             "li{margin:2px 0}\n</style>\n</head>\n<body>\n"
          << "<h1>Simulated widget timeline</h1>\n<p class=\"note\">"
          << htmlEscaped(
                 moment(settings_.from) + " to " + moment(settings_.until) + " · time zone " +
                 foundation::currentTimeZoneName() + " · host late by " +
                 playback::duration(settings_.lateSeconds) +
                 " · red: the widget shows something other than the store gives at that moment")
          << "</p>\n<div class=\"axis\">\n";
        for (const auto& s : stale_)
            o << "<div class=\"stale\" style=\"left:" << share(s.from)
              << "%;width:" << share(s.until) - share(s.from) << "%\" title=\""
              << htmlEscaped(playback::clockTime(s.from) + "–" + playback::clockTime(s.until) +
                             ": " + s.why)
              << "\"></div>\n";
        for (const auto& f : frames_)
            o << "<div class=\"tick\" style=\"left:" << share(f.at) << "%\" title=\""
              << htmlEscaped(playback::clockTime(f.at) + " request (" + f.trigger + ")")
              << "\"></div>\n";
        for (const auto& m : marks_)
            o << "<div class=\"" << (m.day ? "day" : "app") << "\" style=\"left:" << share(m.at)
              << "%\" title=\"" << htmlEscaped(playback::clockTime(m.at) + " " + m.text)
              << "\"></div>\n";
        o << "</div>\n<div class=\"ends\"><span>" << htmlEscaped(moment(settings_.from))
          << "</span><span>" << htmlEscaped(moment(settings_.until))
          << "</span></div>\n<div class=\"strip\"><table>\n<tr>";
        for (const auto& f : frames_)
            o << "<th>" << htmlEscaped(playback::clockTime(f.at)) << "<small>"
              << htmlEscaped(f.trigger) << "</small></th>";
        o << "</tr>\n<tr>";
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Date a = frames_[i].at;
            const Date b = i + 1 < frames_.size() ? frames_[i + 1].at : settings_.until;
            const double span = b.secondsSince1970 - a.secondsSince1970;
            double staleSeconds = 0;
            o << "<td><div class=\"bar\">";
            for (const auto& s : stale_) {
                const double from = std::max(s.from.secondsSince1970, a.secondsSince1970);
                const double until = std::min(s.until.secondsSince1970, b.secondsSince1970);
                if (!(until > from) || !(span > 0)) continue;
                staleSeconds += until - from;
                o << "<div class=\"stale\" style=\"left:"
                  << (from - a.secondsSince1970) / span * 100
                  << "%;width:" << (until - from) / span * 100 << "%\"></div>";
            }
            o << "</div><small>shown " << htmlEscaped(playback::duration(span))
              << (staleSeconds > 0 ? ", stale " + htmlEscaped(playback::duration(staleSeconds))
                                   : std::string())
              << "</small></td>";
        }
        o << "</tr>\n";
        for (const auto& family : settings_.families) {
            o << "<tr>";
            for (const auto& f : frames_)
                for (const auto& [name, figure] : f.pictures)
                    if (name == family.name())
                        o << "<td><img src=\"" << htmlEscaped(figure.file) << "\" width=\""
                          << std::lround(figure.width) << "\" alt=\""
                          << htmlEscaped(name + " at " + playback::clockTime(f.at)) << "\"></td>";
            o << "</tr>\n";
        }
        o << "</table></div>\n<h2>Stale spans</h2>\n<ul>\n";
        for (const auto& s : stale_)
            o << "<li>"
              << htmlEscaped(
                     moment(s.from) + " to " + moment(s.until) +
                     (s.open ? " (still stale at the end)" : "") + ", " +
                     playback::duration(s.until.secondsSince1970 - s.from.secondsSince1970) + ": " +
                     s.why)
              << "</li>\n";
        if (stale_.empty())
            o << "<li>none: the widget showed what the store gave at every moment</li>\n";
        o << "</ul>\n</body>\n</html>\n";
        writeOutput((*settings_.outDir / "index.html").string(), o.str());
    }

    const widgetkit::HostStaticWidget& widget_;
    Settings settings_;
    std::ostream& out_;
    widgetkit::TimelineProviderContext context_;
    TemporaryContainer container_;
    VirtualClock clock_;
    std::optional<widgetkit::HostTimeline> timeline_;
    int requests_ = 0;
    int actionsPlayed_ = 0;
    std::optional<StaleSpan> open_;
    std::vector<StaleSpan> stale_;
    std::vector<Frame> frames_;
    std::vector<Mark> marks_;
};

const widgetkit::HostStaticWidget& staticWidget(const std::vector<widgetkit::HostWidget>& all,
                                                const std::optional<std::string>& kind) {
    for (const auto& w : all)
        if (const auto* s = std::get_if<widgetkit::HostStaticWidget>(&w))
            if (!kind || s->kind == *kind) return *s;
    throw UsageError(kind ? "the bundle has no widget of kind " + *kind
                          : "the bundle has no static widget");
}

std::optional<Date> momentOption(Arguments& args, const std::string& name) {
    auto text = args.option(name);
    if (!text) return std::nullopt;
    auto at = parseMoment(*text);
    if (!at)
        throw UsageError("cannot read " + name + " " + *text +
                         " (ISO-8601 with offset such as 2026-12-12T12:00:00+03:00, or @seconds, "
                         "from " +
                         kMomentRange + ")");
    return at;
}

}  // namespace

int commandSimulate(Arguments& args, const BundleWidgets& widgets, std::ostream& out) {
    if (args.flag("--help") || args.flag("-h")) {
        out << kHelp << "\n" << HostSettings::help;
        return 0;
    }
    if (args.option("--now"))
        throw UsageError("simulate keeps its own clock, from --from on; leave out --now");
    if (args.option("--container"))
        throw UsageError(
            "simulate plays against a temporary store of its own; leave out --container");
    HostSettings::apply(args);
    const auto from = momentOption(args, "--from");
    const auto until = momentOption(args, "--until");
    const auto writes = args.option("--writes");
    const auto late = args.option("--late");
    const auto familyNames = args.options("--family");
    const auto outDir = args.option("--out");
    const auto kind = args.option("--kind");
    const auto format = args.option("--format").value_or("png");
    if (format != "png" && format != "svg")
        throw UsageError("unknown --format " + format + " (png or svg)");
    Settings settings;
    settings.draw = drawOptions(args, format);
    args.finish();

    if (!from || !until) throw UsageError("simulate needs --from and --until");
    if (*until < *from) throw UsageError("--until comes before --from");
    if (until->secondsSince1970 - from->secondsSince1970 > kMaxSpanSeconds)
        throw UsageError("--from and --until are more than 366 days apart");
    settings.from = *from;
    settings.until = *until;
    if (late) {
        double seconds = -1;
        const char* end = late->data() + late->size();
        auto [p, ec] = std::from_chars(late->data(), end, seconds, std::chars_format::fixed);
        if (late->empty() || ec != std::errc() || p != end || !std::isfinite(seconds) ||
            seconds < 0 || seconds > kMaxSpanSeconds)
            throw UsageError("--late must be a number of seconds from 0 to " +
                             std::to_string(static_cast<long long>(kMaxSpanSeconds)));
        settings.lateSeconds = seconds;
    }
    if (outDir && outDir->empty()) throw UsageError("--out needs a folder");

    const auto all = widgets();
    const auto& widget = staticWidget(all, kind);
    for (const auto& name : familyNames) {
        const auto offered = std::find_if(widget.families.begin(), widget.families.end(),
                                          [&](const auto& f) { return f.name() == name; });
        if (offered == widget.families.end()) {
            std::string names;
            for (const auto& f : widget.families) names += (names.empty() ? "" : ", ") + f.name();
            throw UsageError("the widget offers no family " + name + " (" + names + ")");
        }
        if (std::none_of(settings.families.begin(), settings.families.end(),
                         [&](const auto& f) { return f.name() == name; }))
            settings.families.push_back(*offered);
    }
    if (settings.families.empty()) settings.families = widget.families;
    if (settings.families.empty())
        settings.families.push_back(widgetkit::WidgetFamily::systemSmall());

    const auto actions = writes ? readActions(*writes) : std::vector<Action>{};
    // The filmstrip is drawn aside and moved in whole, once every input has been read.
    std::optional<StagedFolder> staged;
    if (outDir) {
        try {
            staged.emplace(*outDir);
        } catch (const std::runtime_error& e) {
            throw InputError(e.what());
        }
        settings.outDir = staged->path();
        settings.index = (std::filesystem::path(*outDir) / "index.html").string();
    }
    Simulation(widget, std::move(settings), out).run(actions);
    if (staged) {
        try {
            staged->commit();
        } catch (const std::runtime_error& e) {
            throw InputError(e.what());
        }
    }
    return 0;
}

}  // namespace host
