// The drawing module's one exported symbol: the table of its entry points.
#include "platform/host/draw/drawing.hpp"

extern "C" __attribute__((visibility("default"))) const void* quillon_widgets_drawing_entry() {
#define QW_ADDRESS(result, name, parameters, arguments) , &host::drawing::name
    static const host::drawing::Entry entry{
        host::drawing::kEntryVersion QW_DRAWING_CALLS(QW_ADDRESS)};
#undef QW_ADDRESS
    return &entry;
}
