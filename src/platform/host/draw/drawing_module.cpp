// The drawing module's one exported symbol: the table of its entry points.
#include "platform/host/draw/drawing.hpp"

extern "C" __attribute__((visibility("default"))) const void* quillon_widgets_drawing_entry() {
    static const host::drawing::Entry entry{
        host::drawing::kEntryVersion, &host::drawing::drawWidget,
        &host::drawing::drawActivity, &host::drawing::comparePictures,
        &host::drawing::layoutWidget, &host::drawing::layoutActivity};
    return &entry;
}
