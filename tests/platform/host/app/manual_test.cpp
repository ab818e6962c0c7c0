// The manual page and the completion the host prints from its command table, and a host program
// of another name: its usage, version, errors, manual and completion all say its own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "support/host_in_process.hpp"

namespace {

using testing_support::runHostInProcess;
using testing_support::shellWords;

// The commands the main help lists, by their first word ("store", "activity").
std::vector<std::string> listedCommands() {
    const auto help = runHostInProcess("--help").out;
    std::vector<std::string> out;
    std::istringstream in(help.substr(help.find("Commands:\n") + 10));
    for (std::string line; std::getline(in, line) && !line.empty();) {
        std::smatch m;
        if (std::regex_search(line, m, std::regex("^  ([a-z][a-z-]*)"))) out.push_back(m[1]);
    }
    return out;
}

TEST(ManualTest, EveryCommandHasItsSectionAndNoLineIsAStrayRequest) {
    const auto manual = runHostInProcess("help --roff");
    ASSERT_EQ(manual.exitCode, 0) << manual.err;
    const auto commands = listedCommands();
    ASSERT_GT(commands.size(), 5u);
    for (const auto& command : commands) {
        if (command == "help") continue;
        EXPECT_NE(manual.out.find(".SS \"" + command), std::string::npos) << command;
    }
    // roff reads bytes as Latin-1: a character past ASCII in the help (an arrow, a times sign)
    // is named by its code point.
    EXPECT_EQ(std::count_if(manual.out.begin(), manual.out.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
              0);
    EXPECT_NE(manual.out.find("\\[u2192]"), std::string::npos);
    // Options are written with escaped hyphens, so that man prints them as typed.
    EXPECT_NE(manual.out.find("\\fB\\-\\-family\\fR \\fIF\\fR"), std::string::npos);
    // A text line never starts with a control character unless it is one of the page's requests.
    const std::regex request("^\\.(TH|SH|SS|TP|PP|B|I|br)( |$)");
    std::istringstream in(manual.out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
            EXPECT_TRUE(std::regex_search(line, request)) << line;
        }
    }
}

TEST(ManualTest, CompletionKnowsEveryCommandWordAndTheOptionsThatTakeValues) {
    const auto script = runHostInProcess("help --bash-completion");
    ASSERT_EQ(script.exitCode, 0) << script.err;
    for (const auto& command : listedCommands())
        EXPECT_NE(script.out.find("':" + command + "') path="), std::string::npos) << command;
    EXPECT_NE(script.out.find("'store:write') path='store write'"), std::string::npos);
    std::smatch valued;
    ASSERT_TRUE(std::regex_search(script.out, valued, std::regex("local valued='([^']*)'")));
    const std::string names = valued[1];
    for (const char* option : {" --family ", " --out ", " --time-zone ", " --record "})
        EXPECT_NE(names.find(option), std::string::npos) << option;
    // Flags take no value: the word after one is completed as a word of its own.
    EXPECT_EQ(names.find(" --help "), std::string::npos);
    EXPECT_NE(script.out.find("complete -o filenames -F _quillon_widgets quillon-widgets"),
              std::string::npos);
}

TEST(ManualTest, AProgramOfAnotherNameSaysItsOwnName) {
    host::HostBundle bundle = testing_support::extensionBundle();
    bundle.name = "other-widgets";
    auto run = [&](const std::string& line) {
        std::ostringstream out, err;
        std::istringstream in;
        const int code = host::runHost(shellWords(line), bundle, out, err, in);
        return std::tuple{code, out.str(), err.str()};
    };
    const struct {
        const char* line;
        int code;
        const char* expected;  // found in what it prints, on stdout or stderr
    } cases[] = {
        {"--help", 0, "usage: other-widgets COMMAND"},
        {"help render", 0, "usage: other-widgets render"},
        {"--version", 0, "other-widgets 1."},
        {"render --family nowhere", 2, "other-widgets: "},
        {"help --roff", 0, ".TH OTHER\\-WIDGETS 1"},
        {"help --bash-completion", 0, "-F _other_widgets other-widgets\n"},
        // A note from deep inside a command, about the record it shows.
        {"render --family systemSmall --container /nonexistent-container --out /dev/null", 0,
         "other-widgets: the default record is shown"},
    };
    for (const auto& c : cases) {
        const auto [code, out, err] = run(c.line);
        EXPECT_EQ(code, c.code) << c.line << ": " << err;
        EXPECT_NE((out + err).find(c.expected), std::string::npos) << c.line << ": " << out << err;
        EXPECT_EQ((out + err).find("quillon-widgets "), std::string::npos) << c.line;
        EXPECT_EQ((out + err).find("quillon-widgets:"), std::string::npos) << c.line;
    }
}

}  // namespace
