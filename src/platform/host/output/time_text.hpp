// Moments as the host reads and prints them: ISO-8601 with an offset, or @ and Unix seconds.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"

namespace host {

// The moments the host takes: every moment it prints from them (a reload half an hour on, a day
// and a year of simulated time, a local date a day away from UTC) still has a four-digit year.
inline constexpr double kEarliestMoment = -62104060800.0;  // 0002-01-01T00:00:00Z
inline constexpr double kLatestMoment = 253339228799.0;    // 9997-12-31T23:59:59Z
inline constexpr const char* kMomentRange = "0002-01-01T00:00:00Z to 9997-12-31T23:59:59Z";

// Whether `seconds` since 1970 lies in the range above.
bool momentInRange(double seconds);

// "2026-12-12T12:00:00+03:00", "...Z", an offset with seconds ("+02:30:17"), fractional seconds
// allowed, or "@1797066000[.5]"; none outside the range above.
std::optional<foundation::Date> parseMoment(const std::string& text);

// ISO-8601 in the calendar's zone: a four-digit year, fractional seconds only when not zero, and
// the zone's whole offset, its seconds included when it has them (local mean time). Throws
// std::out_of_range for a moment whose local year is not 0001 to 9999.
std::string formatMoment(foundation::Date date, const foundation::Calendar& calendar);

}  // namespace host
