#include "platform/foundation/zone_name.hpp"

#include <cstdlib>

#include "platform/foundation/property_list_check.hpp"

namespace foundation {

namespace {

// The largest zone file in the database is a few kilobytes.
constexpr std::size_t kMaxZoneFileBytes = 1 << 20;

bool nameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '+' || c == '/';
}

}  // namespace

bool isZoneName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (char c : name)
        if (!nameCharacter(c)) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const auto part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    // The zone library reads "localtime" from the machine's settings, not from the database.
    return name != "localtime";
}

bool zoneNameResolves(const std::string& name) {
    if (!isZoneName(name)) return false;
    if (name == "UTC") return true;
    // The zone library looks in TZDIR when it is set, as we do.
    const char* dir = std::getenv("TZDIR");
    const std::string root = dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
    return readRegularFile(root + "/" + name, kMaxZoneFileBytes).status ==
           BoundedRead::Status::read;
}

}  // namespace foundation
