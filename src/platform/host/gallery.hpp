// The gallery: every widget size and live-activity presentation drawn into one folder and page.
#pragma once

#include "platform/host/command_table.hpp"

namespace host {

Command galleryCommand();

}  // namespace host
