#include "platform/host/check/suite_run.hpp"

#include <sys/stat.h>

#include <set>

#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/output/file_io.hpp"

namespace host {

void declareSuiteOptions(CLI::App& app, SuiteOptions& o) {
    app.add_option("suite", o.suite, "the suite file (JSON)")->type_name("SUITE");
    app.add_option("--golden", o.golden, "the folder of reference pictures and trees")
        ->type_name("DIR");
    app.add_option("--shard", o.shard,
                   "only the cases whose name's hash falls in shard K of N\n"
                   "(the same split on every machine)")
        ->type_name("K/N");
    app.add_flag("--prune", o.prune, "remove references that no case of the suite produces");
    app.add_option("--junit", o.junit, "also write the results as JUnit XML to FILE")
        ->type_name("FILE");
    app.add_flag("--progress", o.progress,
                 "progress on stderr as plain lines, one per tenth of the run\n"
                 "(on a terminal a line that updates shows without it)");
}

std::filesystem::path goldenFolder(const SuiteOptions& o) {
    if (o.suite.empty()) throw UsageError("needs a SUITE file");
    if (o.golden.empty()) throw UsageError("needs --golden DIR");
    return o.golden;
}

std::vector<const SuiteTarget*> shardTargets(const Suite& suite, const Shard& shard) {
    std::vector<const SuiteTarget*> out;
    for (const auto& t : suite.targets)
        if (inShard(t.caseName, shard)) out.push_back(&t);
    return out;
}

DrawRequest targetRequest(const SuiteTarget& t, const OptionValues& line) {
    ResolvedOptions options;
    try {
        options = resolveOptions(line, t.settings);
    } catch (const UsageError& e) {
        throw InputError(t.file + ": " + e.what());
    }
    DrawRequest request;
    if (t.widget)
        request.subject = WidgetSubject{t.target, "", *t.input};
    else
        request.subject = ActivitySubject{t.target, *t.input, std::nullopt};
    request.settings = options.settings;
    request.draw = options.draw;
    request.draw.format = ImageFormat::png;
    return request;
}

DrawResult drawTarget(Executor& executor, const SuiteTarget& t, const DrawRequest& request) {
    DrawResult drawn;
    try {
        drawn = executor.execute(request);
    } catch (const std::runtime_error& e) {
        throw InputError(t.file + ": " + e.what());
    }
    if (!drawn.picture->wrongFaces.empty())
        throw InputError(t.file +
                         ": text drawn in a fallback face: " + drawn.picture->wrongFaces.front());
    // The widget shows its default when its record does not decode: a reference of that would
    // check nothing the case meant.
    if (t.widget && drawn.source) {
        const auto& s = *drawn.source;
        const bool isDefault = !s.fromStore && !s.zeroedDay;
        if (isDefault && !t.expectDefault)
            throw InputError(t.file + ": the widget shows its default: " + s.reason +
                             " (a case that means the default says \"expect\": \"default\")");
        if (!isDefault && t.expectDefault)
            throw InputError(t.file +
                             ": the case expects the default, but the widget shows its record");
    }
    return drawn;
}

std::string treeText(const nlohmann::json& tree) {
    return tree.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

SuiteFiles suiteFiles(const Suite& suite, const std::string& suitePath) {
    SuiteFiles own;
    const auto add = [&](const std::filesystem::path& path, const std::string& what) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0)
            own.files.push_back({static_cast<std::uint64_t>(info.st_dev),
                                 static_cast<std::uint64_t>(info.st_ino), what});
    };
    if (suitePath != "-") add(suitePath, "the suite " + suitePath);
    for (const auto& input : suite.inputs) add(input, input.string() + ", which a case reads");
    return own;
}

namespace {

// What of the suite's own `name` in the folder is, or none.
const SuiteFiles::File* ownFile(const FolderFiles& golden, const std::string& name,
                                const SuiteFiles& own) {
    const auto id = golden.identity(name);
    if (!id) return nullptr;
    for (const auto& f : own.files)
        if (f.device == id->first && f.inode == id->second) return &f;
    return nullptr;
}

}  // namespace

std::string clashingName(const FolderFiles& golden, const SuiteTarget& t, const SuiteFiles& own) {
    for (const char* ext : {".png", ".json"})
        if (const auto* f = ownFile(golden, t.file + ext, own))
            return (golden.path() / (t.file + ext)).string() + " would be " + f->what +
                   ": give the case another \"file\"";
    return "";
}

std::vector<std::string> orphans(const FolderFiles& golden, const Suite& suite,
                                 const SuiteFiles& own) {
    std::set<std::string> produced;
    for (const auto& t : suite.targets) {
        produced.insert(t.file + ".png");
        produced.insert(t.file + ".json");
    }
    std::vector<std::string> out;
    for (const auto& name : golden.regularFiles()) {
        // Only a name the references' naming makes: a plain, visible stem and .png or .json.
        const std::filesystem::path p(name);
        const auto ext = p.extension().string();
        if (name.front() == '.' || (ext != ".png" && ext != ".json") || p.stem().empty() ||
            produced.count(name))
            continue;
        // The suite and the cases' inputs may live among the references.
        if (!ownFile(golden, name, own)) out.push_back(name);
    }
    return out;
}

void warnUnpinned(std::ostream& err, const std::string& program,
                  const std::vector<const SuiteTarget*>& targets, const OptionValues& line) {
    std::size_t loose = 0;
    for (const auto* t : targets) {
        try {
            const auto s = resolveOptions(line, t->settings).settings;
            loose += s.nowText.empty() || s.zoneName.empty();
        } catch (const UsageError&) {
            // The case's own error, when it is run.
        }
    }
    if (loose > 0)
        err << program << ": warning: " << loose << " of " << targets.size()
            << " pictures leave the moment (--now) or the zone (--time-zone) to the machine: "
               "their references would change with the day or with the machine's zone\n";
}

void writeJunit(const SuiteOptions& o, const std::string& command,
                const std::vector<JunitCase>& cases) {
    if (o.junit.empty()) return;
    const std::string name =
        command + " " + (o.suite == "-" ? "suite" : std::filesystem::path(o.suite).stem().string());
    replaceFile(o.junit, junitXml(name, cases));
}

}  // namespace host
