// The host's entry: one command line served with explicit arguments and streams.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "platform/host/cli/bundle.hpp"

namespace host {

// Runs one command line; returns the exit status (0, 1 on bad input or a failed file, 2 on bad
// usage). Data goes to `out`, messages to `err`; a file argument "-" reads `in`. The platform's
// settings travel with the line and its requests, never set for the process, so one process can
// serve many command lines.
int runHost(const std::vector<std::string>& args, const HostBundle& bundle, std::ostream& out,
            std::ostream& err, std::istream& in = std::cin);

// A host program's main: runs the process's command line for `bundle` on the standard streams
// and returns the exit status. Another project's widgets get a host of their own with it:
//     int main(int argc, char** argv) { return host::hostMain(argc, argv, myBundle()); }
int hostMain(int argc, char** argv, const HostBundle& bundle);

}  // namespace host
