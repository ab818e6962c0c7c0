// The host's commands, callable with explicit arguments and streams.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/widgetkit/widget.hpp"

namespace host {

using BundleWidgets = std::function<std::vector<widgetkit::HostWidget>()>;

// Runs one command line; returns the exit status (0, 1 on bad input or a failed file, 2 on bad
// usage). Messages go to `err`, data to `out`.
int runHost(const std::vector<std::string>& args, const BundleWidgets& widgets, std::ostream& out,
            std::ostream& err);

}  // namespace host
