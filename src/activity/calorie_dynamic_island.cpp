#include "activity/activity_presentations.hpp"
#include "style/palette.hpp"

namespace quillon {

using namespace toolkit;
using widgetkit::DynamicIsland;
using widgetkit::DynamicIslandExpandedRegion;
using Region = widgetkit::DynamicIslandExpandedRegionPosition;

namespace {

// The compact leading and the minimal form: the same flame whatever the state.
View calorieFlame() {
    return Image("flame.fill").foregroundStyle(palette::calorieOrange());
}

}  // namespace

DynamicIsland calorieDynamicIsland(const CalorieActivityContext& context) {
    // The builders outlive the context, so they keep their own copy of the state.
    const auto state = context.state;
    return DynamicIsland(
        [state] {
            const std::int64_t remaining = remainingCalories(state);
            return std::vector<DynamicIslandExpandedRegion>{
                // The ring keeps its lock-screen size and overflows the 48-point region.
                {Region::leading, 0,
                 View(CalorieActivityRing{state})
                     .frame(58, 58, Alignment::center)
                     .frame(48, 48, Alignment::center)},
                {Region::trailing, 0,
                 VStack(HorizontalAlignment::trailing, 2,
                        {
                            Text(LocalizedStringKey::interpolating("", remaining, ""))
                                .font(Font::title3().weight(FontWeight::bold)),
                            Text("осталось")
                                .font(Font::caption2())
                                .foregroundStyle(ShapeStyle::secondary()),
                        })},
                {Region::bottom, 0,
                 Text(LocalizedStringKey::interpolating("Б ", state.protein, " · Ж ", state.fat,
                                                        " · У ", state.carbs, ""))
                     .font(Font::caption())
                     .foregroundStyle(ShapeStyle::secondary())},
            };
        },
        calorieFlame,
        [state] {
            return View(Text(LocalizedStringKey::interpolating("", remainingCalories(state), ""))
                            .font(Font::caption2().weight(FontWeight::bold)));
        },
        calorieFlame);
}

}  // namespace quillon
