#include "platform/host/output/time_text.hpp"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace host {

bool momentInRange(double seconds) {
    return std::isfinite(seconds) && seconds >= kEarliestMoment && seconds <= kLatestMoment;
}

std::optional<foundation::Date> parseMoment(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text[0] == '@') {
        double seconds = 0;
        const char* begin = text.data() + 1;
        const char* end = text.data() + text.size();
        auto [p, ec] = std::from_chars(begin, end, seconds, std::chars_format::fixed);
        if (begin == end || ec != std::errc() || p != end) return std::nullopt;
        if (!momentInRange(seconds)) return std::nullopt;
        return foundation::Date{seconds};
    }
    std::string iso = text;
    if (iso.back() == 'Z' || iso.back() == 'z') iso = iso.substr(0, iso.size() - 1) + "+00:00";
    cctz::time_point<std::chrono::microseconds> tp;
    // The offset is required: a moment without one would depend on the machine's zone. It may
    // carry seconds, as the moments printed in a zone of local mean time do.
    if (!cctz::parse("%Y-%m-%dT%H:%M:%E*S%E*z", iso, cctz::utc_time_zone(), &tp))
        return std::nullopt;
    double seconds = static_cast<double>(tp.time_since_epoch().count()) / 1e6;
    if (!momentInRange(seconds)) return std::nullopt;
    return foundation::Date{seconds};
}

std::string formatMoment(foundation::Date date, const foundation::Calendar& calendar) {
    const double s = date.secondsSince1970;
    // Far outside any year that can be printed; kept from the conversions below.
    if (!std::isfinite(s) || std::fabs(s) > 1e12)
        throw std::out_of_range("a moment outside the years 0001 to 9999");
    const double whole = std::floor(s);
    long long micros = std::llround((s - whole) * 1e6);
    long long seconds = static_cast<long long>(whole);
    if (micros >= 1000000) {
        micros -= 1000000;
        ++seconds;
    }
    cctz::time_zone tz;
    if (!cctz::load_time_zone(calendar.timeZoneName(), &tz)) tz = cctz::utc_time_zone();
    const auto local = tz.lookup(cctz::time_point<cctz::seconds>(cctz::seconds(seconds)));
    const auto& cs = local.cs;
    if (cs.year() < 1 || cs.year() > 9999)
        throw std::out_of_range("a moment outside the years 0001 to 9999");
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d",
                          static_cast<int>(cs.year()), cs.month(), cs.day(), cs.hour(), cs.minute(),
                          cs.second());
    std::string out(text, static_cast<std::size_t>(n));
    if (micros != 0) {
        n = std::snprintf(text, sizeof text, ".%06lld", micros);
        std::string fraction(text, static_cast<std::size_t>(n));
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += fraction;
    }
    const int offset = local.offset;
    const int magnitude = offset < 0 ? -offset : offset;
    n = std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 3600,
                      magnitude / 60 % 60);
    out.append(text, static_cast<std::size_t>(n));
    if (magnitude % 60 != 0) {
        n = std::snprintf(text, sizeof text, ":%02d", magnitude % 60);
        out.append(text, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace host
