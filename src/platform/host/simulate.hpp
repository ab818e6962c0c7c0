// The simulate command: the widget's timeline played over virtual time against the phone app's
// actions, reported as JSON Lines and, with --out, as a filmstrip page of pictures.
#pragma once

#include "platform/host/command_table.hpp"

namespace host {

Command simulateCommand();

}  // namespace host
