// The host's options as one table: each option's name, the values it takes, its default, its
// help and the rules between options. The command line, the preview's queries, the suites'
// settings, the gallery's variants and the preview page's controls all read it, so an option
// or a value added here is taken everywhere alike.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/screens.hpp"

namespace host {

struct OptionRow {
    enum class Group { host, drawing };
    std::string name;  // "--name" on the command line and in a suite, "name" in a query
    Group group;
    std::string typeName;  // what the help shows for the value
    std::string help;
    std::string label;  // the preview page's label
    // The values it takes, when they are a closed list (in the order pages show them).
    std::function<std::vector<std::string>()> values;
    std::string defaultValue;  // what an absent option means, "" when it means the host's own
    // Why a value is refused ("" when it is taken), for options whose values are not a list.
    std::function<std::string(const std::string&)> check;
};

// Every option, host settings first.
const std::vector<OptionRow>& optionTable();
const OptionRow* optionNamed(const std::string& name);

// A rule between two options: `option` (with `value`, or any value when empty) needs `needs`
// to be `needsValue`, or for the system version at least `needsAtLeast`.
struct OptionRule {
    std::string option, value;
    std::string needs, needsValue;
    std::optional<foundation::OperatingSystemVersion> needsAtLeast;
    std::string why;  // the rule's reason, after the options' names
};
const std::vector<OptionRule>& optionRules();

// The host's settings of one request.
struct RequestSettings {
    std::filesystem::path container;  // empty: the default root
    std::optional<foundation::Date> now;
    std::string nowText;   // as given, "" for the real clock
    std::string zoneName;  // as given, "" for the machine's zone
    foundation::TimeZoneSetting zone;
    foundation::OperatingSystemVersion osVersion = foundation::kNewestSimulatedVersion;

    // The platform context that carries these settings to the platform's calls.
    foundation::PlatformContext context() const;
};

struct ResolvedOptions {
    RequestSettings settings;
    DrawOptions draw;
    std::string format;  // "tree", "png" or "svg"
};

// Values checked one by one and against the rules, then made into settings and drawing options.
// `spelling` is how names are shown in errors: "--" for the command line and suites, "" for a
// query. Throws UsageError with one line.
ResolvedOptions resolveOptions(const OptionValues& values, const std::string& spelling = "--");

// The same for a command's own options over the line's host settings (a suite's: over the
// line's, the case's over the suite's).
ResolvedOptions resolveOptions(const OptionValues& line, const OptionValues& own,
                               const std::string& spelling = "--");

// Declares the group's options on a command, storing what is given in `values`; `formats`
// restricts --format to some of its values (drawing group; none declares no --format).
void declareOptions(CLI::App& app, OptionRow::Group group, OptionValues& values,
                    const std::vector<std::string>& formats = {});

// The table and its rules as JSON, for pages that build their controls from it.
std::string optionTableJson();

// "#RRGGBB" as a colour; none for anything else.
std::optional<toolkit::Color> colorNamed(const std::string& text);
// A text size by its name ("xSmall" ... "accessibility5"); none for anything else.
std::optional<toolkit::DynamicTypeSize> dynamicTypeSizeNamed(const std::string& name);

// The option values that draw a variant (the gallery's rows): `values` with `name` set.
OptionValues withOption(OptionValues values, const std::string& name, const std::string& value);

}  // namespace host
