// What the preview's page reads and what it asks for, apart from how it is served: the record,
// the state and the phone's choices the page is built from (its /inputs document), and a
// picture's query read and checked into what to draw.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/host/cli/bundle.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/preview/preview_server.hpp"

namespace host::preview {

// A request refused or failed, with the status and one line that says why.
struct HttpError {
    int status;
    std::string reason;
};

// A query's parameters, every value of each name.
using QueryParams = std::multimap<std::string, std::string>;

// A picture asked for: what to draw, the values it shows and the phone's setup, each checked.
struct PictureRequest {
    bool widget = true;
    std::string name;                                 // family or presentation
    std::optional<std::vector<std::int64_t>> fields;  // the record's or the state's
    ResolvedOptions options;                          // the host's settings and the phone's
    std::string key;                                  // the cache's key
};

// A folder removed, with all in it, when its owner goes: also when the owner's constructor
// throws after making it.
struct OwnedFolder {
    std::filesystem::path path;
    OwnedFolder() = default;
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;
    ~OwnedFolder();
};

// The values the page shows and their sources, shared by the server's threads.
struct PreviewInputs {
    const HostBundle& bundle;
    PreviewOptions options;
    // The line's settings (zone, clock, container), for the server's own threads.
    foundation::PlatformContext lineContext;
    std::vector<widgetkit::HostWidget> widgets;
    const widgetkit::HostStaticWidget* widget = nullptr;
    const widgetkit::HostActivityWidget* activity = nullptr;
    foundation::OperatingSystemVersion version;
    std::string defaultZone;
    std::optional<foundation::Date> defaultNow;
    std::vector<std::string> recordFields, stateFields;
    std::string dayField;  // the record's field that holds its day, when the app dates records

    // A folder of the server's own for the record file's store; values typed on the page are
    // drawn from a store in memory.
    OwnedFolder workDir;
    std::filesystem::path storeRoot;  // where the record shown without typed values lives

    std::mutex inputsMutex;  // the state below
    std::optional<std::vector<std::int64_t>> state;
    std::string stateFrom, stateError;
    std::string recordError;  // why the record file could not be read again, if it could not

    std::mutex eventsMutex;  // the generation and its waiters
    std::condition_variable eventsChanged;
    std::uint64_t generation = 0;
    std::string lastChange;

    // Reads the record and state files; throws InputError when one cannot be read, UsageError
    // for options that do not go together.
    PreviewInputs(const HostBundle& bundle, PreviewOptions options);
    PreviewInputs(const PreviewInputs&) = delete;
    PreviewInputs& operator=(const PreviewInputs&) = delete;

    // The line's settings with the store the page shows.
    foundation::PlatformContext storeContext() const;
    std::filesystem::path storePlist() const;

    // Plays the record file's bytes in the server's own store, as the app writes them; a file
    // that is gone leaves the store without a value.
    void playRecordFile(bool atStart);
    // Reads the state file; at the start a file that cannot be read or decoded ends the
    // command, later the last good state stays and the page says why.
    void readStateFile(bool atStart);
    // One more generation, for `what` ("record" or "state"), and its waiters woken.
    void changed(const std::string& what);

    // What the page builds itself from: the record, the state, the host's settings, the
    // options table with its rules, and the choices it offers.
    json::Value document();

    // A picture's query checked and read; throws HttpError with the status to answer.
    PictureRequest readPictureRequest(bool isWidget, const std::string& name,
                                      const QueryParams& params);
    // The JSON object of the record's or the state's fields with these values.
    std::string fieldsObject(bool isWidget, const std::vector<std::int64_t>& values) const;
};

}  // namespace host::preview
