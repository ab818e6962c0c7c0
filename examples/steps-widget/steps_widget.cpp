#include "steps_widget.hpp"

#include <algorithm>

#include "platform/foundation/calendar.hpp"
#include "platform/widgetkit/background.hpp"

namespace steps {

using namespace toolkit;
using widgetkit::WidgetFamily;

namespace {

constexpr Color kGreen = Color::sRGB(0.20, 0.70, 0.35);
constexpr Color kBackground = Color::sRGB(0.96, 0.98, 0.96);
constexpr Color kInk = Color::sRGB(0.10, 0.12, 0.10);

double progress(const StepsRecord& r) {
    return r.goal > 0 ? std::clamp(static_cast<double>(r.steps) / r.goal, 0.0, 1.0) : 0.0;
}

struct SmallStepsView {
    static constexpr std::string_view viewName = "SmallStepsView";
    StepsRecord record;
    View body() const {
        return VStack(HorizontalAlignment::leading, 6,
                      {
                          Text("Steps").font(Font::caption()).foregroundColor(kGreen),
                          Spacer(0),
                          Text(LocalizedStringKey::interpolating("", record.steps, ""))
                              .font(Font::system(34, FontWeight::bold, FontDesign::rounded))
                              .foregroundColor(kInk)
                              .minimumScaleFactor(0.5),
                          Text(LocalizedStringKey::interpolating("of ", record.goal, ""))
                              .font(Font::footnote())
                              .foregroundColor(kInk),
                          Text(LocalizedStringKey::interpolating(
                                   "", static_cast<std::int64_t>(progress(record) * 100), "%"))
                              .font(Font::caption())
                              .fontWeight(FontWeight::semibold)
                              .foregroundColor(kGreen),
                      })
            .padding(EdgeSet::all, 14);
    }
};

struct AccessoryStepsView {
    static constexpr std::string_view viewName = "AccessoryStepsView";
    StepsRecord record;
    View body() const {
        return Gauge(progress(record), 0.0, 1.0, Text("Steps"),
                     Text(LocalizedStringKey::interpolating("", record.steps / 1000, "k"))
                         .minimumScaleFactor(0.5))
            .gaugeStyle(GaugeStyle::accessoryCircular);
    }
};

struct StepsWidgetView {
    static constexpr std::string_view viewName = "StepsWidgetView";
    widgetkit::Environment<WidgetFamily> _family{&widgetkit::EnvironmentValues::widgetFamily};
    StepsEntry entry;
    explicit StepsWidgetView(StepsEntry e) : entry(std::move(e)) {}
    View body() const {
        if (_family.wrappedValue() == WidgetFamily::accessoryCircular())
            return ConditionalContent::first(AccessoryStepsView{entry.record});
        return ConditionalContent::second(SmallStepsView{entry.record});
    }
};

View content(const StepsEntry& entry) {
    return widgetkit::containerBackground(StepsWidgetView(entry), kBackground,
                                          widgetkit::ContainerBackgroundPlacement::widget);
}

}  // namespace

void StepsEntry::encode(foundation::KeyedEncodingContainer& container) const {
    foundation::KeyedEncodingContainer nested;
    record.encode(nested);
    container.encode("record", nested);
}

StepsEntry StepsProvider::placeholder(const widgetkit::TimelineProviderContext&) const {
    return {foundation::Date::now(), StepsRecord{}};
}

void StepsProvider::getSnapshot(const widgetkit::TimelineProviderContext&,
                                const std::function<void(StepsEntry)>& completion) const {
    completion({foundation::Date::now(), recordForToday()});
}

void StepsProvider::getTimeline(
    const widgetkit::TimelineProviderContext&,
    const std::function<void(widgetkit::Timeline<StepsEntry>)>& completion) const {
    const auto now = foundation::Date::now();
    completion({{StepsEntry{now, recordForToday()}},
                widgetkit::TimelineReloadPolicy::after(now.addingTimeInterval(15 * 60))});
}

widgetkit::StaticConfiguration<StepsProvider> StepsWidget::body() const {
    return widgetkit::StaticConfiguration<StepsProvider>("StepsWidget", StepsProvider(), &content)
        .configurationDisplayName("Steps")
        .description("Today's steps against your goal")
        .supportedFamilies({WidgetFamily::systemSmall(), WidgetFamily::accessoryCircular()});
}

std::vector<widgetkit::HostWidget> bundleWidgets() {
    return StepsBundle::hostWidgets();
}

widgetkit::HostAppSide phoneApp() {
    widgetkit::HostAppSide app;
    app.suite = kSuiteName;
    app.recordKey = kRecordKey;
    const std::pair<const char*, StepsRecord> days[] = {{"resting", {0, 10000, 0}},
                                                        {"halfway", {5200, 10000, 0}},
                                                        {"past-goal", {14250, 10000, 0}}};
    for (const auto& [name, record] : days)
        app.exampleDays.push_back({name, name, [r = record](std::int64_t start) {
                                       auto dated = r;
                                       dated.dateEpoch = start;
                                       return dated.json();
                                   }});
    app.readRecord = [](const std::string& bytes) {
        widgetkit::HostAppSide::RecordReading reading;
        auto record = foundation::JSONDecoder().decode<StepsRecord>(std::string_view(bytes));
        if (record)
            reading.day = record->dateEpoch;
        else
            reading.error = record.error().description();
        return reading;
    };
    app.today = &todayEpoch;
    app.datedRecord = [](const std::string& bytes,
                         std::int64_t start) -> std::optional<std::string> {
        auto record = foundation::JSONDecoder().decode<StepsRecord>(std::string_view(bytes));
        if (!record) return std::nullopt;
        auto dated = *record;
        dated.dateEpoch = start;
        return dated.json();
    };
    return app;
}

}  // namespace steps
