#include "style/calories.hpp"
#include "style/palette.hpp"
#include "widget/components/progress_ring.hpp"
#include "widget/nutrition_presentations.hpp"

namespace quillon {

using namespace toolkit;

View SmallNutritionView::body() const {
    const std::int64_t remaining = remainingCalories(snapshot.caloriesGoal, snapshot.caloriesConsumed);
    const double progress = calorieProgress(snapshot.caloriesConsumed, snapshot.caloriesGoal);
    return VStack(
               HorizontalAlignment::leading, 8,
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
                              View(ProgressRing<View>{
                                       progress, palette::calorieOrange(), 11,
                                       [remaining]() -> View {
                                           return VStack(
                                               HorizontalAlignment::center, 0,
                                               {
                                                   Text(LocalizedStringKey::interpolating("", remaining, ""))
                                                       .font(Font::system(26, FontWeight::bold, FontDesign::rounded))
                                                       .foregroundColor(Color::white())
                                                       .minimumScaleFactor(0.6)
                                                       .lineLimit(1),
                                                   Text("осталось")
                                                       .font(Font::system(10))
                                                       .foregroundColor(palette::dimText()),
                                               });
                                       }})
                                  .frame(96, 96, Alignment::center),
                              Spacer(),
                          }),
                   Spacer(0),
               })
        .padding(EdgeSet::all, 14);
}

}  // namespace quillon
