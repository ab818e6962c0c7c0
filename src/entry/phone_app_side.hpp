// What the host plays of the phone app: the store it writes, and example days and states.
#pragma once

#include "platform/widgetkit/host_app.hpp"

namespace quillon {

// The app group and record key of the snapshot store, the days the gallery shows (each written
// as the app writes its record) and the live activity's example states.
widgetkit::HostAppSide phoneAppSide();

}  // namespace quillon
