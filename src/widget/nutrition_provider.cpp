#include "widget/nutrition_provider.hpp"

#include "data/snapshot_store.hpp"
#include "platform/foundation/calendar.hpp"

namespace quillon {

void NutritionEntry::encode(foundation::KeyedEncodingContainer& container) const {
    foundation::KeyedEncodingContainer nested;
    snapshot.encode(nested);
    container.encode("snapshot", nested);
}

NutritionEntry NutritionProvider::placeholder(const widgetkit::TimelineProviderContext&) const {
    return NutritionEntry{foundation::Date::now(), defaultSnapshot};
}

void NutritionProvider::getSnapshot(const widgetkit::TimelineProviderContext&,
                                    const std::function<void(NutritionEntry)>& completion) const {
    // The same entry whether or not the host asks for a preview.
    const auto date = foundation::Date::now();
    completion(NutritionEntry{date, snapshotForToday()});
}

void NutritionProvider::getTimeline(
    const widgetkit::TimelineProviderContext&,
    const std::function<void(widgetkit::Timeline<NutritionEntry>)>& completion) const {
    const auto date = foundation::Date::now();
    NutritionEntry entry{date, snapshotForToday()};

    const auto calendar = foundation::Calendar::current();
    auto reload = calendar.date(foundation::Calendar::Component::minute, kReloadMinutes,
                                foundation::Date::now(), /*wrappingComponents=*/false);
    if (!reload) reload = foundation::Date::now().addingTimeInterval(kReloadFallbackSeconds);

    completion(widgetkit::Timeline<NutritionEntry>{
        {entry}, widgetkit::TimelineReloadPolicy::after(*reload)});
}

}  // namespace quillon
