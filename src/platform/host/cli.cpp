#include "platform/host/cli.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/time_text.hpp"

namespace host {

namespace {

std::istream* gStandardInput = &std::cin;

}  // namespace

StandardInputScope::StandardInputScope(std::istream& in) : previous_(gStandardInput) {
    gStandardInput = &in;
}

StandardInputScope::~StandardInputScope() {
    gStandardInput = previous_;
}

std::string readInputArgument(const std::string& path) {
    if (path == "-")
        return std::string((std::istreambuf_iterator<char>(*gStandardInput)),
                           std::istreambuf_iterator<char>());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw InputError("cannot read " + path + ": no such file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError("cannot read " + path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw InputError("cannot read " + path);
    return bytes;
}

void HostSettings::apply() const {
    if (containerGiven) {
        if (container.empty()) throw UsageError("--container needs a folder");
        foundation::setContainerRoot(container);
    }
    if (!timeZone.empty()) {
        if (!foundation::setCurrentTimeZone(timeZone))
            throw UsageError("unknown time zone " + timeZone +
                             " (an IANA name such as Europe/Moscow)");
    }
    if (!now.empty()) {
        auto moment = parseMoment(now);
        if (!moment)
            throw UsageError(
                "cannot read --now " + now +
                " (ISO-8601 with offset such as 2026-12-12T12:00:00+03:00, or @seconds)");
        foundation::setClock([m = *moment] { return m; });
    }
    if (!osVersion.empty()) {
        auto v = foundation::OperatingSystemVersion::parse(osVersion);
        if (!v) throw UsageError("cannot read --os-version " + osVersion + " (X.Y or X.Y.Z)");
        foundation::setOperatingSystemVersion(*v);
    }
}

HostSettingsScope::HostSettingsScope()
    : root_(foundation::containerRoot()),
      zone_(foundation::currentTimeZoneName()),
      version_(foundation::operatingSystemVersion()) {}

HostSettingsScope::~HostSettingsScope() {
    foundation::setContainerRoot(root_);
    foundation::setCurrentTimeZone(zone_);
    foundation::setOperatingSystemVersion(version_);
    foundation::useSystemClock();
}

}  // namespace host
