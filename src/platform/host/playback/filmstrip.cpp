#include "platform/host/playback/filmstrip.hpp"

#include <algorithm>
#include <cmath>

#include "platform/foundation/calendar.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/page.hpp"

namespace host::filmstrip {

using foundation::Date;

// "HH:MM" (with ":SS" when not zero) of a moment in the host's time zone, for captions.
std::string clockTime(Date date) {
    const std::string text = json::moment(date);
    const auto t = text.find('T');
    if (t == std::string::npos || text.size() < t + 9) return text;
    const std::string secondsPart = text.substr(t + 6, 3);
    return text.substr(t + 1, 5) + (secondsPart == ":00" ? "" : secondsPart);
}

// "1 h 5 min", "20 min", "45 s": a duration for captions.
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

namespace {

constexpr const char* kPageStyle =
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
    "td{vertical-align:top}\n"
    ".later{color:#aaa}li{margin:2px 0}th "
    "small.default{color:#f0ad4e;white-space:normal;max-width:16em}";

// The whole span as an axis with the stale spans, requests and the app's actions on it; under it
// one column per request, each with the span it was shown for.
constexpr const char* kPageBody = R"(<div class="axis">
{{#staleMarks}}<div class="stale" style="left:{{left}};width:{{width}}" title="{{title}}"></div>
{{/staleMarks}}{{#ticks}}<div class="tick" style="left:{{left}}" title="{{title}}"></div>
{{/ticks}}{{#marks}}<div class="{{kind}}" style="left:{{left}}" title="{{title}}"></div>
{{/marks}}</div>
<div class="ends"><span>{{from}}</span><span>{{until}}</span></div>
<div class="strip"><table>
<tr>{{#columns}}<th>{{time}}<small>{{trigger}}</small><small class="{{sourceClass}}">{{source}}</small></th>{{/columns}}</tr>
<tr>{{#columns}}<td><div class="bar">{{#stale}}<div class="stale" style="left:{{left}};width:{{width}}"></div>{{/stale}}</div><small>{{shown}}</small></td>{{/columns}}</tr>
{{#rows}}<tr>{{#cells}}<td><img src="{{file}}" width="{{width}}" alt="{{alt}}"></td>{{/cells}}</tr>
{{/rows}}</table></div>
{{#later}}<p class="later">{{.}}</p>
{{/later}}<h2>Stale spans</h2>
<ul>
{{#spans}}<li>{{.}}</li>
{{/spans}}{{^spans}}<li>none: the widget showed what the store gave at every moment</li>
{{/spans}}</ul>)";

// The caption under a request: "from the store, day of 2026-12-12" or "default: why".
std::string sourceCaption(const RecordSource& source) {
    if (source.fromStore && source.day) {
        const std::string day = json::moment(*source.day);
        return "from the store, day of " + day.substr(0, day.find('T'));
    }
    return "default: " + source.reason;
}

}  // namespace

void Strip::add(Column column) {
    if (columns.size() < kMaxColumns) {
        columns.push_back(std::move(column));
        return;
    }
    if (!firstLater) firstLater = column.at;
    ++laterColumns;
}

void Strip::add(Mark mark) {
    if (marks.size() < kMaxMarks)
        marks.push_back(std::move(mark));
    else
        ++laterMarks;
}

void Strip::add(const playback::StaleSpan& span) {
    if (stale.size() < kMaxStale)
        stale.push_back(span);
    else
        ++laterStale;
}

std::string page(const playback::Span& span, const Strip& strip,
                 const std::vector<widgetkit::WidgetFamily>& families) {
    const double length = span.until.secondsSince1970 - span.from.secondsSince1970;
    auto share = [&](Date t) {
        if (!(length > 0)) return 0.0;
        return std::clamp((t.secondsSince1970 - span.from.secondsSince1970) / length * 100, 0.0,
                          100.0);
    };
    const auto& columns = strip.columns;
    const auto& stale = strip.stale;
    mstch::array staleMarks, ticks, marks, columnValues, rows, spans, later;
    for (const auto& s : stale) {
        staleMarks.push_back(
            mstch::map{{"left", page::percent(share(s.from))},
                       {"width", page::percent(share(s.until) - share(s.from))},
                       {"title", clockTime(s.from) + "–" + clockTime(s.until) + ": " + s.why}});
        spans.push_back(json::moment(s.from) + " to " + json::moment(s.until) +
                        (s.open ? " (still stale at the end)" : "") + ", " +
                        duration(s.until.secondsSince1970 - s.from.secondsSince1970) + ": " +
                        s.why);
    }
    for (const auto& c : columns)
        ticks.push_back(mstch::map{{"left", page::percent(share(c.at))},
                                   {"title", clockTime(c.at) + " request (" + c.trigger + ")"}});
    for (const auto& m : strip.marks)
        marks.push_back(
            mstch::map{{"kind", m.kind}, {"left", page::percent(share(m.at))}, {"title", m.title}});
    if (strip.laterColumns > 0)
        later.push_back(std::to_string(strip.laterColumns) +
                        " later requests are in the report only");
    if (strip.laterStale > 0)
        later.push_back(std::to_string(strip.laterStale) +
                        " later stale spans are in the report only");
    if (strip.laterMarks > 0)
        later.push_back(std::to_string(strip.laterMarks) +
                        " later actions and days are not marked on the axis");
    // Columns and stale spans both run in time order: each column looks from the first span that
    // has not ended before it.
    std::size_t firstSpan = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Date a = columns[i].at;
        const Date b = i + 1 < columns.size() ? columns[i + 1].at
                       : strip.firstLater     ? *strip.firstLater
                                              : span.until;
        const double shownFor = b.secondsSince1970 - a.secondsSince1970;
        double staleSeconds = 0;
        mstch::array staleBars;
        while (firstSpan < stale.size() &&
               !(stale[firstSpan].until.secondsSince1970 > a.secondsSince1970))
            ++firstSpan;
        for (std::size_t k = firstSpan; k < stale.size(); ++k) {
            const auto& s = stale[k];
            if (!(s.from.secondsSince1970 < b.secondsSince1970)) break;
            const double from = std::max(s.from.secondsSince1970, a.secondsSince1970);
            const double until = std::min(s.until.secondsSince1970, b.secondsSince1970);
            if (!(until > from) || !(shownFor > 0)) continue;
            staleSeconds += until - from;
            staleBars.push_back(
                mstch::map{{"left", page::percent((from - a.secondsSince1970) / shownFor * 100)},
                           {"width", page::percent((until - from) / shownFor * 100)}});
        }
        const RecordSource& source = columns[i].source;
        columnValues.push_back(mstch::map{
            {"time", clockTime(a)},
            {"trigger", columns[i].trigger},
            {"source", sourceCaption(source)},
            {"sourceClass", std::string(source.fromStore ? "store" : "default")},
            {"stale", std::move(staleBars)},
            {"shown",
             "shown " + duration(shownFor) +
                 (staleSeconds > 0 ? ", stale " + duration(staleSeconds) : std::string())}});
    }
    for (const auto& family : families) {
        mstch::array cells;
        for (const auto& c : columns)
            for (const auto& f : c.figures)
                if (f.family == family.name())
                    cells.push_back(mstch::map{{"file", f.file},
                                               {"width", std::to_string(std::lround(f.width))},
                                               {"alt", f.family + " at " + clockTime(c.at)}});
        rows.push_back(mstch::map{{"cells", std::move(cells)}});
    }
    return page::render(
        {"Simulated widget timeline", "Simulated widget timeline",
         json::moment(span.from) + " to " + json::moment(span.until) + " · time zone " +
             foundation::currentTimeZoneName() + " · host late by " + duration(span.lateSeconds) +
             " · red: the widget shows something other than the store gives at that moment",
         kPageStyle, kPageBody,
         mstch::map{{"staleMarks", std::move(staleMarks)},
                    {"ticks", std::move(ticks)},
                    {"marks", std::move(marks)},
                    {"from", json::moment(span.from)},
                    {"until", json::moment(span.until)},
                    {"columns", std::move(columnValues)},
                    {"rows", std::move(rows)},
                    {"spans", std::move(spans)},
                    {"later", std::move(later)}}});
}

}  // namespace host::filmstrip
