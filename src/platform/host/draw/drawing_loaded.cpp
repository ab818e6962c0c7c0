// The host's drawing calls in the program: the drawing side (and with it Cairo, Pango,
// fontconfig and the PNG libraries) is loaded from the module beside the executable on the
// first picture, so that requests which draw nothing never map it.
#include <mutex>

#include "platform/host/draw/drawing.hpp"
#include "platform/host/draw/module_loader.hpp"

namespace host {

namespace {

const drawing::Entry& entry() {
    // A failed load is reported on every draw rather than remembered as a half-made entry.
    static std::mutex lock;
    static const drawing::Entry* loaded = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (loaded == nullptr)
        loaded = static_cast<const drawing::Entry*>(
            loadModuleTable(drawing::kModuleFile, drawing::kEntrySymbol, drawing::kEntryVersion));
    return *loaded;
}

}  // namespace

Picture drawWidget(const toolkit::View& view, const widgetkit::WidgetFamily& family,
                   const DrawOptions& options) {
    return entry().drawWidget(view, family, options);
}

Picture drawActivity(const ActivityPresentationContent& content, const DrawOptions& options) {
    return entry().drawActivity(content, options);
}

PictureComparison comparePictures(const std::string& expectedPng, const std::string& actualPng,
                                  int channelTolerance) {
    return entry().comparePictures(expectedPng, actualPng, channelTolerance);
}

std::vector<PlacedView> layoutWidget(const toolkit::View& view,
                                     const widgetkit::WidgetFamily& family,
                                     const DrawOptions& options) {
    return entry().layoutWidget(view, family, options);
}

std::vector<PlacedView> layoutActivity(const ActivityPresentationContent& content,
                                       const DrawOptions& options) {
    return entry().layoutActivity(content, options);
}

}  // namespace host
