// The program's manual page and its shell completion, printed from the command table, so that
// both say what the command line accepts.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "platform/host/cli/command_table.hpp"

namespace host {

// `help --roff` prints the manual page, `help --bash-completion` the completion script.
inline constexpr const char* kRoffArgument = "--roff";
inline constexpr const char* kBashCompletionArgument = "--bash-completion";

// The command line with every command declared: the table, each command's parsed form (in the
// table's order), and the root, whose options in `settingsGroup` are the host settings.
struct DeclaredCommands {
    std::string program;
    std::string version;
    std::string description;
    std::string output;
    std::string settingsGroup;
    const std::vector<Command>& commands;
    const std::vector<CLI::App*>& apps;
    const CLI::App& root;
};

// A man page (section 1): name, synopsis, description, every command with its options, the
// host settings, output and exit status.
std::string manualPage(const DeclaredCommands& line);

// A bash completion script: the command words, then each command's options and the host
// settings; an option that takes one of a list completes its values, any other a file name.
std::string bashCompletion(const DeclaredCommands& line);

}  // namespace host
