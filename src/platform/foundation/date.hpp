// Date: a moment as seconds since 1970-01-01 00:00:00 UTC, and the host's clock.
#pragma once

#include <functional>

namespace foundation {

struct Date {
    double secondsSince1970 = 0;

    // The current moment of the host's clock (see setClock).
    static Date now();
    double timeIntervalSince1970() const { return secondsSince1970; }
    Date addingTimeInterval(double seconds) const { return Date{secondsSince1970 + seconds}; }
    auto operator<=>(const Date&) const = default;
};

// The host owns the clock: by default the real one, or a fixed/virtual one it installs.
void setClock(std::function<Date()> clock);
void useSystemClock();

}  // namespace foundation
