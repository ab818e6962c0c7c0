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

    // The first moment of the local day that exists: on a day whose midnight is skipped the
    // transition instant, on a day whose midnight repeats the earlier of the two.
    Date startOfDay(Date date) const;
    // Adds elapsed time; none when the result is not a representable moment.
    std::optional<Date> date(Component component, long long value, Date to,
                             bool wrappingComponents) const;

    const std::string& timeZoneName() const;
    // The zone's offset from UTC at a moment, in seconds.
    int utcOffsetSeconds(Date at) const;

    struct Zone;

  private:
    explicit Calendar(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}
    std::shared_ptr<const Zone> zone_;
};

// The host's time zone setting; the machine's zone ("TZ", then /etc/localtime) until set.
// Returns false when the name is not a known zone.
bool setCurrentTimeZone(const std::string& zoneName);
std::string currentTimeZoneName();

// The setting as it stands (empty while unset: the machine's zone, taken on first use), to be
// put back later as it was, with no zone loaded either way.
using TimeZoneSetting = std::shared_ptr<const Calendar::Zone>;
TimeZoneSetting currentTimeZoneSetting();
void restoreTimeZoneSetting(TimeZoneSetting setting);

}  // namespace foundation
