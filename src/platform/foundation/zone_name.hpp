// Which time-zone names the host takes: names of the zone database, never paths or other sources.
#pragma once

#include <string>
#include <string_view>

namespace foundation {

// An IANA name such as "Europe/Moscow": letters, digits and `_ - + /`, no empty, "." or ".."
// part, no leading "/". Paths, "file:" and "libc:" sources and the like are not names.
bool isZoneName(std::string_view name);

// True when `name` is a zone name whose file in the zone database is a regular file, found
// without blocking (a FIFO or a device there is not a zone). "UTC" needs no file.
bool zoneNameResolves(const std::string& name);

}  // namespace foundation
