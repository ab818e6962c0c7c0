#include "activity/activity_presentations.hpp"

namespace quillon {

using namespace toolkit;

View CalorieLockScreenView::body() const {
    return HStack(
               VerticalAlignment::center, 16,
               {
                   View(CalorieActivityRing{state}).frame(58, 58, Alignment::center),
                   VStack(
                       HorizontalAlignment::leading, 5,
                       {
                           Text("Quillon").font(Font::headline()).foregroundStyle(Color::white()),
                           Text(LocalizedStringKey::interpolating("", state.eaten, " / ",
                                                                  state.target, " ккал"))
                               .font(Font::subheadline())
                               .foregroundStyle(Color::white()),
                           Text(LocalizedStringKey::interpolating("Б ", state.protein, " · Ж ",
                                                                  state.fat, " · У ", state.carbs,
                                                                  ""))
                               .font(Font::caption2())
                               .foregroundStyle(Color::white().opacity(0.7)),
                       }),
                   Spacer(),
               })
        .padding(EdgeSet::all, 14)
        .activityBackgroundTint(Color::black().opacity(0.45))
        .activitySystemActionForegroundColor(Color::white());
}

}  // namespace quillon
