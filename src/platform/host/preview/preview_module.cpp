// The preview module's one exported symbol: the table of its entry points.
#include "platform/host/preview/preview_server.hpp"

extern "C" __attribute__((visibility("default"))) const void* quillon_widgets_preview_entry() {
    static const host::preview::Entry entry{host::preview::kEntryVersion, &host::preview::run};
    return &entry;
}
