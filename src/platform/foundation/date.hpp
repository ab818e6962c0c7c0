// Date: a moment as seconds since 1970-01-01 00:00:00 UTC, and the host's clock.
#pragma once

#include <compare>

namespace foundation {

struct Date {
    double secondsSince1970 = 0;

    // The current moment of the calling request's clock (see PlatformContext).
    static Date now();
    double timeIntervalSince1970() const { return secondsSince1970; }
    Date addingTimeInterval(double seconds) const { return Date{secondsSince1970 + seconds}; }
    auto operator<=>(const Date&) const = default;
};

// The machine's real clock.
Date systemNow();

}  // namespace foundation
