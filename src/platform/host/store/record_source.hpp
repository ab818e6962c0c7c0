// Where the widget's entry comes from: the stored record, or the default and why; and --record,
// which plays a record from a file in a store of its own.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/foundation/platform_context.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/widgetkit/host_app.hpp"

namespace host {

// What the widget makes of the store today, as the host sees it.
struct RecordSource {
    bool fromStore = false;           // the stored record is shown as written
    std::optional<std::int64_t> day;  // the stored record's day, when it decodes
    std::string reason;               // why the default or a zeroed day is shown
    bool zeroedDay = false;           // another day's record: its goals, nothing eaten
};

// The verdict of the widget's own reading of the store (noted while its provider ran), under the
// widget's day rule: nothing is read again.
RecordSource recordSource(const widgetkit::HostAppSide& app,
                          const foundation::StoreReading& reading);

// Reads the app group's store under the calling request's container root as the widget would,
// for the host's today: for a host that shows the store without asking the provider.
RecordSource recordSource(const widgetkit::HostAppSide& app);

// {"source":"store","recordDay":T} or {"source":"default","reason":"..."}, merged into `into`.
void addSource(json::Value& into, const RecordSource& source);

// One line on stderr when the default or a zeroed day is shown; nothing otherwise.
void noteSource(std::ostream& err, const std::string& program, const RecordSource& source);

// Runs `ask` (a provider request) under the calling request's context, with `record` played in a
// store of its own when given, and returns the verdict of the store reading it made.
RecordSource askingProvider(const widgetkit::HostAppSide& app,
                            const std::optional<std::string>& record,
                            const std::function<void()>& ask);

// --record FILE|-, declared on a command that shows the widget's entry.
void declareRecordOption(CLI::App& app, std::string& file);

// The suites of a store of the request's own that holds `record` (written as data, as the app
// writes it), for PlatformContext::memorySuites.
std::shared_ptr<const std::map<std::string, std::string>> playedRecord(
    const std::string& record, const widgetkit::HostAppSide& app);

}  // namespace host
