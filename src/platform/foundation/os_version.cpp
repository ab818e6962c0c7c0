#include "platform/foundation/os_version.hpp"

#include <atomic>
#include <charconv>
#include <mutex>

namespace foundation {

namespace {
std::atomic<int> major{kNewestSimulatedVersion.majorVersion};
std::atomic<int> minor{kNewestSimulatedVersion.minorVersion};
std::atomic<int> patch{kNewestSimulatedVersion.patchVersion};
}  // namespace

std::string OperatingSystemVersion::text() const {
    return std::to_string(majorVersion) + "." + std::to_string(minorVersion) + "." +
           std::to_string(patchVersion);
}

std::optional<OperatingSystemVersion> OperatingSystemVersion::parse(const std::string& text) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && count < 3) {
        int value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || next - p > 3 || value < 0) return std::nullopt;
        parts[count++] = value;
        p = next;
        if (p == end) break;
        if (*p != '.') return std::nullopt;
        ++p;
        if (p == end) return std::nullopt;
    }
    if (p != end || count < 2) return std::nullopt;
    return OperatingSystemVersion{parts[0], parts[1], parts[2]};
}

OperatingSystemVersion operatingSystemVersion() {
    return {major.load(), minor.load(), patch.load()};
}

void setOperatingSystemVersion(OperatingSystemVersion version) {
    major = version.majorVersion;
    minor = version.minorVersion;
    patch = version.patchVersion;
}

OperatingSystemVersion runningVersion() {
    static std::once_flag lookedUp;
    static OperatingSystemVersion running;
    std::call_once(lookedUp, [] { running = operatingSystemVersion(); });
    return running;
}

bool isPlatformVersionAtLeast(int major, int minor, int patch) {
    return runningVersion() >= OperatingSystemVersion{major, minor, patch};
}

}  // namespace foundation
