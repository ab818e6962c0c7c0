// What an extension tells the host that plays its phone app: where the app keeps the widget's
// record, and examples of what the app writes and pushes, for playback and galleries.
#pragma once

#include <cstdint>
#include <functional>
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

    // A state the app might push to its live activity, as JSON.
    struct ExampleState {
        std::string name;
        std::string caption;
        std::string json;
    };
    std::vector<ExampleState> exampleStates;
};

}  // namespace widgetkit
