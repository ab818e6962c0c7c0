#include "platform/widgetkit/activity_configuration.hpp"

namespace widgetkit {

std::string_view toString(DynamicIslandExpandedRegionPosition position) {
    switch (position) {
        case DynamicIslandExpandedRegionPosition::leading:
            return "leading";
        case DynamicIslandExpandedRegionPosition::trailing:
            return "trailing";
        case DynamicIslandExpandedRegionPosition::center:
            return "center";
        case DynamicIslandExpandedRegionPosition::bottom:
            return "bottom";
    }
    return "leading";
}

}  // namespace widgetkit
