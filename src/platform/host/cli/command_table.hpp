// The host's commands as a table: each command declares its options, their checks and its help
// once, on its own subcommand of the command line; the runner parses and calls it.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/cli/bundle.hpp"
#include "platform/host/cli/cli.hpp"

namespace host {

class Executor;

// What a command runs with: the bundle, the executor that draws its pictures, the host settings
// given on the line, and where its data goes.
struct Invocation {
    const HostBundle& bundle;
    Executor& executor;
    const OptionValues& settings;
    std::ostream& out;
    std::ostream& err;  // one-line notes for the person at the terminal
};

struct Command {
    std::string path;         // "render", "activity replay": the words that call it
    std::string synopsis;     // what follows the words in its usage line
    std::string summary;      // its line in the list of commands
    std::string description;  // prose in its own help, before the options
    std::string footer;       // after the options: output formats and the like
    bool listed = true;       // shown in the list of commands (its actions may stand for it)
    std::function<void(CLI::App&)> declare;
    std::function<int(const Invocation&)> run;
};

// The commands, in the order the list of commands shows them; a command's words come after the
// words of the command it extends ("activity" before "activity replay").
std::vector<Command> nutritionCommands();
std::vector<Command> storeCommands();
std::vector<Command> activityCommands();
Command activityReplayCommand();
Command galleryCommand();
// draw VIEW.json: any view tree, drawn without code.
Command drawCommand();
Command simulateCommand();
Command devicesCommand();
Command previewCommand();
std::vector<Command> checkCommands();

// --family F, one of the families the host knows.
void declareFamily(CLI::App& app, std::string& family, const std::string& what);

}  // namespace host
