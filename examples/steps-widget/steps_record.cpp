#include "steps_record.hpp"

#include <cmath>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/coding_fields.hpp"
#include "platform/foundation/user_defaults.hpp"

namespace steps {

namespace {

enum class Key { steps, goal, dateEpoch };
using Field = foundation::CodingField<StepsRecord, Key, std::int64_t>;
constexpr std::array<Field, 3> kFields{{
    {Key::steps, "steps", &StepsRecord::steps},
    {Key::goal, "goal", &StepsRecord::goal},
    {Key::dateEpoch, "dateEpoch", &StepsRecord::dateEpoch},
}};
static_assert(foundation::inKeyOrder(kFields));

}  // namespace

foundation::Result<StepsRecord> StepsRecord::decode(
    const foundation::KeyedDecodingContainer& container) {
    return foundation::decodeFields(container, kFields);
}

void StepsRecord::encode(foundation::KeyedEncodingContainer& container) const {
    foundation::encodeFields(container, *this, kFields);
}

std::string StepsRecord::json() const {
    foundation::KeyedEncodingContainer members;
    encode(members);
    return members.json();
}

std::int64_t todayEpoch() {
    const auto start = foundation::Calendar::current().startOfDay(foundation::Date::now());
    return static_cast<std::int64_t>(std::floor(start.timeIntervalSince1970()));
}

StepsRecord recordForToday() {
    const std::int64_t today = todayEpoch();
    auto store = foundation::UserDefaults::make(kSuiteName);
    if (!store) return StepsRecord{0, 10000, today};
    auto bytes = store->data(kRecordKey);
    if (!bytes) return StepsRecord{0, 10000, today};
    auto record = foundation::JSONDecoder().decode<StepsRecord>(*bytes);
    if (!record) return StepsRecord{0, 10000, today};
    if (record->dateEpoch != today) return StepsRecord{0, record->goal, today};
    return *record;
}

}  // namespace steps
