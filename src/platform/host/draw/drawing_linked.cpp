// The host's drawing calls when the drawing side is linked into the same executable.
#include "platform/host/draw/drawing.hpp"

namespace host {

Picture drawWidget(const toolkit::View& view, const widgetkit::WidgetFamily& family,
                   const DrawOptions& options) {
    return drawing::drawWidget(view, family, options);
}

Picture drawActivity(const ActivityPresentationContent& content, const DrawOptions& options) {
    return drawing::drawActivity(content, options);
}

PictureComparison comparePictures(const std::string& expectedPng, const std::string& actualPng,
                                  int channelTolerance) {
    return drawing::comparePictures(expectedPng, actualPng, channelTolerance);
}

std::vector<PlacedView> layoutWidget(const toolkit::View& view,
                                     const widgetkit::WidgetFamily& family,
                                     const DrawOptions& options) {
    return drawing::layoutWidget(view, family, options);
}

std::vector<PlacedView> layoutActivity(const ActivityPresentationContent& content,
                                       const DrawOptions& options) {
    return drawing::layoutActivity(content, options);
}

}  // namespace host
