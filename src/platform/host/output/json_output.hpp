// The host's JSON output: numbers, moments, entries, reload policies and pictures written, each
// spelt one way in every command.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/foundation/date.hpp"
#include "platform/widgetkit/timeline.hpp"
#include "platform/widgetkit/widget.hpp"

namespace host::json {

using Value = nlohmann::ordered_json;

// A whole number that a double holds exactly (below 2^53) prints without a fraction, so that
// readers in any language get an integer; anything else prints as a double.
Value number(double value);
// The length from one whole-second moment to another, without overflowing far-apart ones.
Value seconds(std::int64_t from, std::int64_t until);
// A length in points, rounded to 1/1000 pt: enough for any screen, and stable to compare.
Value points(double value);

// ISO-8601 in the host's time zone, to the whole second.
std::string moment(foundation::Date date);
std::string moment(std::int64_t secondsSince1970);

// {"date":T, ...the entry's members}
Value entry(const widgetkit::HostEntry& entry);
// {"after":T} | {"atEnd":true} | {"never":true}, under the key "policy" wherever it appears.
Value policy(const widgetkit::TimelineReloadPolicy& policy);

// The line a command prints for a picture it wrote: {"wrote":FILE, what, "format", sizes}.
Value pictureWritten(const std::string& path, const std::string& whatKey, const std::string& what,
                     const std::string& format, double width, double height);

// One line of output: the value followed by a newline.
void print(std::ostream& out, const Value& value);

}  // namespace host::json
