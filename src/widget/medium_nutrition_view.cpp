#include <limits>

#include "style/calories.hpp"
#include "style/palette.hpp"
#include "widget/components/macro_bar.hpp"
#include "widget/components/progress_ring.hpp"
#include "widget/nutrition_presentations.hpp"

namespace quillon {

using namespace toolkit;

View MediumNutritionView::body() const {
    const std::int64_t remaining = remainingCalories(snapshot.caloriesGoal, snapshot.caloriesConsumed);
    const double progress = calorieProgress(snapshot.caloriesConsumed, snapshot.caloriesGoal);
    return HStack(
               VerticalAlignment::center, 18,
               {
                   VStack(HorizontalAlignment::center, 8,
                          {
                              View(ProgressRing<View>{
                                       progress, palette::calorieOrange(), 11,
                                       [remaining]() -> View {
                                           return VStack(
                                               HorizontalAlignment::center, 0,
                                               {
                                                   Text(LocalizedStringKey::interpolating("", remaining, ""))
                                                       .font(Font::system(24, FontWeight::bold, FontDesign::rounded))
                                                       .foregroundColor(Color::white())
                                                       .minimumScaleFactor(0.6)
                                                       .lineLimit(1),
                                                   Text("ккал")
                                                       .font(Font::system(10))
                                                       .foregroundColor(palette::dimText()),
                                               });
                                       }})
                                  .frame(104, 104, Alignment::center),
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
