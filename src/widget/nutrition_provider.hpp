// The nutrition widget's timeline provider and its entry.
#pragma once

#include <functional>

#include "data/nutrition_widget_snapshot.hpp"
#include "platform/foundation/date.hpp"
#include "platform/widgetkit/timeline.hpp"

namespace quillon {

struct NutritionEntry {
    foundation::Date date;
    NutritionWidgetSnapshot snapshot;

    // For the host's inspection of the entry.
    void encode(foundation::KeyedEncodingContainer& container) const;
};

// Reload interval of the widget's timeline.
inline constexpr int kReloadMinutes = 30;
inline constexpr double kReloadFallbackSeconds = 1800;

struct NutritionProvider {
    using Entry = NutritionEntry;

    // At once and without reading the store: the default snapshot.
    NutritionEntry placeholder(const widgetkit::TimelineProviderContext& context) const;
    // Calls completion once, before returning, with today's snapshot.
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(NutritionEntry)>& completion) const;
    // Calls completion once, before returning: one entry, reloaded 30 minutes later.
    void getTimeline(
        const widgetkit::TimelineProviderContext& context,
        const std::function<void(widgetkit::Timeline<NutritionEntry>)>& completion) const;
};

static_assert(widgetkit::TimelineProvider<NutritionProvider>);

}  // namespace quillon
