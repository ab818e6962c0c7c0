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
#include "platform/host/output/page.hpp"

namespace host {

namespace {

struct MergeOptions {
    std::vector<std::string> reports;
    std::string out;
};

Command reportMergeCommand() {
    auto o = std::make_shared<MergeOptions>();
    Command c;
    c.path = "report merge";
    c.synopsis = "DIR... --out DIR";
    c.summary = "the reports of a suite's shards merged into one page";
    c.description =
        "Reads each verify --report DIR (its report.json) and writes one page over all of them\n"
        "into --out DIR; the pictures stay where each report put them.";
    c.footer = "Output: {\"index\":DIR/index.html,\"pictures\":N,\"failed\":N}\n";
    c.declare = [o](CLI::App& app) {
        app.add_option("reports", o->reports, "the report folders")->type_name("DIR...");
        app.add_option("--out", o->out, "the folder for the merged page")->type_name("DIR");
    };
    c.run = [o](const Invocation& r) {
        if (o->reports.empty()) throw UsageError("report merge needs the report folders");
        const auto out = outputFolder(o->out);
        const auto outAbsolute = std::filesystem::absolute(out);
        nlohmann::json all = nlohmann::json::array();
        long failed = 0;
        for (const auto& dir : o->reports) {
            const auto file = std::filesystem::path(dir) / "report.json";
            nlohmann::json entries;
            try {
                entries = parseBoundedJson(readInputArgument(file.string()), file.string());
            } catch (const nlohmann::json::parse_error& e) {
                throw InputError(file.string() + " is not JSON: " + e.what());
            }
            if (!entries.is_array()) throw InputError(file.string() + " is not a verify report");
            for (auto e : entries) {
                for (const char* k : {"expected", "actual", "difference"})
                    if (e.contains(k) && e[k].is_string())
                        e[k] = std::filesystem::relative(
                                   std::filesystem::absolute(std::filesystem::path(dir) /
                                                             e[k].get<std::string>()),
                                   outAbsolute)
                                   .string();
                failed += e.value("result", "") != "pass";
                all.push_back(std::move(e));
            }
        }
        writeOutput((out / "index.html").string(),
                    reportPage(all, std::to_string(o->reports.size()) + " reports merged"));
        json::print(r.out, json::Value{{"index", (out / "index.html").string()},
                                       {"pictures", all.size()},
                                       {"failed", failed}});
        return 0;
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
