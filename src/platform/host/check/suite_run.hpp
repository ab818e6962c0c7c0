// What record and verify share: a target's request and drawing, the golden folder's names a case
// may not take and the references no case produces, the cases' outcomes for JUnit, and the
// warnings and checks a suite's run makes before it trusts a picture.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/check/suite.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/request.hpp"
#include "platform/host/output/folder_files.hpp"
#include "platform/host/output/junit.hpp"

namespace host {

class Executor;

// The largest reference picture and tree read from a golden folder.
inline constexpr std::size_t kMaxReferenceBytes = std::size_t{64} << 20;

struct SuiteOptions {
    std::string suite;
    std::string golden;
    std::string shard;
    std::string report;
    std::string tolerance;
    std::string junit;
    bool prune = false;
    bool fresh = false;  // --new
    bool progress = false;
};

void declareSuiteOptions(CLI::App& app, SuiteOptions& o);
// The golden folder's path; throws UsageError when the suite or the folder is not given.
std::filesystem::path goldenFolder(const SuiteOptions& o);

// The cases of the run's shard, in the suite's order.
std::vector<const SuiteTarget*> shardTargets(const Suite& suite, const Shard& shard);

// The request that draws a target: the line's settings under the suite's, under the case's own.
DrawRequest targetRequest(const SuiteTarget& t, const OptionValues& line);
// A target's picture and tree, drawn from one request; an error names the target. A record the
// widget cannot decode is an error unless the case expects the default, and so is a default the
// case expected but did not get.
DrawResult drawTarget(Executor& executor, const SuiteTarget& t, const DrawRequest& request);

std::string treeText(const nlohmann::json& tree);

// The suite and the files its cases read, which no reference may be.
struct SuiteFiles {
    struct File {
        std::uint64_t device, inode;
        std::string what;  // "the suite S", "R, which a case reads"
    };
    std::vector<File> files;
};
SuiteFiles suiteFiles(const Suite& suite, const std::string& suitePath);

// Why a target's references may not be written where its name puts them (they would be the
// suite or a file a case reads); "" when they may.
std::string clashingName(const FolderFiles& golden, const SuiteTarget& t, const SuiteFiles& own);

// References in the folder that no case of the suite (in any shard) produces: the folder's own
// .png and .json files that the references' naming could have made, never the suite or a file a
// case reads.
std::vector<std::string> orphans(const FolderFiles& golden, const Suite& suite,
                                 const SuiteFiles& own);

// One line on stderr when some of the run's pictures leave the moment or the zone to the
// machine.
void warnUnpinned(std::ostream& err, const std::string& program,
                  const std::vector<const SuiteTarget*>& targets, const OptionValues& line);

// The run's JUnit file, when --junit gave one.
void writeJunit(const SuiteOptions& o, const std::string& command,
                const std::vector<JunitCase>& cases);

}  // namespace host
