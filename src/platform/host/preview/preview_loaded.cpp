// The preview in the program: the server is loaded from the module beside the executable by the
// preview command alone.
#include "platform/host/draw/module_loader.hpp"
#include "platform/host/preview/preview_server.hpp"

namespace host {

int runPreview(const HostBundle& bundle, Executor& executor, const PreviewOptions& options,
               std::ostream& out) {
    const auto* entry = static_cast<const preview::Entry*>(
        loadModuleTable(preview::kModuleFile, preview::kEntrySymbol, preview::kEntryVersion));
    return entry->run(bundle, executor, options, out);
}

}  // namespace host
