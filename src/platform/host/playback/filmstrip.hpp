// The simulated timeline's page: the span as an axis with its stale spans, requests and the
// app's actions, and under it one column per request with the pictures drawn of its entry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/host/playback/timeline_playback.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace host::filmstrip {

struct Figure {
    std::string family;
    std::string file;
    double width;  // points
};

struct Column {
    foundation::Date at;
    std::string trigger;
    RecordSource source;  // where the request's entry came from
    std::vector<Figure> figures;
};

// A mark on the axis: one of the app's actions ("app") or a new day ("day").
struct Mark {
    std::string kind;
    foundation::Date at;
    std::string title;
};

// What the page shows besides the stale spans. A long playback keeps the first columns and marks
// and counts the rest, which only the report lists.
struct Strip {
    static constexpr std::size_t kMaxColumns = 1000;
    static constexpr std::size_t kMaxMarks = 2000;
    static constexpr std::size_t kMaxStale = 2000;
    std::vector<Column> columns;
    std::size_t laterColumns = 0;
    std::optional<foundation::Date> firstLater;  // the first request not kept
    std::vector<Mark> marks;
    std::size_t laterMarks = 0;
    std::vector<playback::StaleSpan> stale;
    std::size_t laterStale = 0;

    void add(Column column);
    void add(Mark mark);
    void add(const playback::StaleSpan& span);
};

// "HH:MM" (with ":SS" when not zero) of a moment in the host's time zone, for captions.
std::string clockTime(foundation::Date date);

// "1 h 5 min", "20 min", "45 s": a duration for captions.
std::string duration(double seconds);

// The page, with one row of pictures per family.
std::string page(const playback::Span& span, const Strip& strip,
                 const std::vector<widgetkit::WidgetFamily>& families);

}  // namespace host::filmstrip
