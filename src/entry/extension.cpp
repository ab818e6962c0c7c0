#include "entry/extension.hpp"

#include "data/nutrition_widget_snapshot.hpp"
#include "data/snapshot_store.hpp"
#include "entry/quillon_widget_bundle.hpp"
#include "platform/foundation/json.hpp"

namespace quillon {

namespace {

// A day's amounts eaten and goals, in the record's field order; the day is filled in by the host.
struct ExampleDay {
    const char* name;
    const char* caption;
    NutritionWidgetSnapshot amounts;
};
const ExampleDay kExampleDays[] = {
    {"nothing-eaten", "Nothing eaten yet", {0, 2000, 0, 150, 0, 70, 0, 250, 0}},
    {"quarter", "A quarter of the goal eaten", {500, 2000, 45, 120, 30, 70, 100, 250, 0}},
    {"over-goal", "Over the goal", {2500, 2000, 160, 150, 90, 70, 300, 250, 0}},
    {"goal-zero", "Goals of 0", {300, 0, 20, 0, 10, 0, 30, 0, 0}},
    {"negative-eaten", "Negative amounts eaten", {-50, 2000, -5, 150, 0, 70, 12, 250, 0}},
    {"too-wide", "A figure too wide for the ring", {0, 123456789012, 45, 120, 30, 70, 100, 250, 0}},
};

const widgetkit::HostAppSide::ExampleState kExampleStates[] = {
    {"midday", "1200 of 2000 eaten",
     R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})"},
    {"over-target", "Over the target",
     R"({"eaten":2500,"target":2000,"protein":150,"fat":90,"carbs":260})"},
    {"target-zero", "Target 0", R"({"eaten":0,"target":0,"protein":0,"fat":0,"carbs":0})"},
    {"negative", "Negative amounts",
     R"({"eaten":-100,"target":2000,"protein":-5,"fat":0,"carbs":12})"},
    {"too-wide", "A figure too wide for the ring",
     R"({"eaten":0,"target":98765432109,"protein":80,"fat":45,"carbs":130})"},
};

foundation::Result<NutritionWidgetSnapshot> decodeRecord(const std::string& bytes) {
    return foundation::JSONDecoder().decode<NutritionWidgetSnapshot>(std::string_view(bytes));
}

std::string encodeRecord(const NutritionWidgetSnapshot& record) {
    foundation::KeyedEncodingContainer members;
    record.encode(members);
    return members.json();
}

}  // namespace

widgetkit::HostAppSide phoneAppSide() {
    widgetkit::HostAppSide app;
    app.suite = kSnapshotSuiteName;
    app.recordKey = kSnapshotKey;
    for (const auto& day : kExampleDays) {
        app.exampleDays.push_back(
            {day.name, day.caption, [amounts = day.amounts](std::int64_t start) {
                 auto record = amounts;
                 record.dateEpoch = start;
                 return encodeRecord(record);
             }});
    }
    app.readRecord = [](const std::string& bytes) {
        widgetkit::HostAppSide::RecordReading reading;
        auto decoded = decodeRecord(bytes);
        if (decoded)
            reading.day = decoded->dateEpoch;
        else
            reading.error = decoded.error().description();
        return reading;
    };
    app.today = [] { return todayEpoch(); };
    app.datedRecord = [](const std::string& bytes,
                         std::int64_t dayStart) -> std::optional<std::string> {
        auto decoded = decodeRecord(bytes);
        if (!decoded) return std::nullopt;
        auto record = *decoded;
        record.dateEpoch = dayStart;
        return encodeRecord(record);
    };
    for (const auto& state : kExampleStates) app.exampleStates.push_back(state);
    return app;
}

std::vector<widgetkit::HostWidget> bundleWidgets() {
    return QuillonWidgetBundle::hostWidgets();
}

}  // namespace quillon
