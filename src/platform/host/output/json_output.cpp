#include "platform/host/output/json_output.hpp"

#include <cmath>
#include <ostream>

#include "platform/foundation/calendar.hpp"
#include "platform/host/output/time_text.hpp"

namespace host::json {

namespace {

constexpr double kLargestExact = 9007199254740992.0;  // 2^53

}  // namespace

Value number(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < kLargestExact)
        return static_cast<std::int64_t>(value);
    return value;
}

Value seconds(std::int64_t from, std::int64_t until) {
    return number(static_cast<double>(until) - static_cast<double>(from));
}

Value points(double value) {
    if (!std::isfinite(value)) return value;
    return number(std::round(value * 1000) / 1000);
}

std::string moment(foundation::Date date) {
    // The real clock carries fractions of a second that no reader of the host wants.
    const double s = date.secondsSince1970;
    const foundation::Date whole{std::isfinite(s) ? std::floor(s) : s};
    return formatMoment(whole, foundation::Calendar::current());
}

std::string moment(std::int64_t secondsSince1970) {
    return moment(foundation::Date{static_cast<double>(secondsSince1970)});
}

Value entry(const widgetkit::HostEntry& entry) {
    Value j;
    j["date"] = moment(entry.date);
    const auto members = Value::parse(entry.membersJSON);
    for (const auto& [k, v] : members.items()) j[k] = v;
    return j;
}

Value policy(const widgetkit::TimelineReloadPolicy& policy) {
    switch (policy.kind) {
        case widgetkit::TimelineReloadPolicy::Kind::after:
            return Value{{"after", moment(policy.date)}};
        case widgetkit::TimelineReloadPolicy::Kind::atEnd:
            return Value{{"atEnd", true}};
        case widgetkit::TimelineReloadPolicy::Kind::never:
            return Value{{"never", true}};
    }
    return Value{{"never", true}};
}

Value pictureWritten(const std::string& path, const std::string& whatKey, const std::string& what,
                     const std::string& format, double width, double height) {
    return Value{{"wrote", path},
                 {whatKey, what},
                 {"format", format},
                 {"width", points(width)},
                 {"height", points(height)}};
}

void print(std::ostream& out, const Value& value) {
    out << value.dump() << "\n";
}

}  // namespace host::json
