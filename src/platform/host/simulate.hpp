// The host on a virtual clock: a widget's timeline played over time against the phone app's writes,
// and the pieces both playback commands (this and the live activity's replay) share.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/host/cli.hpp"
#include "platform/host/commands.hpp"

namespace host {

// `quillon-widgets simulate ...`; throws UsageError or InputError when the request fails.
int commandSimulate(Arguments& args, const BundleWidgets& widgets, std::ostream& out);

namespace playback {

// The lines of a JSON Lines text, numbered from 1; blank lines are left out but keep their number.
struct NumberedLine {
    int number;
    std::string_view text;
};
std::vector<NumberedLine> nonBlankLines(std::string_view text);

// A moment as the host prints it: ISO-8601 in the host's time zone.
std::string moment(foundation::Date date);
// "HH:MM" (with ":SS" when not zero) of a moment in the host's time zone, for captions.
std::string clockTime(foundation::Date date);

// "1 h 5 min", "20 min", "45 s": a duration for captions.
std::string duration(double seconds);

}  // namespace playback

}  // namespace host
