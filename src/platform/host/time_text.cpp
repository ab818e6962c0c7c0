#include "platform/host/time_text.hpp"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include <charconv>
#include <chrono>
#include <cmath>

namespace host {

namespace {

// Moments the host accepts: years 1 to 9999.
constexpr double kEarliest = -62135596800.0;
constexpr double kLatest = 253402300799.0;

}  // namespace

std::optional<foundation::Date> parseMoment(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '@') {
        double seconds = 0;
        const char* begin = text.data() + 1;
        const char* end = text.data() + text.size();
        auto [p, ec] = std::from_chars(begin, end, seconds, std::chars_format::fixed);
        if (begin == end || ec != std::errc() || p != end) return std::nullopt;
        if (!std::isfinite(seconds) || seconds < kEarliest || seconds > kLatest)
            return std::nullopt;
        return foundation::Date{seconds};
    }
    std::string iso = text;
    if (iso.back() == 'Z' || iso.back() == 'z') iso = iso.substr(0, iso.size() - 1) + "+00:00";
    cctz::time_point<std::chrono::microseconds> tp;
    // The offset is required: a moment without one would depend on the machine's zone.
    if (!cctz::parse("%Y-%m-%dT%H:%M:%E*S%Ez", iso, cctz::utc_time_zone(), &tp))
        return std::nullopt;
    double seconds = static_cast<double>(tp.time_since_epoch().count()) / 1e6;
    if (seconds < kEarliest || seconds > kLatest) return std::nullopt;
    return foundation::Date{seconds};
}

std::string formatMoment(foundation::Date date, const foundation::Calendar& calendar) {
    const double s = date.secondsSince1970;
    if (!std::isfinite(s) || s < kEarliest || s > kLatest) return "invalid date";
    const double whole = std::floor(s);
    long long micros = std::llround((s - whole) * 1e6);
    long long seconds = static_cast<long long>(whole);
    if (micros >= 1000000) {
        micros -= 1000000;
        ++seconds;
    }
    cctz::time_zone tz;
    if (!cctz::load_time_zone(calendar.timeZoneName(), &tz)) tz = cctz::utc_time_zone();
    const auto tp = std::chrono::time_point_cast<std::chrono::microseconds>(
                        cctz::time_point<cctz::seconds>(cctz::seconds(seconds))) +
                    std::chrono::microseconds(micros);
    return cctz::format("%Y-%m-%dT%H:%M:%E*S%Ez", tp, tz);
}

}  // namespace host
