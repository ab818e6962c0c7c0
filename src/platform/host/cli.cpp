#include "platform/host/cli.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/file_io.hpp"
#include "platform/host/time_text.hpp"

namespace host {

std::string readInputArgument(const std::string& path) {
    try {
        return readFileArgument(path);
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }
}

std::string htmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

bool Arguments::flag(const std::string& name) {
    bool found = false;
    for (std::size_t i = 0; i < args_.size(); ++i)
        if (!taken_[i] && args_[i] == name) taken_[i] = found = true;
    return found;
}

std::vector<std::string> Arguments::options(const std::string& name) {
    std::vector<std::string> values;
    for (std::size_t i = 0; i < args_.size(); ++i) {
        if (taken_[i]) continue;
        if (args_[i] == name) {
            if (i + 1 >= args_.size()) throw UsageError(name + " needs a value");
            taken_[i] = taken_[i + 1] = true;
            values.push_back(args_[i + 1]);
            ++i;
        } else if (args_[i].rfind(name + "=", 0) == 0) {
            taken_[i] = true;
            values.push_back(args_[i].substr(name.size() + 1));
        }
    }
    return values;
}

std::optional<std::string> Arguments::option(const std::string& name) {
    auto values = options(name);
    if (values.empty()) return std::nullopt;
    if (values.size() > 1) throw UsageError(name + " given more than once");
    return values.front();
}

std::optional<std::string> Arguments::positional() {
    for (std::size_t i = 0; i < args_.size(); ++i) {
        if (taken_[i]) continue;
        // "-" is standard input, not an option.
        if (args_[i].size() > 1 && args_[i][0] == '-') continue;
        taken_[i] = true;
        return args_[i];
    }
    return std::nullopt;
}

void Arguments::finish() const {
    for (std::size_t i = 0; i < args_.size(); ++i) {
        if (taken_[i]) continue;
        if (args_[i].size() > 1 && args_[i][0] == '-')
            throw UsageError("unknown option " + args_[i]);
        throw UsageError("unexpected argument " + args_[i]);
    }
}

void HostSettings::apply(Arguments& args) {
    if (auto root = args.option("--container")) {
        if (root->empty()) throw UsageError("--container needs a folder");
        foundation::setContainerRoot(*root);
    }
    if (auto zone = args.option("--time-zone")) {
        if (!foundation::setCurrentTimeZone(*zone))
            throw UsageError("unknown time zone " + *zone +
                             " (an IANA name such as Europe/Moscow)");
    }
    if (auto now = args.option("--now")) {
        auto moment = parseMoment(*now);
        if (!moment)
            throw UsageError(
                "cannot read --now " + *now +
                " (ISO-8601 with offset such as 2026-12-12T12:00:00+03:00, or @seconds, from " +
                kMomentRange + ")");
        foundation::setClock([m = *moment] { return m; });
    }
    if (auto version = args.option("--os-version")) {
        auto v = foundation::OperatingSystemVersion::parse(*version);
        if (!v) throw UsageError("cannot read --os-version " + *version + " (X.Y or X.Y.Z)");
        foundation::setOperatingSystemVersion(*v);
    }
}

}  // namespace host
