// Moments as the host reads and prints them: ISO-8601 with an offset, or @ and Unix seconds.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"

namespace host {

// "2026-12-12T12:00:00+03:00", "...Z", fractional seconds allowed, or "@1797066000[.5]".
std::optional<foundation::Date> parseMoment(const std::string& text);

// ISO-8601 in the calendar's zone with its offset; fractional seconds only when not zero.
std::string formatMoment(foundation::Date date, const foundation::Calendar& calendar);

}  // namespace host
