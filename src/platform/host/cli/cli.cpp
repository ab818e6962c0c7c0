#include "platform/host/cli/cli.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/time_text.hpp"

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
    // "-" from a stream the caller handed over is read from it; otherwise through the file
    // reader, which takes pipes and process substitutions and says when a path is a folder.
    if (path == "-" && gStandardInput != &std::cin) {
        std::string bytes((std::istreambuf_iterator<char>(*gStandardInput)),
                          std::istreambuf_iterator<char>());
        if (gStandardInput->bad()) throw InputError("cannot read standard input");
        return bytes;
    }
    try {
        return readFileArgument(path);
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }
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
                " (ISO-8601 with offset such as 2026-12-12T12:00:00+03:00, or @seconds, from " +
                kMomentRange + ")");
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
      zone_(foundation::currentTimeZoneSetting()),
      version_(foundation::operatingSystemVersion()) {}

HostSettingsScope::~HostSettingsScope() {
    foundation::setContainerRoot(root_);
    foundation::restoreTimeZoneSetting(zone_);
    foundation::setOperatingSystemVersion(version_);
    foundation::useSystemClock();
}

}  // namespace host
