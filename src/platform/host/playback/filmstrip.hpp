// The simulated timeline's page: the span as an axis with its stale spans, requests and the
// app's actions, and under it one column per request with the pictures drawn of its entry.
#pragma once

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
    const RecordSource* source;  // where the request's entry came from
    std::vector<Figure> figures;
};

// "HH:MM" (with ":SS" when not zero) of a moment in the host's time zone, for captions.
std::string clockTime(foundation::Date date);

// "1 h 5 min", "20 min", "45 s": a duration for captions.
std::string duration(double seconds);

// The page, with one row of pictures per family.
std::string page(const playback::Span& span, const playback::Playback& played,
                 const std::vector<Column>& columns,
                 const std::vector<widgetkit::WidgetFamily>& families);

}  // namespace host::filmstrip
