#include "platform/widgetkit/activity_configuration.hpp"

namespace widgetkit {

static_assert(toolkit::namesAreComplete<DynamicIslandExpandedRegionPosition>());

std::string_view toString(DynamicIslandExpandedRegionPosition position) {
    return toolkit::nameOf(position);
}

}  // namespace widgetkit
