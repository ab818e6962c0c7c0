// Calendar.current over the host's time zone: start of day and adding minutes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.hpp"

namespace foundation {

class Calendar {
  public:
    enum class Component { minute };

    // The user's current calendar: Gregorian in the host's current time zone.
    static Calendar current();
    // A calendar in a named IANA zone; none when the zone is unknown.
    static std::optional<Calendar> inZone(const std::string& zoneName);
    struct Zone;
    // A calendar in a loaded zone; the machine's when null.
    static Calendar inZone(std::shared_ptr<const Zone> zone);

    // The first moment of the local day that exists: on a day whose midnight is skipped the
    // transition instant, on a day whose midnight repeats the earlier of the two.
    Date startOfDay(Date date) const;
    // Adds elapsed time; none when the result is not a representable moment.
    std::optional<Date> date(Component component, long long value, Date to,
                             bool wrappingComponents) const;

    const std::string& timeZoneName() const;
    // The zone's offset from UTC at a moment, in seconds.
    int utcOffsetSeconds(Date at) const;

  private:
    explicit Calendar(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}
    std::shared_ptr<const Zone> zone_;
};

// A loaded time zone, shared by every calendar in it.
using TimeZoneSetting = std::shared_ptr<const Calendar::Zone>;

// The zone of the database named `zoneName` (an IANA name; paths and other sources are refused),
// or none.
std::optional<TimeZoneSetting> loadTimeZone(const std::string& zoneName);
// The machine's zone: TZ when set, else the zone /etc/localtime links to, else UTC; loaded once.
TimeZoneSetting machineTimeZone();
// The zone of the calling request's calendar (see PlatformContext).
std::string currentTimeZoneName();

}  // namespace foundation
