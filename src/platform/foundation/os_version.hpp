// The running operating system version, a setting of the host.
#pragma once

#include <optional>
#include <string>

namespace foundation {

struct OperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;
    auto operator<=>(const OperatingSystemVersion&) const = default;
    std::string text() const;
    // "X.Y" or "X.Y.Z", each a number from 0 to 999; none for anything else.
    static std::optional<OperatingSystemVersion> parse(const std::string& text);
};

// The newest version the host simulates; the running version until the host sets another.
inline constexpr OperatingSystemVersion kNewestSimulatedVersion{18, 2, 0};

// The version the host asks this process to run as, until the first check fixes it.
OperatingSystemVersion operatingSystemVersion();
void setOperatingSystemVersion(OperatingSystemVersion version);

// The version this process runs as: read on the first check, from any thread, and fixed from
// then on. Requests of another version are served by a process of their own.
OperatingSystemVersion runningVersion();

// Is the running system at least major.minor.patch? Compared as versions are: major first, then
// minor, then patch. The running version is read once per process, on the first call from any
// thread, and kept: the host sets it before the extension runs, and it never changes after.
bool isPlatformVersionAtLeast(int major, int minor, int patch);

}  // namespace foundation
