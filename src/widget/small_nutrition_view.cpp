#include "style/calories.hpp"
#include "style/palette.hpp"
#include "widget/calorie_ring.hpp"
#include "widget/nutrition_presentations.hpp"

namespace quillon {

using namespace toolkit;

View SmallNutritionView::body() const {
    const std::int64_t remaining =
        remainingCalories(snapshot.caloriesGoal, snapshot.caloriesConsumed);
    const double progress = calorieProgress(snapshot.caloriesConsumed, snapshot.caloriesGoal);
    return VStack(HorizontalAlignment::leading, 8,
                  {
                      Label("Калории", "flame.fill")
                          .font(Font::caption())
                          .fontWeight(FontWeight::semibold)
                          .foregroundColor(palette::calorieOrange())
                          .labelStyle(LabelStyle::titleAndIcon),
                      Spacer(0),
                      HStack(VerticalAlignment::center, std::nullopt,
                             {
                                 Spacer(),
                                 calorieRing(progress, remaining, 26, "осталось", 96),
                                 Spacer(),
                             }),
                      Spacer(0),
                  })
        .padding(EdgeSet::all, 14);
}

}  // namespace quillon
