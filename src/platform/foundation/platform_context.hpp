// The host's settings for one request (container root, clock, time zone) as a value that travels
// with the request, and the platform calls' view of it on the thread that serves the request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/date.hpp"

namespace foundation {

// How the store was read the last time a request asked it for a value: what the widget got and,
// when it got nothing, why. The host prints it beside the entry instead of reading the store a
// second time.
struct StoreReading {
    enum class Status {
        notRead,          // no value was asked for (nor a store that the suite name names)
        missing,          // no file
        refused,          // a FIFO, a device, a folder, too large, or unreadable: `why`
        notPropertyList,  // past the reader's bounds or not a dictionary: `why`
        noValue,          // nothing under the key
        notData,          // a value of another type: `valueType`
        data,             // `bytes`
    };
    Status status = Status::notRead;
    std::string path;  // the suite's property list, or "memory:" and the suite
    std::string key;
    std::string why;
    std::string valueType;  // "string", "integer", ... for notData
    std::vector<std::uint8_t> bytes;
};

struct PlatformContext {
    // Root of app-group containers; empty: $QUILLON_CONTAINER, else the user's data folder.
    std::filesystem::path containerRoot;
    // Suites held in memory (suite name → property-list bytes), read instead of files: a record
    // played for one request never touches the disk.
    std::shared_ptr<const std::map<std::string, std::string>> memorySuites;
    // The clock; empty: the real one.
    std::function<Date()> clock;
    // The time zone; none: the machine's (TZ, then /etc/localtime).
    TimeZoneSetting zone;
    // Where the store's readings are noted, when the caller wants them.
    StoreReading* storeReading = nullptr;

    Date now() const;
    Calendar calendar() const;
    std::filesystem::path root() const;  // containerRoot, or the default root
};

// The context of the request this thread serves: the innermost ContextScope's, or the defaults
// (the machine's clock, zone and container root).
const PlatformContext& currentContext();

// Serves the calls made inside it on this thread under `context`.
class ContextScope {
  public:
    explicit ContextScope(const PlatformContext& context);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

  private:
    const PlatformContext* previous_;
};

// A clock that always reads `at`.
std::function<Date()> fixedClock(Date at);

// The default root of app-group containers: $QUILLON_CONTAINER, else
// $XDG_DATA_HOME/quillon-widgets/containers, else ~/.local/share/quillon-widgets/containers.
std::filesystem::path defaultContainerRoot();

}  // namespace foundation
