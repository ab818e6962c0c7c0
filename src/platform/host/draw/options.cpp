#include "platform/host/draw/options.hpp"

#include <nlohmann/json.hpp>

#include "platform/host/cli/cli.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/time_text.hpp"

namespace host {

namespace {

using toolkit::ColorScheme;
using toolkit::DynamicTypeSize;
using toolkit::WidgetRenderingMode;
using Group = OptionRow::Group;

std::string joined(const std::vector<std::string>& names) {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    return list;
}

std::vector<std::string> dynamicTypeNames() {
    std::vector<std::string> names;
    for (int i = 0; i < toolkit::kDynamicTypeSizeCount; ++i)
        names.emplace_back(toolkit::toString(static_cast<DynamicTypeSize>(i)));
    return names;
}

// A flag's values: given on the command line it is "true".
std::vector<std::string> flagValues() {
    return {"false", "true"};
}

std::string colourCheck(const std::string& text) {
    return colorNamed(text) ? std::string() : text + " is not a colour #RRGGBB";
}

std::vector<OptionRow> makeTable() {
    std::vector<OptionRow> rows;
    rows.push_back({"container", Group::host, "DIR",
                    "root of app-group containers (default $QUILLON_CONTAINER, else\n"
                    "$XDG_DATA_HOME/quillon-widgets/containers, else\n"
                    "~/.local/share/quillon-widgets/containers)",
                    "Container", nullptr, "",
                    [](const std::string& v) { return v.empty() ? "needs a folder" : ""; }});
    rows.push_back({"now", Group::host, "TIME",
                    "the host's clock: ISO-8601 with offset or Z\n"
                    "(2026-12-12T12:00:00+03:00) or @ and Unix seconds\n"
                    "(@1797066000); default the real clock. Every moment\n"
                    "the host takes lies from " +
                        std::string(kMomentRange),
                    "Time", nullptr, "", [](const std::string& v) {
                        return parseMoment(v)
                                   ? std::string()
                                   : "cannot read " + v +
                                         " (ISO-8601 with offset such as "
                                         "2026-12-12T12:00:00+03:00, or @seconds, from " +
                                         kMomentRange + ")";
                    }});
    rows.push_back(
        {"time-zone", Group::host, "ZONE", "IANA zone name (default TZ, then /etc/localtime)",
         "Time zone", nullptr, "", [](const std::string& v) {
             return foundation::loadTimeZone(v)
                        ? std::string()
                        : "unknown time zone " + v + " (an IANA name such as Europe/Moscow)";
         }});
    rows.push_back({"os-version", Group::host, "X.Y[.Z]",
                    "the running system version (default " +
                        foundation::kNewestSimulatedVersion.text() + ", the newest simulated)",
                    "System", nullptr, foundation::kNewestSimulatedVersion.text(),
                    [](const std::string& v) {
                        return foundation::OperatingSystemVersion::parse(v)
                                   ? std::string()
                                   : "cannot read " + v + " (X.Y or X.Y.Z)";
                    }});
    rows.push_back({"format", Group::drawing, "FORMAT", "the output", "Format",
                    [] {
                        return std::vector<std::string>{"tree", "png", "svg", "accessibility"};
                    },
                    "", nullptr});
    rows.push_back({"device", Group::drawing, "D",
                    "the phone class, by name or screen size in points: " + deviceNames() +
                        " (default " + defaultDevice().name + "; `devices` prints the table)",
                    "Device", nullptr, defaultDevice().name, [](const std::string& v) {
                        return deviceNamed(v) ? std::string()
                                              : v + " is not one of " + deviceNames();
                    }});
    rows.push_back({"scale", Group::drawing, "1|2|3",
                    "pixels per point of a PNG: 1, 2 or 3 (default the phone's own)", "Scale",
                    [] {
                        return std::vector<std::string>{"1", "2", "3"};
                    },
                    "", nullptr});
    rows.push_back({"rendering-mode", Group::drawing, "MODE",
                    "the home screen's rendering: fullColor or accented (tinted, system 18 and "
                    "later); lock-screen accessories are always vibrant (default fullColor)",
                    "Rendering",
                    [] {
                        return std::vector<std::string>{"fullColor", "accented"};
                    },
                    "fullColor", nullptr});
    rows.push_back({"tint", Group::drawing, "COLOR", "the accented home screen's tint, #RRGGBB",
                    "Tint", nullptr, "#5999FF", colourCheck});
    rows.push_back({"color-scheme", Group::drawing, "SCHEME", "light or dark (default dark)",
                    "Colour scheme",
                    [] {
                        return std::vector<std::string>{"dark", "light"};
                    },
                    "dark", nullptr});
    rows.push_back({"dynamic-type", Group::drawing, "SIZE",
                    "the text size: " + joined(dynamicTypeNames()) + " (default large)",
                    "Text size", dynamicTypeNames, "large", nullptr});
    rows.push_back({"wallpaper", Group::drawing, "COLOR",
                    "the lock screen's wallpaper: #RRGGBB or a PNG file, drawn blurred under the\n"
                    "lock screen's material (default a dark one)",
                    "Wallpaper", nullptr, "", [](const std::string& v) {
                        return colorNamed(v) || (!v.empty() && v[0] != '#')
                                   ? std::string()
                                   : v + " is not a colour #RRGGBB or a PNG file";
                    }});
    rows.push_back({"location", Group::drawing, "WHERE",
                    "where a home-screen widget is shown: home, standBy or standByNight (StandBy,\n"
                    "system 17 and later, takes systemSmall widgets) (default home)",
                    "Location",
                    [] {
                        return std::vector<std::string>{"home", "standBy", "standByNight"};
                    },
                    "home", nullptr});
    rows.push_back({"always-on", Group::drawing, "",
                    "the always-on display: the lock screen dimmed (phones that have one)",
                    "Always on", flagValues, "false", nullptr});
    rows.push_back({"bold-text", Group::drawing, "",
                    "the Bold Text setting: every text one weight heavier", "Bold Text", flagValues,
                    "false", nullptr});
    return rows;
}

// A wallpaper picture's PNG bytes: read whole, and its signature checked here so that a wrong
// file is the reader's error and not the drawing's.
std::string readWallpaper(const std::string& path) {
    std::string bytes = readFileArgument(path, std::size_t{32} << 20);
    if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) != 0)
        throw InputError("--wallpaper " + path + " is not a PNG picture");
    return bytes;
}

// Why `value` is not taken by `row`, or "".
std::string refusal(const OptionRow& row, const std::string& value) {
    if (row.check) return row.check(value);
    const auto values = row.values();
    for (const auto& v : values)
        if (v == value) return "";
    return value + " is not one of " + joined(values);
}

bool holds(const OptionRule& rule, const OptionValues& values,
           const foundation::OperatingSystemVersion& version) {
    const auto given = values.find(rule.option);
    if (given == values.end() || (!rule.value.empty() && given->second != rule.value)) return true;
    if (rule.needsAtLeast) return version >= *rule.needsAtLeast;
    const auto other = values.find(rule.needs);
    return other != values.end() && other->second == rule.needsValue;
}

}  // namespace

const std::vector<OptionRow>& optionTable() {
    static const std::vector<OptionRow> table = makeTable();
    return table;
}

const OptionRow* optionNamed(const std::string& name) {
    for (const auto& row : optionTable())
        if (row.name == name) return &row;
    return nullptr;
}

const std::vector<OptionRule>& optionRules() {
    static const std::vector<OptionRule> rules = {
        {"rendering-mode", "accented", "os-version", "",
         foundation::OperatingSystemVersion{18, 0, 0},
         "needs system 18.0 or later: the home screen is tinted only from 18.0"},
        {"tint", "", "rendering-mode", "accented", std::nullopt,
         "colours the accented home screen"},
        {"location", "standBy", "os-version", "", foundation::OperatingSystemVersion{17, 0, 0},
         "needs system 17.0 or later: StandBy exists from 17.0"},
        {"location", "standByNight", "os-version", "", foundation::OperatingSystemVersion{17, 0, 0},
         "needs system 17.0 or later: StandBy exists from 17.0"},
    };
    return rules;
}

foundation::PlatformContext RequestSettings::context() const {
    foundation::PlatformContext c;
    c.containerRoot = container;
    if (now) c.clock = foundation::fixedClock(*now);
    c.zone = zone;
    return c;
}

ResolvedOptions resolveOptions(const OptionValues& values, const std::string& spelling) {
    for (const auto& [name, value] : values) {
        const OptionRow* row = optionNamed(name);
        if (row == nullptr) throw UsageError("unknown option " + spelling + name);
        if (auto why = refusal(*row, value); !why.empty()) {
            // The host settings keep the words the command line has always printed.
            if (name == "container") throw UsageError(spelling + name + " needs a folder");
            if (name == "now")
                throw UsageError("cannot read " + spelling + name + " " + value +
                                 why.substr(std::string("cannot read ").size() + value.size()));
            if (name == "time-zone") throw UsageError(why);
            if (name == "os-version")
                throw UsageError("cannot read " + spelling + name + " " + value +
                                 " (X.Y or X.Y.Z)");
            throw UsageError(spelling + name + ": " + why);
        }
    }
    const auto get = [&](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    ResolvedOptions r;
    RequestSettings& s = r.settings;
    s.container = get("container");
    if (!get("now").empty()) {
        s.nowText = get("now");
        s.now = parseMoment(s.nowText);
    }
    if (!get("time-zone").empty()) {
        s.zoneName = get("time-zone");
        s.zone = *foundation::loadTimeZone(s.zoneName);
    }
    if (!get("os-version").empty())
        s.osVersion = *foundation::OperatingSystemVersion::parse(get("os-version"));

    for (const auto& rule : optionRules()) {
        if (holds(rule, values, s.osVersion)) continue;
        const std::string subject =
            spelling + rule.option + (rule.value.empty() ? "" : " " + rule.value);
        if (rule.needsAtLeast) throw UsageError(subject + " " + rule.why);
        throw UsageError(subject + " " + rule.why + ": give " + spelling + rule.needs + " " +
                         rule.needsValue + " with it");
    }

    r.format = get("format").empty() ? "png" : get("format");
    DrawOptions& d = r.draw;
    if (r.format == "svg") d.format = ImageFormat::svg;
    if (!get("device").empty()) d.device = deviceNamed(get("device"));
    d.scale = get("scale").empty() ? d.device->scale : std::stod(get("scale"));
    d.system = s.osVersion;
    Appearance& look = d.appearance;
    if (get("rendering-mode") == "accented") look.renderingMode = WidgetRenderingMode::accented;
    if (!get("tint").empty()) look.tint = *colorNamed(get("tint"));
    if (get("color-scheme") == "light") look.colorScheme = ColorScheme::light;
    if (!get("dynamic-type").empty())
        look.dynamicTypeSize = *dynamicTypeSizeNamed(get("dynamic-type"));
    if (const std::string wallpaper = get("wallpaper"); !wallpaper.empty()) {
        look.wallpaper = colorNamed(wallpaper);
        if (!look.wallpaper) look.wallpaperPicture = readWallpaper(wallpaper);
    }
    if (get("location") == "standBy") look.location = Location::standBy;
    if (get("location") == "standByNight") look.location = Location::standByNight;
    look.boldText = get("bold-text") == "true";
    look.alwaysOn = get("always-on") == "true";
    if (look.alwaysOn && !d.device->alwaysOn) {
        std::string with;
        for (const auto& device : devices())
            if (device.alwaysOn) with += (with.empty() ? "" : ", ") + device.name;
        throw UsageError(spelling + "always-on needs a phone with an always-on display (" + with +
                         "); the " + d.device->name + " phone has none");
    }
    return r;
}

ResolvedOptions resolveOptions(const OptionValues& line, const OptionValues& own,
                               const std::string& spelling) {
    OptionValues all = line;
    for (const auto& [name, value] : own) all[name] = value;
    return resolveOptions(all, spelling);
}

void declareOptions(CLI::App& app, OptionRow::Group group, OptionValues& values,
                    const std::vector<std::string>& formats) {
    for (const auto& row : optionTable()) {
        if (row.group != group) continue;
        std::vector<std::string> closed = row.values ? row.values() : std::vector<std::string>{};
        std::string help = row.help;
        if (row.name == "format") {
            if (formats.empty()) continue;
            closed = formats;
            help += ": " + joined(formats) + " (default " + formats.front() + ")";
        }
        const std::string name = row.name;
        if (row.typeName.empty()) {
            app.add_flag_function(
                "--" + name, [&values, name](std::int64_t) { values[name] = "true"; }, help);
            continue;
        }
        auto* option =
            app.add_option_function<std::string>(
                   "--" + name, [&values, name](const std::string& v) { values[name] = v; }, help)
                ->type_name(row.typeName);
        if (row.group == Group::host) {
            // Checked with the others when the line is resolved.
            option->group("Host settings (every command, anywhere on the line)");
        } else {
            option->check(CLI::Validator(
                [row, closed](std::string& v) {
                    if (closed.empty()) return refusal(row, v);
                    OptionRow listed = row;
                    listed.values = [closed] { return closed; };
                    listed.check = nullptr;
                    return refusal(listed, v);
                },
                "", row.typeName));
        }
    }
}

std::string optionTableJson() {
    nlohmann::ordered_json options = nlohmann::ordered_json::array();
    for (const auto& row : optionTable()) {
        nlohmann::ordered_json o{{"name", row.name},
                                 {"group", row.group == Group::host ? "host" : "drawing"},
                                 {"label", row.label},
                                 {"help", row.help},
                                 {"default", row.defaultValue}};
        if (row.values) o["values"] = row.values();
        // The kind of value (COLOR, TIME, ...): a page picks its control by it.
        o["type"] = row.typeName;
        options.push_back(std::move(o));
    }
    nlohmann::ordered_json rules = nlohmann::ordered_json::array();
    for (const auto& rule : optionRules()) {
        nlohmann::ordered_json r{{"option", rule.option},
                                 {"value", rule.value},
                                 {"needs", rule.needs},
                                 {"why", rule.why}};
        if (rule.needsAtLeast)
            r["atLeast"] = rule.needsAtLeast->text();
        else
            r["needsValue"] = rule.needsValue;
        rules.push_back(std::move(r));
    }
    return nlohmann::ordered_json{{"options", options}, {"rules", rules}}.dump();
}

OptionValues withOption(OptionValues values, const std::string& name, const std::string& value) {
    values[name] = value;
    return values;
}

std::optional<toolkit::Color> colorNamed(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    double channels[3];
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        for (char c : text.substr(1 + 2 * i, 2)) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + digit;
        }
        channels[i] = value / 255.0;
    }
    return toolkit::Color::sRGB(channels[0], channels[1], channels[2]);
}

std::optional<DynamicTypeSize> dynamicTypeSizeNamed(const std::string& name) {
    for (int i = 0; i < toolkit::kDynamicTypeSizeCount; ++i) {
        const auto size = static_cast<DynamicTypeSize>(i);
        if (toolkit::toString(size) == name) return size;
    }
    return std::nullopt;
}

}  // namespace host
