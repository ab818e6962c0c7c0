#include "platform/foundation/calendar.hpp"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/platform_context.hpp"
#include "platform/foundation/zone_name.hpp"

namespace foundation {

struct Calendar::Zone {
    std::string name;
    cctz::time_zone tz;
};

namespace {

using Seconds = cctz::time_point<cctz::seconds>;

// Moments the calendar can handle: about ±3 million years around 1970, far inside cctz's range
// and exactly representable as doubles.
constexpr double kMaxSeconds = 1e14;

bool representable(double s) {
    return std::isfinite(s) && std::fabs(s) <= kMaxSeconds;
}

std::shared_ptr<const Calendar::Zone> loadZone(const std::string& name) {
    // Only names of the zone database: the zone library would also take a path, or another
    // source, and open it without a check.
    if (!zoneNameResolves(name)) return nullptr;
    cctz::time_zone tz;
    if (!cctz::load_time_zone(name, &tz)) return nullptr;
    return std::make_shared<Calendar::Zone>(Calendar::Zone{name, tz});
}

// The machine's zone: TZ when set, else the zone /etc/localtime links to.
std::string machineZoneName() {
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0')
        return tz[0] == ':' ? std::string(tz + 1) : std::string(tz);
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        auto s = target.string();
        auto pos = s.find("zoneinfo/");
        if (pos != std::string::npos) return s.substr(pos + 9);
    }
    return "UTC";
}

}  // namespace

std::optional<TimeZoneSetting> loadTimeZone(const std::string& zoneName) {
    auto zone = loadZone(zoneName);
    if (!zone) return std::nullopt;
    return zone;
}

TimeZoneSetting machineTimeZone() {
    static const TimeZoneSetting zone = [] {
        auto z = loadZone(machineZoneName());
        return z ? z : loadZone("UTC");
    }();
    return zone;
}

std::string currentTimeZoneName() {
    return Calendar::current().timeZoneName();
}

Calendar Calendar::current() {
    return currentContext().calendar();
}

Calendar Calendar::inZone(std::shared_ptr<const Zone> zone) {
    return Calendar(zone ? std::move(zone) : machineTimeZone());
}

std::optional<Calendar> Calendar::inZone(const std::string& zoneName) {
    auto zone = loadZone(zoneName);
    if (!zone) return std::nullopt;
    return Calendar(std::move(zone));
}

const std::string& Calendar::timeZoneName() const {
    return zone_->name;
}

Date Calendar::startOfDay(Date date) const {
    double s = date.secondsSince1970;
    if (!representable(s)) return date;
    Seconds tp{cctz::seconds(static_cast<long long>(std::floor(s)))};
    const cctz::civil_day day(cctz::convert(tp, zone_->tz));
    const auto lookup = zone_->tz.lookup(cctz::civil_second(day));
    // A skipped midnight starts the day at the transition; a repeated one at its first instance.
    Seconds start =
        lookup.kind == cctz::time_zone::civil_lookup::SKIPPED ? lookup.trans : lookup.pre;
    return Date{static_cast<double>(start.time_since_epoch().count())};
}

std::optional<Date> Calendar::date(Component component, long long value, Date to,
                                   bool wrappingComponents) const {
    (void)wrappingComponents;  // minutes are added as elapsed time either way
    if (component != Component::minute) return std::nullopt;
    constexpr long long kMaxMinutes = static_cast<long long>(kMaxSeconds / 60);
    if (!representable(to.secondsSince1970) || value > kMaxMinutes || value < -kMaxMinutes)
        return std::nullopt;
    double result = to.secondsSince1970 + static_cast<double>(value) * 60.0;
    if (!representable(result)) return std::nullopt;
    return Date{result};
}

int Calendar::utcOffsetSeconds(Date at) const {
    double s = at.secondsSince1970;
    if (!representable(s)) return 0;
    Seconds tp{cctz::seconds(static_cast<long long>(std::floor(s)))};
    return zone_->tz.lookup(tp).offset;
}

}  // namespace foundation
