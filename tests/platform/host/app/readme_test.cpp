// The README's commands, run in order as a new user would on a fresh clone, show what the README
// says they show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

using testing_support::readFile;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

// The commands in the README's shell blocks, continuation lines joined and comments dropped;
// the setup scripts (install and build) are left out.
std::vector<std::string> readmeCommands() {
    std::istringstream in(readFile(std::string(QW_SOURCE_DIR) + "/README.md"));
    std::vector<std::string> commands;
    bool inBlock = false;
    std::string pending;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            inBlock = line == "```sh";
            continue;
        }
        if (!inBlock) continue;
        if (const auto hash = line.find("  #"); hash != std::string::npos) line.erase(hash);
        if (line.rfind("#", 0) == 0) continue;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        const bool continued = !line.empty() && line.back() == '\\';
        if (continued) line.pop_back();
        pending += line;
        if (continued) continue;
        if (!pending.empty() && pending.rfind("./scripts/", 0) != 0) commands.push_back(pending);
        pending.clear();
    }
    return commands;
}

struct Claim {
    const char* command;             // the start of a README command
    int status;                      // its exit status
    std::vector<const char*> shows;  // what its output holds
};

TEST(ReadmeTest, EveryCommandRunInOrderShowsWhatTheReadmeSays) {
    const Claim claims[] = {
        {"build/quillon-widgets store show", 0, {"\"usesToday\":true", "\"type\":\"data\""}},
        {"build/quillon-widgets timeline --now", 0, {"\"source\":\"default\"", "another day"}},
        {"build/quillon-widgets timeline",
         0,
         {"\"caloriesConsumed\":1240", "\"caloriesGoal\":2100", "\"source\":\"store\""}},
        {"build/quillon-widgets snapshot --record", 0, {"\"source\":\"default\"", "\"reason\""}},
        {"build/quillon-widgets record", 0, {"\"result\":\"new\"", "\"refused\":0"}},
        {"build/quillon-widgets verify tests/golden/suite.json --golden tests/golden --report",
         0,
         {"\"failed\":0"}},
        {"build/quillon-widgets report merge", 0, {"\"failed\":0", "\"pictures\":28"}},
        {"build/quillon-widgets diff tests/golden/widget-quarter-systemMedium.json",
         1,
         {"Text: text", ": frame "}},
        {"build/quillon-widgets diff", 1, {"Text: text"}},
        {"build/quillon-widgets draw tests/corpus/swift-snapshot-testing/checked-fixed",
         0,
         {"\"width\":200", "\"height\":100"}},
        {"build/quillon-widgets draw tests/corpus/home-assistant-ios/circular-capacity-ring",
         0,
         {"\"layoutFrame\":[31,31,58,58]"}},
        {"build/fidelity-corpus tests/corpus", 0, {"cases; the page is"}},
        {"build/quillon-widgets activity replay examples/activity/replay-faults.jsonl --strict",
         1,
         {"\"failed\":2"}},
    };
    // A fresh clone with the program built: the source's files and the build's program.
    TempDir clone;
    const std::filesystem::path source = QW_SOURCE_DIR;
    for (const char* entry : {"examples", "tests", "scripts"})
        std::filesystem::create_directory_symlink(source / entry, clone.path() / entry);
    const std::filesystem::path binary = QW_BINARY;
    std::filesystem::create_directories(clone.path() / "build");
    for (const auto& name : {binary.filename(), std::filesystem::path("quillon-widgets-drawing.so"),
                             std::filesystem::path("quillon-widgets-preview.so"),
                             std::filesystem::path("fidelity-corpus")})
        std::filesystem::create_symlink(binary.parent_path() / name, clone.path() / "build" / name);

    const auto commands = readmeCommands();
    ASSERT_GT(commands.size(), 10u);
    std::string script = "cd " + shellQuoted(clone.path().string()) + "\nunset CI\n";
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string n = std::to_string(i);
        script += commands[i] + " >out." + n + " 2>err." + n + "; echo $? >status." + n + "\n";
    }
    writeFile(clone.path() / "readme.sh", script);
    ASSERT_EQ(std::system(("bash " + shellQuoted((clone.path() / "readme.sh").string())).c_str()),
              0);

    std::vector<bool> claimed(std::size(claims), false);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i]);
        const std::string n = std::to_string(i);
        const std::string out = readFile(clone.path() / ("out." + n));
        const std::string err = readFile(clone.path() / ("err." + n));
        const int status = std::stoi(readFile(clone.path() / ("status." + n)));
        const Claim* claim = nullptr;
        for (std::size_t c = 0; c < std::size(claims) && !claim; ++c)
            if (commands[i].rfind(claims[c].command, 0) == 0) {
                claim = &claims[c];
                claimed[c] = true;
            }
        EXPECT_EQ(status, claim ? claim->status : 0) << err;
        if (!claim) continue;
        for (const char* piece : claim->shows)
            EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
    }
    for (std::size_t c = 0; c < std::size(claims); ++c)
        EXPECT_TRUE(claimed[c]) << "the README no longer runs " << claims[c].command;
    // What the README says is written.
    EXPECT_TRUE(std::filesystem::exists(clone.path() / "small.png"));
    EXPECT_TRUE(std::filesystem::exists(clone.path() / "checked.png"));
    EXPECT_TRUE(std::filesystem::exists(clone.path() / "build" / "fidelity" / "index.html"));
    EXPECT_TRUE(std::filesystem::exists(clone.path() / "build" / "gallery" / "index.html"));
    EXPECT_TRUE(std::filesystem::exists(clone.path() / "build" / "report-all" / "index.html"));
}

}  // namespace
