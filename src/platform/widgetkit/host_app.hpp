// What an extension tells the host that plays its phone app: where the app keeps the widget's
// record, and examples of what the app writes and pushes, for playback and galleries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace widgetkit {

struct HostAppSide {
    // The app group whose store the app writes, and the key of the widget's record in it.
    std::string suite;
    std::string recordKey;

    // A day the app might have written: its record's bytes for the day beginning at `dayStart`
    // (seconds since 1970).
    struct ExampleDay {
        std::string name;
        std::string caption;
        std::function<std::string(std::int64_t dayStart)> record;
    };
    std::vector<ExampleDay> exampleDays;

    // What the widget makes of a record's bytes: the start of the day it belongs to (seconds
    // since 1970), or the decoder's error, naming the key, when it does not decode.
    struct RecordReading {
        std::optional<std::int64_t> day;
        std::string error;
    };
    std::function<RecordReading(const std::string& bytes)> readRecord;
    // The start of today as the widget's day rule takes it (seconds since 1970), on the calling
    // request's clock and calendar: a record of another day shows its goals with nothing eaten.
    std::function<std::int64_t()> today;
    // The record's bytes dated to the day beginning at `dayStart`, written as the app writes it;
    // none when the bytes do not decode.
    std::function<std::optional<std::string>(const std::string& bytes, std::int64_t dayStart)>
        datedRecord;

    // A state the app might push to its live activity, as JSON.
    struct ExampleState {
        std::string name;
        std::string caption;
        std::string json;
    };
    std::vector<ExampleState> exampleStates;
};

}  // namespace widgetkit
