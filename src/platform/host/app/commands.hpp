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

}  // namespace host
