// The shards' verify reports merged into one.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "platform/host/check/checks.hpp"
#include "platform/host/check/suite.hpp"
#include "platform/host/check/tree_diff.hpp"
#include "platform/host/check/tree_layout.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/junit.hpp"
#include "platform/host/output/page.hpp"

namespace host {

namespace {

struct MergeOptions {
    std::vector<std::string> reports;
    std::string out;
    std::string junit;
};

// The most reports merged, and the most entries one report holds.
constexpr std::size_t kMaxReports = 10000;
constexpr std::size_t kMaxReportEntries = 1000000;

// One report's entries, checked as verify writes them.
nlohmann::json readReport(const std::filesystem::path& file) {
    nlohmann::json entries;
    try {
        entries = parseBoundedJson(readInputArgument(file.string()), file.string());
    } catch (const nlohmann::json::parse_error& e) {
        throw InputError(file.string() + " is not JSON: " + e.what());
    }
    if (!entries.is_array()) throw InputError(file.string() + " is not a verify report");
    if (entries.size() > kMaxReportEntries)
        throw InputError(file.string() + " holds more than " + std::to_string(kMaxReportEntries) +
                         " entries");
    for (const auto& e : entries)
        if (!e.is_object() || !e.contains("file") || !e["file"].is_string() ||
            !e.contains("result") || !e["result"].is_string())
            throw InputError(file.string() +
                             " is not a verify report: an entry without its file and result");
    return entries;
}

Command reportMergeCommand() {
    auto o = std::make_shared<MergeOptions>();
    Command c;
    c.path = "report merge";
    c.synopsis = "DIR... --out DIR [--junit FILE]";
    c.summary = "the reports of a suite's shards merged into one page";
    c.description =
        "Reads each verify --report DIR (its report.json) and writes one page over all of them\n"
        "into --out DIR, with its report.json (which merges again) and junit.xml; the pictures\n"
        "stay where each report put them. A shard given twice is refused, and a reference that\n"
        "several shards report as produced by no case counts once.";
    c.footer =
        "Output: {\"index\":DIR/index.html,\"pictures\":N,\"failed\":N}; exit 1 when any\n"
        "picture of any shard failed or could not be judged.\n";
    c.declare = [o](CLI::App& app) {
        app.add_option("reports", o->reports, "the report folders")->type_name("DIR...");
        app.add_option("--out", o->out, "the folder for the merged page")->type_name("DIR");
        app.add_option("--junit", o->junit, "also write the JUnit XML to FILE")->type_name("FILE");
    };
    c.run = [o](const Invocation& r) {
        if (o->reports.empty()) throw UsageError("report merge needs the report folders");
        if (o->reports.size() > kMaxReports)
            throw UsageError("report merge takes at most " + std::to_string(kMaxReports) +
                             " reports");
        if (o->out.empty()) throw UsageError("--out needs a folder");
        std::map<std::filesystem::path, std::string> folders;
        for (const auto& dir : o->reports) {
            std::error_code ec;
            const auto same = std::filesystem::weakly_canonical(dir, ec);
            if (!folders.emplace(ec ? std::filesystem::path(dir) : same, dir).second)
                throw UsageError("the report " + dir + " is given twice");
        }
        {
            // The merge is written over --out: never over one of the reports it reads.
            std::error_code ec;
            if (folders.count(std::filesystem::weakly_canonical(o->out, ec)) && !ec)
                throw UsageError("--out " + o->out + " is one of the reports merged");
        }
        const auto outAbsolute = std::filesystem::absolute(o->out).lexically_normal();
        nlohmann::json all = nlohmann::json::array();
        std::map<std::string, std::string> reportedBy;  // a picture's file: the report with it
        std::set<std::string> stale;
        long failed = 0;
        std::vector<JunitCase> junit;
        for (const auto& dir : o->reports) {
            for (auto e : readReport(std::filesystem::path(dir) / "report.json")) {
                const std::string file = e["file"];
                const std::string result = e["result"];
                // Every shard lists the references no case produces: one entry for each.
                if (result == "produced by no case") {
                    if (!stale.insert(file).second) continue;
                } else if (const auto [at, fresh] = reportedBy.emplace(file, dir); !fresh) {
                    throw InputError(file + " is in both " + at->second + " and " + dir +
                                     ": the same shard given twice?");
                }
                for (const char* k : {"expected", "actual", "difference"})
                    if (e.contains(k) && e[k].is_string())
                        e[k] = std::filesystem::absolute(std::filesystem::path(dir) /
                                                         e[k].get<std::string>())
                                   .lexically_normal()
                                   .lexically_relative(outAbsolute)
                                   .string();
                const bool fail = result != "pass";
                failed += fail;
                const std::string why = e.value("why", std::string());
                junit.push_back(
                    {file,
                     result == "error" ? JunitCase::Outcome::error
                     : fail            ? JunitCase::Outcome::failed
                                       : JunitCase::Outcome::passed,
                     result == "fail" || result == "error" ? why : result + ": " + why});
                all.push_back(std::move(e));
            }
        }
        // Built aside, so that a merge that fails leaves the last one whole.
        StagedFolder out(o->out);
        writeOutput((out.path() / "report.json").string(),
                    all.dump(1, ' ', false, nlohmann::json::error_handler_t::replace));
        writeOutput((out.path() / "junit.xml").string(), junitXml("verify", junit));
        writeOutput((out.path() / "index.html").string(),
                    reportPage(all, std::to_string(o->reports.size()) + " reports merged"));
        out.commit();
        if (!o->junit.empty()) replaceFile(o->junit, junitXml("verify", junit));
        const auto index = (std::filesystem::path(o->out) / "index.html").string();
        json::print(r.out,
                    json::Value{{"index", index}, {"pictures", all.size()}, {"failed", failed}});
        if (failed > 0)
            r.err << r.bundle.name << ": " << failed << " of " << all.size()
                  << " failed verification across the shards\n";
        return failed > 0 ? 1 : 0;
    };
    return c;
}

Command reportCommand() {
    Command c;
    c.path = "report";
    c.synopsis = "merge DIR... --out DIR";
    c.summary = "verify reports: merge the shards' pages into one";
    c.listed = false;
    c.declare = [](CLI::App&) {};
    c.run = [](const Invocation&) -> int { throw UsageError("report needs an action: merge"); };
    return c;
}

}  // namespace

std::vector<Command> reportCommands() {
    return {reportCommand(), reportMergeCommand()};
}

}  // namespace host
