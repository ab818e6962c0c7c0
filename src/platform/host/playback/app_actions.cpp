#include "platform/host/playback/app_actions.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>

#include "platform/foundation/json.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/output/time_text.hpp"

namespace host {

using foundation::Date;
using foundation::JSONLineMember;

namespace {

// Actions are flat records; deeper documents are refused before they are copied.
constexpr int kMaxActionDepth = 64;

constexpr std::pair<AppAction::Kind, const char*> kActionNames[] = {
    {AppAction::Kind::snapshot, "snapshot"},
    {AppAction::Kind::bytes, "bytes"},
    {AppAction::Kind::string, "string"},
    {AppAction::Kind::remove, "remove"},
    {AppAction::Kind::reload, "reload"}};

}  // namespace

const char* nameOf(AppAction::Kind kind) {
    for (const auto& [k, name] : kActionNames)
        if (k == kind) return name;
    return "snapshot";
}

std::string describe(const AppAction& a) {
    const std::string line = " (line " + std::to_string(a.line) + ")";
    switch (a.kind) {
        case AppAction::Kind::snapshot:
            return "the app wrote a snapshot" + line;
        case AppAction::Kind::bytes:
            return "the app wrote bytes" + line;
        case AppAction::Kind::string:
            return "the app wrote a string value" + line;
        case AppAction::Kind::remove:
            return "the app removed the value" + line;
        case AppAction::Kind::reload:
            return "the app asked for a reload" + line;
    }
    return "the app acted" + line;
}

AppAction readAppAction(std::string_view text, int line, const std::string& file) {
    auto fail = [&](const std::string& why) {
        return InputError(file + ":" + std::to_string(line) + ": " + why);
    };
    // Members are kept as written: a snapshot is stored as the very bytes the line holds, as
    // `store write` would store them, and the widget's decoder alone judges its numbers and keys.
    auto read = foundation::jsonLineMembers(text, kMaxActionDepth);
    if (const auto* why = std::get_if<std::string>(&read)) throw fail(*why);
    AppAction a;
    a.line = line;
    bool haveAt = false;
    std::optional<std::string> kind;
    for (const auto& m : std::get<std::vector<JSONLineMember>>(read)) {
        const std::string& key = m.key;
        if (key == "at") {
            if (haveAt) throw fail("\"at\" given twice");
            std::optional<Date> at;
            if (m.kind == JSONLineMember::Kind::string) at = parseMoment(m.text);
            if (!at)
                throw fail(
                    "cannot read \"at\" " + std::string(m.raw) + " (" + kMomentRange +
                    ", ISO-8601 with offset such as 2026-12-12T12:00:00+03:00, or @seconds)");
            a.at = *at;
            haveAt = true;
            continue;
        }
        const auto named = std::find_if(std::begin(kActionNames), std::end(kActionNames),
                                        [&](const auto& n) { return key == n.second; });
        if (named == std::end(kActionNames))
            throw fail("unknown member \"" + key +
                       "\" (at, snapshot, bytes, string, remove or reload)");
        if (kind) throw fail("one action per line, not both \"" + *kind + "\" and \"" + key + "\"");
        kind = key;
        a.kind = named->first;
        switch (a.kind) {
            case AppAction::Kind::snapshot:
                if (m.kind != JSONLineMember::Kind::object)
                    throw fail("\"snapshot\" must be an object");
                a.bytes = std::string(m.raw);
                break;
            case AppAction::Kind::bytes:
            case AppAction::Kind::string:
                if (m.kind != JSONLineMember::Kind::string)
                    throw fail("\"" + key + "\" must be text");
                // Refused here rather than when played, halfway through the report.
                if (a.kind == AppAction::Kind::string && m.text.find('\0') != std::string::npos)
                    throw fail("a string value cannot hold a NUL byte");
                a.bytes = m.text;
                break;
            case AppAction::Kind::remove:
            case AppAction::Kind::reload:
                if (m.kind != JSONLineMember::Kind::boolean || !m.boolean)
                    throw fail("\"" + key + "\" must be true");
                break;
        }
    }
    if (!haveAt) throw fail("missing \"at\"");
    if (!kind) throw fail("no action (snapshot, bytes, string, remove or reload)");
    return a;
}

}  // namespace host
