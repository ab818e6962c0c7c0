// The bundle runner: plays the widget host on the command line.
#include <cstdlib>
#include <iostream>

#include "platform/host/app/commands.hpp"
#include "platform/widgetkit/widget.hpp"

namespace {

// The host owns the process's arguments, as the platform's extension entry does: the loader
// hands them to this initialiser before the extension's own main runs.
int gArgc = 0;
char** gArgv = nullptr;

void captureArguments(int argc, char** argv, char**) {
    gArgc = argc;
    gArgv = argv;
}

__attribute__((section(".init_array"),
               used)) void (*captureArgumentsEntry)(int, char**, char**) = &captureArguments;

}  // namespace

namespace host {

int hostMain(int argc, char** argv, const HostBundle& bundle) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const int code = runHost(args, bundle, std::cout, std::cerr);
    std::cout.flush();
    return code;
}

}  // namespace host

namespace widgetkit {

void runWidgetBundle(const std::function<std::vector<HostWidget>()>& widgets,
                     const HostAppSide& app) {
    const int code = host::hostMain(gArgc, gArgv, host::HostBundle{widgets, app});
    // A failed request ends the extension here; success returns to the extension's main.
    if (code != 0) std::exit(code);
}

}  // namespace widgetkit
