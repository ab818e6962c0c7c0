#include <limits>

#include "style/calories.hpp"
#include "style/palette.hpp"
#include "widget/calorie_ring.hpp"
#include "widget/components/macro_bar.hpp"
#include "widget/nutrition_presentations.hpp"

namespace quillon {

using namespace toolkit;

View MediumNutritionView::body() const {
    const std::int64_t remaining =
        remainingCalories(snapshot.caloriesGoal, snapshot.caloriesConsumed);
    const double progress = calorieProgress(snapshot.caloriesConsumed, snapshot.caloriesGoal);
    return HStack(VerticalAlignment::center, 18,
                  {
                      VStack(HorizontalAlignment::center, 8,
                             {
                                 calorieRing(progress, remaining, 24, "ккал", 104),
                             }),
                      VStack(HorizontalAlignment::leading, 10,
                             {
                                 MacroBar{"Белки", snapshot.proteinsConsumed, snapshot.proteinsGoal,
                                          palette::proteinBlue()},
                                 MacroBar{"Жиры", snapshot.fatsConsumed, snapshot.fatsGoal,
                                          palette::fatYellow()},
                                 MacroBar{"Углеводы", snapshot.carbsConsumed, snapshot.carbsGoal,
                                          palette::carbGreen()},
                             })
                          .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity(),
                                               .alignment = Alignment::leading}),
                  })
        .padding(EdgeSet::all, 16);
}

}  // namespace quillon
