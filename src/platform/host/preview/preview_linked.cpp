// The preview when the server is linked into the same executable.
#include "platform/host/preview/preview_server.hpp"

namespace host {

int runPreview(const HostBundle& bundle, Executor& executor, const PreviewOptions& options,
               std::ostream& out) {
    return preview::run(bundle, executor, options, out);
}

}  // namespace host
