// The day's steps as the phone app writes them for the widget, and its JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/json.hpp"

namespace steps {

inline constexpr const char* kSuiteName = "group.example.steps";
inline constexpr const char* kRecordKey = "stepsRecord";

struct StepsRecord {
    std::int64_t steps = 0;
    std::int64_t goal = 10000;
    std::int64_t dateEpoch = 0;  // start of the record's day, seconds since 1970

    static foundation::Result<StepsRecord> decode(
        const foundation::KeyedDecodingContainer& container);
    void encode(foundation::KeyedEncodingContainer& container) const;
    std::string json() const;
};

// The start of today on the request's clock and calendar, in whole seconds since 1970.
std::int64_t todayEpoch();

// What the widget shows today: the stored record when it is today's, its goal with no steps when
// it is another day's, and a goal of 10000 with no steps when there is none.
StepsRecord recordForToday();

}  // namespace steps
