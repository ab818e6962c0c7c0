// The host's drawing calls in the program: the drawing side (and with it Cairo, Pango,
// fontconfig and the PNG libraries) is loaded from the module beside the executable on the
// first picture, so that requests which draw nothing never map it.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/host/cli.hpp"
#include "platform/host/drawing.hpp"

namespace host {

namespace {

std::filesystem::path modulePath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : self.parent_path()) / drawing::kModuleFile;
}

const drawing::Entry& loadEntry() {
    const std::string path = modulePath().string();
    // Never closed: the pictures' fonts and caches live until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw InputError(std::string("cannot load the drawing module: ") + dlerror());
    using EntryFunction = const drawing::Entry* (*)();
    void* symbol = dlsym(module, drawing::kEntrySymbol);
    if (symbol == nullptr) throw InputError(path + " has no drawing entry");
    EntryFunction function;
    std::memcpy(&function, &symbol, sizeof function);
    const drawing::Entry* entry = function();
    if (entry == nullptr || entry->version != drawing::kEntryVersion)
        throw InputError(path + " was built from other sources than this program");
    return *entry;
}

const drawing::Entry& entry() {
    // A failed load is reported on every draw rather than remembered as a half-made entry.
    static std::mutex lock;
    static const drawing::Entry* loaded = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (loaded == nullptr) loaded = &loadEntry();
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
