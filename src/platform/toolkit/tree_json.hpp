// Printing view trees as JSON with a stable member order, for tests and the host's debug output.
#pragma once

#include <string>

#include "platform/toolkit/geometry.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {

// `indent` < 0 prints on one line. Each GeometryReader is printed with its content for
// `geometryProbe`, since no layout has given it a size. Non-finite numbers print as the strings
// "infinity", "-infinity" and "nan"; whole numbers print without a fraction.
std::string toJson(const View& view, int indent = -1, Size geometryProbe = {100, 100});

}  // namespace toolkit
