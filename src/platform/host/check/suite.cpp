#include "platform/host/check/suite.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "platform/host/check/checks.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"

namespace host {

namespace {

using nlohmann::json;

Tolerance toleranceFrom(const json& j, Tolerance base, const std::string& where) {
    if (j.is_null()) return base;
    if (!j.is_object()) throw InputError(where + ": tolerance must be {\"channel\":N,\"share\":S}");
    if (j.contains("channel")) {
        if (!j["channel"].is_number_integer() || j["channel"] < 0 || j["channel"] > 255)
            throw InputError(where + ": tolerance channel must be a whole number from 0 to 255");
        base.channel = j["channel"].get<int>();
    }
    if (j.contains("share")) {
        if (!j["share"].is_number() || !(j["share"].get<double>() >= 0) ||
            j["share"].get<double>() > 1)
            throw InputError(where + ": tolerance share must be a number from 0 to 1");
        base.share = j["share"].get<double>();
    }
    return base;
}

// The settings as options of the table: {"--scale":"2"} or {"--scale":2}.
void addSettings(OptionValues& values, const json& settings, const std::string& where) {
    if (settings.is_null()) return;
    if (!settings.is_object()) throw InputError(where + ": settings must be an object of options");
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const std::string& name = it.key();
        if (name.rfind("--", 0) != 0)
            throw InputError(where + ": setting " + name + " is not an option");
        if (name == "--container" || name == "--out" || name == "--format" || name == "--record" ||
            name == "--state" || name == "--family" || name == "--presentation")
            throw InputError(where + ": " + name + " is the suite's own to set");
        if (optionNamed(name.substr(2)) == nullptr)
            throw InputError(where + ": setting " + name + " is not an option");
        if (it->is_string())
            values[name.substr(2)] = it->get<std::string>();
        else if (it->is_number())
            values[name.substr(2)] = it->dump();
        else
            throw InputError(where + ": setting " + name + " must be text or a number");
    }
}

// A record or state: inline (an object, or text), or a file beside the suite, read once however
// many cases name it.
std::shared_ptr<const std::string> inputOf(
    const json& c, const std::string& key, const std::filesystem::path& folder,
    std::map<std::string, std::shared_ptr<const std::string>>& files,
    std::vector<std::filesystem::path>& read) {
    const std::string fileKey = key + "File";
    if (c.contains(fileKey)) {
        if (!c[fileKey].is_string()) throw InputError(fileKey + " must be a path");
        const std::filesystem::path p = c[fileKey].get<std::string>();
        const std::string path = (p.is_absolute() ? p : folder / p).string();
        auto& kept = files[path];
        if (!kept) {
            kept = std::make_shared<const std::string>(
                path == "-" ? readInputArgument(path) : readFileArgument(path, kMaxSuiteBytes));
            read.push_back(path);
        }
        return kept;
    }
    return std::make_shared<const std::string>(c[key].is_string() ? c[key].get<std::string>()
                                                                  : c[key].dump());
}

bool plainName(const std::string& s) {
    return !s.empty() && s.find('/') == std::string::npos && s != "." && s != ".." &&
           s.find('\0') == std::string::npos;
}

}  // namespace

Suite readSuite(const std::string& path, Tolerance base) {
    json doc;
    try {
        doc = parseBoundedJson(
            path == "-" ? readInputArgument(path) : readFileArgument(path, kMaxSuiteBytes), path);
    } catch (const json::parse_error& e) {
        throw InputError(path + " is not JSON: " + e.what());
    }
    if (!doc.is_object() || !doc.contains("cases") || !doc["cases"].is_array())
        throw InputError(path + ": a suite is {\"cases\":[...]}");
    const std::filesystem::path folder =
        path == "-" ? std::filesystem::current_path() : std::filesystem::path(path).parent_path();
    const Tolerance suiteTolerance = toleranceFrom(doc.value("tolerance", json()), base, path);
    const json suiteSettings = doc.value("settings", json());
    Suite suite;
    std::set<std::string> names, files;
    std::map<std::string, std::shared_ptr<const std::string>> inputs;
    std::size_t n = 0;
    for (const auto& c : doc["cases"]) {
        ++n;
        const std::string where = path + " case " + std::to_string(n);
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string())
            throw InputError(where + ": a case needs a name");
        const std::string name = c["name"].get<std::string>();
        if (!plainName(name)) throw InputError(where + ": the name must be a plain file name");
        if (!names.insert(name).second) throw InputError(where + ": a second case named " + name);
        const bool widget = c.contains("record") || c.contains("recordFile");
        const bool activity = c.contains("state") || c.contains("stateFile");
        if (widget == activity)
            throw InputError(where + " (" + name + "): give a record or a state, one of them");
        const Tolerance tolerance =
            toleranceFrom(c.value("tolerance", json()), suiteTolerance, where);
        // The case's own settings replace the suite's of the same name.
        json merged = suiteSettings.is_object() ? suiteSettings : json::object();
        if (!suiteSettings.is_null() && !suiteSettings.is_object())
            throw InputError(path + ": settings must be an object of options");
        const json own = c.value("settings", json());
        if (!own.is_null() && !own.is_object())
            throw InputError(where + ": settings must be an object of options");
        if (own.is_object()) merged.update(own);
        OptionValues settings;
        addSettings(settings, merged, where);

        const std::string listKey = widget ? "families" : "presentations";
        if (!c.contains(listKey) || !c[listKey].is_array() || c[listKey].empty())
            throw InputError(where + " (" + name + "): " + listKey + " must list at least one");
        const auto input = inputOf(c, widget ? "record" : "state", folder, inputs, suite.inputs);
        const json expect = c.value("expect", json());
        if (!expect.is_null() && (expect != "default" || !widget))
            throw InputError(where + " (" + name +
                             "): \"expect\": \"default\" is the only one, for a record");
        const std::string pattern = c.value("file", std::string("{name}-{target}"));
        for (const auto& t : c[listKey]) {
            if (!t.is_string()) throw InputError(where + ": " + listKey + " must be names");
            const std::string target = t.get<std::string>();
            std::string file = pattern;
            for (const auto& [key, value] :
                 {std::pair<std::string, std::string>{"{name}", name}, {"{target}", target}})
                for (auto at = file.find(key); at != std::string::npos; at = file.find(key))
                    file.replace(at, key.size(), value);
            if (!plainName(file))
                throw InputError(where + ": " + file + " is not a plain file name");
            if (!files.insert(file).second)
                throw InputError(where + ": a second case writes " + file);
            SuiteTarget s;
            s.caseName = name;
            s.file = file;
            s.widget = widget;
            s.target = target;
            s.input = input;
            s.settings = settings;
            s.tolerance = tolerance;
            s.expectDefault = !expect.is_null();
            if (suite.targets.size() == kMaxSuiteTargets)
                throw InputError(path + ": more than " + std::to_string(kMaxSuiteTargets) +
                                 " pictures");
            suite.targets.push_back(std::move(s));
        }
    }
    return suite;
}

Shard parseShard(const std::string& text) {
    Shard s;
    const auto slash = text.find('/');
    const auto number = [](std::string_view t, std::uint32_t& v) {
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        return !t.empty() && ec == std::errc() && p == t.data() + t.size();
    };
    if (slash == std::string::npos || !number(std::string_view(text).substr(0, slash), s.index) ||
        !number(std::string_view(text).substr(slash + 1), s.count) || s.count == 0 ||
        s.index == 0 || s.index > s.count)
        throw UsageError("--shard must be K/N with 1 <= K <= N");
    return s;
}

bool inShard(const std::string& caseName, const Shard& shard) {
    // FNV-1a over the name's bytes: the same split on every machine and every run.
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char ch : caseName) {
        h ^= ch;
        h *= 1099511628211ull;
    }
    return h % shard.count == shard.index - 1;
}

Tolerance parseTolerance(const std::string& text) {
    Tolerance t;
    const auto comma = text.find(',');
    const char* end = text.data() + text.size();
    bool ok = comma != std::string::npos;
    if (ok) {
        auto [p1, e1] = std::from_chars(text.data(), text.data() + comma, t.channel);
        auto [p2, e2] =
            std::from_chars(text.data() + comma + 1, end, t.share, std::chars_format::fixed);
        ok = e1 == std::errc() && p1 == text.data() + comma && e2 == std::errc() && p2 == end &&
             t.channel >= 0 && t.channel <= 255 && std::isfinite(t.share) && t.share >= 0 &&
             t.share <= 1;
    }
    if (!ok)
        throw UsageError(
            "--tolerance must be CHANNEL,SHARE: a whole number from 0 to 255 and a "
            "share from 0 to 1 (24,0.002)");
    return t;
}

}  // namespace host
