#include "entry/platform_version.hpp"

#include <mutex>

#include "platform/foundation/os_version.hpp"

namespace quillon {

namespace {
std::once_flag lookedUp;
foundation::OperatingSystemVersion running;
}  // namespace

bool isVersionAtLeast(int runningMajor, int runningMinor, int runningPatch, int major, int minor,
                      int patch) {
    if (runningMajor != major) return runningMajor > major;
    if (runningMinor != minor) return runningMinor > minor;
    return runningPatch >= patch;
}

bool isPlatformVersionAtLeast(int major, int minor, int patch) {
    std::call_once(lookedUp, [] { running = foundation::operatingSystemVersion(); });
    return isVersionAtLeast(running.majorVersion, running.minorVersion, running.patchVersion, major,
                            minor, patch);
}

}  // namespace quillon
