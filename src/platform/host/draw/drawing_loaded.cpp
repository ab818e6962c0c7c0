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

#define QW_FORWARD(result, name, parameters, arguments) \
    result name parameters {                            \
        return entry().name arguments;                  \
    }
QW_DRAWING_CALLS(QW_FORWARD)
#undef QW_FORWARD

}  // namespace host
