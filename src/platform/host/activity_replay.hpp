// The live activity played from a file of push payloads, applied as the platform applies them.
#pragma once

#include <ostream>

#include "platform/host/cli.hpp"
#include "platform/host/commands.hpp"

namespace host {

// `quillon-widgets activity replay FILE ...`; `args` holds what follows "replay". Throws
// UsageError or InputError when the request fails; a payload that fails is reported on its line.
int commandActivityReplay(Arguments& args, const BundleWidgets& widgets, std::ostream& out);

}  // namespace host
