// Suites of pictures and trees to record and verify: each case a record or a live-activity state,
// the families or presentations to draw, and the host settings and drawing options, spelt as the
// command line spells them ("--now", "--scale") and read through the host's options table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/host/cli/cli.hpp"

namespace host {

// A pixel differs when a channel is more than `channel` apart; a picture fails when more than
// `share` of its pixels differ.
struct Tolerance {
    int channel = 0;
    double share = 0;
};

// One picture and tree a case produces.
struct SuiteTarget {
    std::string caseName;
    std::string file;  // the references' name in the golden folder, without extension
    bool widget = true;
    std::string target;                        // the family or the presentation
    std::shared_ptr<const std::string> input;  // the record or the state
    OptionValues settings;                     // the suite's, with the case's own over them
    Tolerance tolerance;
    // The case says its record or state is not meant to decode ("expect": "default"): the
    // widget's default is what it checks.
    bool expectDefault = false;
};

struct Suite {
    std::vector<SuiteTarget> targets;           // every case's, in the suite's order
    std::vector<std::filesystem::path> inputs;  // the record and state files the cases read
};

// The most pictures a suite may draw, and the largest suite, record, state or tree file read.
inline constexpr std::size_t kMaxSuiteTargets = 100000;
inline constexpr std::size_t kMaxSuiteBytes = std::size_t{16} << 20;

// Reads a suite; record and state files are taken relative to the suite's folder. Tolerances
// start from `base`, then the suite's, then the case's own. Throws InputError naming the case.
Suite readSuite(const std::string& path, Tolerance base = {});

// "K/N": whether a case falls in shard K (1-based) of N, by a hash of its name that is the same
// on every machine.
struct Shard {
    std::uint32_t index = 1, count = 1;
};
Shard parseShard(const std::string& text);  // throws UsageError
bool inShard(const std::string& caseName, const Shard& shard);

// "CHANNEL,SHARE" (e.g. "24,0.002"); throws UsageError.
Tolerance parseTolerance(const std::string& text);

}  // namespace host
