// The gallery: every widget size and live-activity presentation drawn into one folder and page.
#pragma once

#include <ostream>

#include "platform/host/cli.hpp"
#include "platform/host/commands.hpp"

namespace host {

// `quillon-widgets gallery --out DIR [--state FILE ...]`.
int commandGallery(Arguments& args, const BundleWidgets& widgets, std::ostream& out);

}  // namespace host
