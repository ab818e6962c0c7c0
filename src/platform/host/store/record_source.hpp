// Where the widget's entry comes from: the stored record, or the default and why; and --record,
// which plays a record from a file in a store of its own.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "platform/host/output/json_output.hpp"
#include "platform/host/store/virtual_host.hpp"
#include "platform/widgetkit/host_app.hpp"

namespace host {

// What the widget makes of the store today, as the host sees it.
struct RecordSource {
    bool fromStore = false;           // the stored record is shown as written
    std::optional<std::int64_t> day;  // the stored record's day, when it decodes
    std::string reason;               // why the default or a zeroed day is shown
    bool zeroedDay = false;           // another day's record: its goals, nothing eaten
};

// Reads the app group's store under the host's container root as the widget would, for the day
// that contains the host's now.
RecordSource recordSource(const widgetkit::HostAppSide& app);

// {"source":"store","recordDay":T} or {"source":"default","reason":"..."}, merged into `into`.
void addSource(json::Value& into, const RecordSource& source);

// One line on stderr when the default or a zeroed day is shown; nothing otherwise.
void noteSource(std::ostream& err, const RecordSource& source);

// --record FILE|-, declared on a command that shows the widget's entry.
void declareRecordOption(CLI::App& app, std::string& file);

// For the life of the value, the store holds the record from `file` (written as data, as the
// app writes it) in a temporary container; nothing when `file` is empty. The host's own store
// is neither read nor changed.
class PlayedRecord {
  public:
    PlayedRecord(const std::string& file, const widgetkit::HostAppSide& app);

  private:
    std::optional<TemporaryContainer> container_;
};

// The start of the host's day in its time zone, seconds since 1970.
std::int64_t startOfHostDay();

}  // namespace host
