// The errors that end a host request, the host's settings, and reading the files a command names.
#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"
#include "platform/foundation/os_version.hpp"

namespace host {

// Bad usage: exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Bad input or a failed file: exit 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of FILE, or of the request's standard input for "-"; throws InputError with one line.
std::string readInputArgument(const std::string& path);

// The standard input of the request being served ("-" as a file argument); std::cin unless the
// caller of the host's entry hands another stream. Restored when the scope ends.
class StandardInputScope {
  public:
    explicit StandardInputScope(std::istream& in);
    ~StandardInputScope();
    StandardInputScope(const StandardInputScope&) = delete;
    StandardInputScope& operator=(const StandardInputScope&) = delete;

  private:
    std::istream* previous_;
};

// The settings every command takes, as given on the command line; each empty when not given.
struct HostSettings {
    std::string container;
    std::string now;
    std::string timeZone;
    std::string osVersion;
    bool containerGiven = false;  // "--container ''" is given, and refused

    // Applies the settings to the platform before the bundle is evaluated; throws UsageError on
    // bad values.
    void apply() const;
};

// The platform's settings as they were before a request; put back when the request ends, so that
// one process can serve many requests (tests, benchmarks).
class HostSettingsScope {
  public:
    HostSettingsScope();
    ~HostSettingsScope();
    HostSettingsScope(const HostSettingsScope&) = delete;
    HostSettingsScope& operator=(const HostSettingsScope&) = delete;

  private:
    std::filesystem::path root_;
    foundation::TimeZoneSetting zone_;
    foundation::OperatingSystemVersion version_;
};

}  // namespace host
