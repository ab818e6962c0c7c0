// The live preview: a page on the loopback address that shows every widget family and every
// live-activity presentation, drawn by the host for the store's record (or a record or state
// file, or values typed on the page) and the phone's setup, and redrawn as they change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "module_abi.hpp"
#include "platform/host/cli/bundle.hpp"

namespace host {

class Executor;

struct PreviewOptions {
    std::uint16_t port = 0;  // 0: a free port
    std::string recordFile;  // shown instead of the store's record, and watched
    std::string stateFile;   // the live activity's state, and watched
    std::string now;         // the host's --now, the page's default time; empty: the real clock
    std::size_t cacheEntries = 256;
    std::size_t cacheBytes = std::size_t{48} << 20;
};

class PreviewServer {
  public:
    // Reads the record and state files; throws InputError when one cannot be read. Call after
    // the host's settings are applied: the bundle is evaluated for the running system version.
    PreviewServer(const HostBundle& bundle, Executor& executor, PreviewOptions options);
    ~PreviewServer();
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    // Listens on 127.0.0.1 and serves on threads of its own; returns the port. Throws
    // InputError when the port cannot be bound.
    int start();
    // Ends the event streams, stops listening and waits for the threads. Idempotent.
    void stop();

    std::string url() const;
    // What changed so far: one more for every change of the store, record or state seen.
    std::uint64_t generation() const;
    // The pictures kept, and their bytes: bounded by the options' cache limits.
    std::size_t cachedPictures() const;
    std::size_t cachedBytes() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Serves the preview until SIGINT or SIGTERM and prints its address to `out` once it serves;
// returns the exit code. In the program the server lives in a module of its own beside the
// executable, loaded by this call alone, so that no other request maps the server's code.
int runPreview(const HostBundle& bundle, Executor& executor, const PreviewOptions& options,
               std::ostream& out);

namespace preview {

// What runPreview does, in the module (or linked in, in tests and benchmarks).
int run(const HostBundle& bundle, Executor& executor, const PreviewOptions& options,
        std::ostream& out);

// The module's entry points; `version` is the build's hash of the sources its types come from.
struct Entry {
    int version;
    int (*run)(const HostBundle&, Executor&, const PreviewOptions&, std::ostream&);
};

inline constexpr int kEntryVersion = QW_MODULE_ABI;
inline constexpr const char* kEntrySymbol = "quillon_widgets_preview_entry";
inline constexpr const char* kModuleFile = "quillon-widgets-preview.so";

}  // namespace preview

}  // namespace host
