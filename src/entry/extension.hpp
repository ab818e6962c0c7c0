// The extension as a host receives it: the bundle's widgets, and what the host plays of the phone
// app (the store it writes, example days and states).
#pragma once

#include <vector>

#include "platform/widgetkit/host_app.hpp"
#include "platform/widgetkit/widget.hpp"

namespace quillon {

// The app group and record key of the snapshot store, the days the gallery shows (each written
// as the app writes its record) and the live activity's example states.
widgetkit::HostAppSide phoneAppSide();

// The bundle's widgets, evaluated now (what QuillonWidgetBundle::main hands the host each time
// it asks), for hosts that run inside another program: tests and benchmarks.
std::vector<widgetkit::HostWidget> bundleWidgets();

}  // namespace quillon
